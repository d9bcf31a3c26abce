// "Colorear por": the elements of a class coloured by the value of one property, one colour per
// distinct value with a legend of values and counts; every other element is ghosted. A view of
// this kind (class and property) can be kept under a name in the viewer's settings and opened
// again. Colours go to the kit as highlights and reach the screen through the one frame request.
import * as FRAGS from "@thatopen/fragments";
import * as THREE from "three";

// Distinct colours that read apart on the light background; beyond them hues keep turning.
const PALETTE = [
  "#1f77b4",
  "#ff7f0e",
  "#2ca02c",
  "#d62728",
  "#9467bd",
  "#8c564b",
  "#e377c2",
  "#17becf",
  "#bcbd22",
  "#7f7f7f",
  "#393b79",
  "#ad494a",
];
export const colourFor = (i) =>
  i < PALETTE.length
    ? PALETTE[i]
    : `#${new THREE.Color().setHSL((((i * 0.618034) % 1) + 1) % 1, 0.65, 0.45).getHexString()}`;

const GHOST = {
  color: new THREE.Color("#c8ccd6"),
  renderedFaces: FRAGS.RenderedFaces.TWO,
  opacity: 0.12,
  transparent: true,
};
const SETTINGS_KEY = "lumbra.colour-views";

function el(tag, attrs = {}, text) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (v === null || v === undefined || v === false) continue;
    if (k === "className") node.className = v;
    else node.setAttribute(k, v === true ? "" : String(v));
  }
  if (text !== undefined) node.textContent = text;
  return node;
}

export class ColourView {
  constructor({ root, toggle, context, loader, storage = window.localStorage }) {
    this.root = root;
    this.toggle = toggle;
    this.context = context;
    this.loader = loader;
    this.storage = storage;
    this.applied = null; // { styles: Map(model -> Map(localId -> style)) }
    this.build();
    toggle.addEventListener("click", () => this.setOpen(this.root.hidden));
  }

  build() {
    this.classSelect = el("select", { "aria-label": "Clase" });
    this.propertySelect = el("select", { "aria-label": "Propiedad" });
    const apply = el("button", { type: "button", "data-action": "apply" }, "Aplicar");
    const clear = el("button", { type: "button", "data-action": "clear" }, "Quitar colores");
    this.viewName = el("input", {
      type: "text",
      placeholder: "Nombre de la vista",
      "aria-label": "Nombre de la vista",
    });
    const save = el("button", { type: "button", "data-action": "save" }, "Guardar vista");
    this.savedSelect = el("select", { "aria-label": "Vistas guardadas" });
    this.legend = el("ul", { className: "colour-legend", "aria-label": "Leyenda" });
    this.root.replaceChildren(
      el("h4", {}, "Colorear por"),
      this.classSelect,
      this.propertySelect,
      el("div", { className: "colour-actions" }),
      this.legend,
      el("div", { className: "colour-saved" }),
    );
    this.root.querySelector(".colour-actions").append(apply, clear);
    this.root.querySelector(".colour-saved").append(this.viewName, save, this.savedSelect);
    this.classSelect.addEventListener("change", () => this.fillProperties().catch((e) => console.error(e)));
    this.savedSelect.addEventListener("change", () => this.openSaved().catch((e) => console.error(e)));
    this.root.addEventListener("click", (event) => {
      const action = event.target.closest("button[data-action]")?.dataset.action;
      if (action === "apply") this.context.serial(() => this.apply(this.classSelect.value, this.propertySelect.value));
      else if (action === "clear") this.context.serial(() => this.clear());
      else if (action === "save") this.save();
    });
    this.fillSaved();
  }

  async setOpen(open) {
    this.root.hidden = !open;
    this.toggle.setAttribute("aria-pressed", String(open));
    if (open) await this.fillClasses();
  }

  async handles() {
    const out = [];
    for (const model of this.loader.models) {
      const info = await this.context.indexedInfoOf(model);
      if (info) out.push({ model, handle: info.handle });
    }
    return out;
  }

  async fillClasses() {
    const counts = {};
    for (const { handle } of await this.handles())
      for (const [c, n] of Object.entries((await this.context.data.classes(handle)) ?? {}))
        counts[c] = (counts[c] ?? 0) + n;
    const chosen = this.classSelect.value;
    this.classSelect.replaceChildren(
      el("option", { value: "" }, "Todas las clases"),
      ...Object.keys(counts)
        .sort()
        .map((c) => el("option", { value: c }, `${c} (${counts[c]})`)),
    );
    if (chosen in counts) this.classSelect.value = chosen;
    await this.fillProperties();
  }

  async fillProperties() {
    const names = new Set();
    for (const { handle } of await this.handles())
      for (const n of (await this.context.data.propertyNames(handle, this.classSelect.value)) ?? []) names.add(n);
    const chosen = this.propertySelect.value;
    this.propertySelect.replaceChildren(...[...names].sort().map((n) => el("option", { value: n }, n)));
    if (names.has(chosen)) this.propertySelect.value = chosen;
  }

  // Colours the elements of `category` by `property`; returns the legend's data.
  async apply(category, property) {
    await this.clear();
    if (!property) return null;
    const groups = new Map(); // value -> count
    const plan = [];
    for (const { model, handle } of await this.handles()) {
      const answer = await this.context.data.colourBy(handle, category, property);
      if (answer) plan.push({ model, answer });
      for (const g of answer?.groups ?? []) groups.set(g.value, (groups.get(g.value) ?? 0) + g.ids.length);
    }
    const values = [...groups].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0], "es", { numeric: true }));
    const colourOf = new Map(values.map(([value], i) => [value, colourFor(i)]));
    const styles = new Map();
    for (const { model, answer } of plan) {
      const byId = new Map();
      if (answer.without.length > 0) {
        await model.highlight(answer.without, GHOST);
        for (const id of answer.without) byId.set(id, GHOST);
      }
      for (const g of answer.groups) {
        const style = {
          color: new THREE.Color(colourOf.get(g.value)),
          renderedFaces: FRAGS.RenderedFaces.TWO,
          opacity: 1,
          transparent: false,
        };
        await model.highlight(g.ids, style);
        for (const id of g.ids) byId.set(id, style);
      }
      styles.set(model, byId);
    }
    this.applied = { styles };
    await this.context.requestFrame();
    const legend = values.map(([value, count]) => ({ value, count, colour: colourOf.get(value) }));
    const without = plan.reduce((n, p) => n + p.answer.without.length, 0);
    this.legend.replaceChildren(
      ...legend.map((l) => {
        const li = el("li", { "data-value": l.value });
        li.append(
          el("span", { className: "colour-swatch", style: `background:${l.colour}` }),
          el("span", { className: "colour-value" }, l.value || "—"),
          el("span", { className: "colour-count" }, String(l.count)),
        );
        return li;
      }),
      el("li", { className: "colour-without" }, `Sin la propiedad: ${without}`),
    );
    this.context.state.colourBy = { category, property, legend, without };
    return legend;
  }

  async clear() {
    if (!this.applied) return;
    for (const [model, byId] of this.applied.styles) {
      if (!this.loader.models.includes(model)) continue;
      const ids = [...byId.keys()];
      if (ids.length > 0) await model.resetHighlight(ids);
    }
    this.applied = null;
    this.legend.replaceChildren();
    this.context.state.colourBy = null;
    await this.context.requestFrame();
  }

  // The look the colouring gave an element, for the selection to put back when it moves on.
  styleOf(model, localId) {
    return this.applied?.styles.get(model)?.get(localId) ?? null;
  }

  saved() {
    try {
      return JSON.parse(this.storage.getItem(SETTINGS_KEY) ?? "[]");
    } catch {
      return [];
    }
  }

  fillSaved() {
    this.savedSelect.replaceChildren(
      el("option", { value: "" }, "Vistas guardadas…"),
      ...this.saved().map((v, i) => el("option", { value: String(i) }, v.name)),
    );
  }

  save() {
    const property = this.propertySelect.value;
    if (!property) return;
    const name = this.viewName.value.trim() || `${this.classSelect.value || "Todo"} · ${property}`;
    const views = this.saved().filter((v) => v.name !== name);
    views.push({ name, category: this.classSelect.value, property });
    this.storage.setItem(SETTINGS_KEY, JSON.stringify(views));
    this.fillSaved();
  }

  async openSaved() {
    const view = this.saved()[Number(this.savedSelect.value)];
    if (!view) return;
    await this.fillClasses();
    this.classSelect.value = view.category;
    await this.fillProperties();
    this.propertySelect.value = view.property;
    await this.context.serial(() => this.apply(view.category, view.property));
  }
}
