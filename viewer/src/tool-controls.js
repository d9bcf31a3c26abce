// The toolbar's cut, plan and measuring controls and the "Cortes" and "Medidas" lists over the 3D
// area. One click tool at a time ("Corte", "Medir", "Área"); Escape leaves it.
import { SectionPlanes } from "./section-planes.js";
import { StoreyPlans, listStoreys } from "./storey-plans.js";
import { Measuring } from "./measuring.js";
import { formatLength } from "./number-format.js";

const el = (tag, props = {}, text) => {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) node.setAttribute(k, v);
  if (text !== undefined) node.textContent = text;
  return node;
};

// A storey's elevation in its model's length unit, signed as levels are told apart.
const formatElevation = (metres, unit) => {
  const text = formatLength(metres, unit);
  return text.startsWith("-") ? text : `+${text}`;
};

export function enableTools({ world, frames, loader, container, camera, picking, units, visibility, setStatus, run }) {
  const byId = (id) => document.getElementById(id);
  const lists = byId("viewer-tools-lists");
  const sectionList = byId("section-list");
  const measureList = byId("measure-list");
  const toolButtons = {
    section: byId("section-add"),
    distance: byId("measure-distance"),
    area: byId("measure-area"),
  };
  const planSelect = byId("storey-plan");

  const showLists = () => {
    lists.hidden = sectionList.hidden && measureList.hidden;
  };

  const sections = new SectionPlanes({ world, loader, container, frames, onChange: () => renderSections() });
  const measuring = new Measuring({
    world,
    loader,
    container,
    list: measureList,
    unitsOf: (model) => units.unitsOf(model),
    hitAt: (x, y) => picking.hitAt(x, y),
    isPickable: (model) => visibility.isPickable(model),
    onChange: showLists,
  });
  const plans = new StoreyPlans({
    world,
    loader,
    camera,
    sections,
    container,
    restoreHighlight: async () => {
      const selected = picking.selected();
      if (selected) await picking.select(selected);
    },
  });

  let tool = null;
  const setTool = (name) => {
    tool = tool === name ? null : name;
    for (const [key, button] of Object.entries(toolButtons)) button.setAttribute("aria-pressed", String(key === tool));
    if (tool !== "distance") measuring.cancelPending();
    container.dataset.tool = tool ?? "";
  };
  for (const [name, button] of Object.entries(toolButtons)) button.addEventListener("click", () => setTool(name));
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Escape" || !tool) return;
    event.preventDefault();
    setTool(tool);
  });

  // What a click in the 3D area does while a tool is on.
  const clickTools = {
    section: async (x, y) => {
      const hit = await picking.hitAt(x, y);
      if (!hit) return;
      sections.addOnHit(hit);
      setTool("section");
    },
    distance: (x, y) => measuring.distanceClick(x, y),
    area: (x, y) => measuring.areaClick(x, y),
  };

  function renderSections() {
    const rows = sections.planes
      .filter(([, plane]) => plane.enabled)
      .map(([id, plane], i) => {
        const row = el("li", { "data-plane": id });
        const n = plane.normal;
        row.dataset.normal = [n.x, n.y, n.z].map((v) => v.toFixed(3)).join(" ");
        row.dataset.offset = plane.three.constant.toFixed(4);
        const grip = sections.grip(id);
        if (grip) row.dataset.grip = [grip.x, grip.y, grip.dx, grip.dy].map((v) => v.toFixed(2)).join(" ");
        row.append(el("span", {}, `Corte ${i + 1}`));
        const flip = el("button", { type: "button", "aria-label": `Invertir el corte ${i + 1}` }, "Invertir");
        const remove = el("button", { type: "button", "aria-label": `Quitar el corte ${i + 1}` }, "Quitar");
        flip.addEventListener("click", () => sections.flip(id));
        remove.addEventListener("click", () => sections.remove(id));
        row.append(flip, remove);
        return row;
      });
    sectionList.querySelector("ul").replaceChildren(...rows);
    sectionList.hidden = rows.length === 0;
    showLists();
  }
  sectionList.querySelector('[data-action="clear"]').addEventListener("click", () => sections.clear());
  // The grips move with the camera: the rows keep up once it rests.
  world.camera.controls.addEventListener("rest", () => renderSections());
  world.camera.controls.addEventListener("controlend", () => renderSections());

  byId("section-box").addEventListener("click", () =>
    run(async () => {
      const selected = picking.selected();
      const box = selected ? await selected.model.getMergedBox([selected.localId]) : await camera.visibleBox();
      if (!sections.addBox(box)) setStatus("Selecciona un elemento o abre un modelo para la caja de sección.");
    }),
  );

  let storeys = [];
  async function refreshStoreys() {
    storeys = await listStoreys(loader.models, (model) => loader.nameOf(model));
    const several = new Set(storeys.map((s) => s.model)).size > 1;
    const lengthUnits = new Map();
    for (const s of storeys) if (!lengthUnits.has(s.model)) lengthUnits.set(s.model, await units.lengthUnitOf(s.model));
    const options = storeys.map((s) => {
      const name = several ? `${s.name} (${s.label})` : s.name;
      return el(
        "option",
        { value: s.key },
        `Planta: ${name} ${formatElevation(s.elevation, lengthUnits.get(s.model))}`,
      );
    });
    planSelect.replaceChildren(el("option", { value: "" }, "Plantas…"), ...options);
    planSelect.value =
      plans.active && storeys.some((s) => s.key === plans.active.storey.key) ? plans.active.storey.key : "";
    planSelect.disabled = storeys.length === 0;
  }
  planSelect.addEventListener("change", () =>
    run(async () => {
      const storey = storeys.find((s) => s.key === planSelect.value);
      if (storey) await plans.enter(storey);
      else await plans.leave();
      byId("camera-projection").setAttribute("aria-pressed", String(camera.orthographic));
    }),
  );

  return {
    toolAt: () => (tool ? clickTools[tool] : null),
    styleOf: (model, localId) => plans.styleOf(model, localId),
    // The models changed: the storeys listed follow, and a plan of a model gone is left.
    async modelsChanged() {
      if (plans.active && !loader.models.includes(plans.active.storey.model)) await plans.leave();
      await refreshStoreys();
    },
  };
}
