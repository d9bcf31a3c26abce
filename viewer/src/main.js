import "./styles.css";
import { createWorld } from "./world.js";
import { ModelLoader } from "./models.js";
import { enablePicking } from "./picking.js";
import { Visibility } from "./visibility.js";
import { StructurePanel } from "./structure-panel.js";
import { CameraViews } from "./camera-views.js";
import { UnitCatalogue, enableCopy, panelDetails } from "./panel-readable.js";
import { containerOf } from "./tree-data.js";

const container = document.getElementById("viewer-container");
const status = document.getElementById("status");
const fileInput = document.getElementById("file-input");
const panel = document.getElementById("properties-panel");

const world = createWorld(container);
const loader = new ModelLoader(world, (text) => {
  status.textContent = text;
});

// Navigation: what is hidden, the model tree, the camera commands, readable properties.
const visibility = new Visibility(loader);
const units = new UnitCatalogue();
const camera = new CameraViews({ world, loader, visibility });
let structure = null;

const picking = enablePicking({
  world,
  loader,
  container,
  panel,
  isPickable: (model) => visibility.isPickable(model),
  details: panelDetails({
    units,
    storeyOf: ({ model, localId }) => {
      const holder = containerOf(structure?.nodeOf(model, localId));
      return holder ? structure.nameOf(holder) : null;
    },
  }),
  onSelected: (target) => structure?.reveal(target),
});
enableCopy(panel);

structure = new StructurePanel({
  root: document.getElementById("structure-panel"),
  visibility,
  select: (target) => picking.select(target),
  removeModel: async (entry) => {
    picking.forget(entry.model);
    const at = loader.models.indexOf(entry.model);
    if (at >= 0) loader.models.splice(at, 1);
    entry.model.object.removeFromParent();
    await loader.manager?.disposeModel(entry.model.modelId);
    await structure.sync(loader.models);
    await loader.manager?.update(true);
  },
});

fileInput.addEventListener("change", () => {
  const file = fileInput.files?.[0];
  if (!file) return;
  units.readFile(file);
  loader.enqueue(file).then(() => structure.sync(loader.models)).catch((error) => console.error(error));
});

const structureToggle = document.getElementById("structure-toggle");
structureToggle.addEventListener("click", () => {
  const aside = document.getElementById("structure-panel");
  aside.hidden = !aside.hidden;
  structureToggle.setAttribute("aria-expanded", String(!aside.hidden));
});

const projectionButton = document.getElementById("camera-projection");
const run = (action) => action().catch((error) => console.error(error));
document.getElementById("camera-fit").addEventListener("click", () => run(() => camera.fitVisible()));
for (const button of document.querySelectorAll("[data-view]")) {
  button.addEventListener("click", () => run(() => camera.standardView(button.dataset.view)));
}
projectionButton.addEventListener("click", () =>
  run(async () => {
    await camera.setOrthographic(!camera.orthographic);
    projectionButton.setAttribute("aria-pressed", String(camera.orthographic));
  }),
);
container.addEventListener("dblclick", (event) =>
  run(async () => {
    const hit = await picking.hitAt(event.clientX, event.clientY);
    if (hit) await camera.fitItem(hit.fragments, hit.localId);
  }),
);
