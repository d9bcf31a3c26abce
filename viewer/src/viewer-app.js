// The viewer itself: the 3D world, the loader, picking, the tree and the camera commands, wired to
// the toolbar and panels that the document already shows. main.js starts it once the page has
// loaded, so the kits it pulls in (several megabytes of script) never hold the page's first paint
// nor its load.
import { createWorld } from "./world.js";
import { ModelLoader } from "./models.js";
import { enablePicking } from "./picking.js";
import { createLoadProgress } from "./load-progress.js";
import { Visibility } from "./visibility.js";
import { StructurePanel } from "./structure-panel.js";
import { CameraViews } from "./camera-views.js";
import { UnitCatalogue, enableCopy, panelDetails } from "./panel-readable.js";
import { containerOf } from "./tree-data.js";
import { enableTools } from "./tool-controls.js";
import { FindingsView } from "./findings-view.js";
import { ComparisonView } from "./comparison-view.js";
import { COMPARISON_TYPE } from "./findings-inbox.js";
import { acceptDrops, openHandedOver } from "./handed-files.js";
import { modelFile } from "./model-file.js";

// `findings` is the inbox of what Quenda hands over (findings-inbox.js), when the page has one.
// Why the model cache could not be emptied, by the native side's error code; its messages are
// English and for the log.
const CLEAR_ERRORS = {
  busy: "otra copia de la aplicación la está usando; pruebe de nuevo en un momento",
  unsafe_folder: "su carpeta es un enlace simbólico y no se toca",
};
const clearErrorText = (error) => CLEAR_ERRORS[error?.code] ?? "error de la carpeta de la caché";

export function startViewer({ findings } = {}) {
  const container = document.getElementById("viewer-container");
  const status = document.getElementById("status");
  const fileInput = document.getElementById("file-input");
  const panel = document.getElementById("properties-panel");
  const spacesToggle = document.getElementById("spaces-toggle");
  const clearCache = document.getElementById("clear-cache");

  const world = createWorld(container);
  // The status line's text stays the same whichever way a model came; tests and benchmarks read
  // the way ("cache" or "conversion") from its data-source attribute.
  const setStatus = (text, { source = null } = {}) => {
    if (source) status.dataset.source = source;
    else delete status.dataset.source;
    status.textContent = text;
  };
  let loader = null;
  const progress = createLoadProgress({
    box: document.getElementById("load-progress"),
    bar: document.getElementById("load-progress-bar"),
    cancel: document.getElementById("cancel-load"),
    onCancel: () => loader.cancel(),
  });
  // What a person should know of a model that loaded; the next file chosen clears it.
  const notice = document.getElementById("viewer-notice");
  const notify = (text) => {
    notice.textContent = text;
    notice.hidden = !text;
  };
  loader = new ModelLoader(world, setStatus, { progress, notify });
  loader.warmUp();

  // Navigation: what is hidden, the model tree, the camera commands, readable properties.
  const visibility = new Visibility(loader);
  const units = new UnitCatalogue();
  const camera = new CameraViews({ world, loader, visibility });
  let structure = null;
  let tools = null;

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
    onSelected: (target) => {
      structure?.reveal(target);
      comparisonView.describe(target, panel).catch((error) => console.error(error));
    },
    toolAt: () => tools?.toolAt(),
    baseStyle: (model, localId) =>
      comparisonView?.styleOf(model, localId) ??
      findingsView?.styleOf(model, localId) ??
      tools?.styleOf(model, localId) ??
      null,
  });
  enableCopy(panel);

  structure = new StructurePanel({
    root: document.getElementById("structure-panel"),
    visibility,
    select: (target) => picking.select(target),
    labelOf: (model) => loader.nameOf(model),
    removeModel: async (entry) => {
      picking.forget(entry.model);
      await loader.remove(entry.model);
      await structure.sync(loader.models);
      await tools.modelsChanged();
    },
  });

  // A chosen, dropped or handed-over file (or the model inside its archive): its units are read,
  // and it joins the loader's queue.
  const openFile = (chosen) => {
    notify("");
    const file = modelFile(chosen);
    units.readFile(file);
    return loader
      .enqueue(file)
      .then(() => structure.sync(loader.models))
      .then(() => tools?.modelsChanged())
      .catch((error) => console.error(error));
  };
  fileInput.addEventListener("change", () => {
    const file = fileInput.files?.[0];
    if (file) openFile(file);
  });
  acceptDrops(container, openFile);

  const findingsView = new FindingsView({
    container,
    loader,
    camera,
    open: openFile,
    clearSelection: () => picking.select(null),
  });
  const comparisonView = new ComparisonView({
    container,
    loader,
    camera,
    open: openFile,
    clearSelection: () => picking.select(null),
  });
  // One view at a time: showing one puts the other, if shown, back to normal first.
  const cleared = (view) => (view.shown ? view.enqueue(() => view.normal()) : Promise.resolve());
  findings?.take((message) => {
    if (message.type === COMPARISON_TYPE) cleared(findingsView).then(() => comparisonView.show(message));
    else cleared(comparisonView).then(() => findingsView.show(message));
  });

  const structureToggle = document.getElementById("structure-toggle");
  structureToggle.addEventListener("click", () => {
    const aside = document.getElementById("structure-panel");
    aside.hidden = !aside.hidden;
    structureToggle.setAttribute("aria-expanded", String(!aside.hidden));
  });

  const projectionButton = document.getElementById("camera-projection");
  // The view says it is busy while a camera command moves it, until the camera has come to rest.
  let moving = 0;
  const run = (action) => {
    moving += 1;
    container.setAttribute("aria-busy", "true");
    return action()
      .catch((error) => console.error(error))
      .finally(() => {
        moving -= 1;
        if (moving === 0) container.removeAttribute("aria-busy");
      });
  };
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

  tools = enableTools({ world, loader, container, camera, picking, units, visibility, setStatus, run });
  // Escape drops the selection, once no tool is left for it to end.
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && !event.defaultPrevented) picking.select(null);
  });

  spacesToggle.addEventListener("click", () => {
    const shown = spacesToggle.getAttribute("aria-pressed") !== "true";
    spacesToggle.setAttribute("aria-pressed", String(shown));
    // What the user hid in the tree stays hidden when the spaces come back.
    loader
      .showSpaces(shown, (model) => visibility.hiddenIn(structure.entryOf(model)))
      .catch((error) => console.error(error));
  });

  clearCache.addEventListener("click", async () => {
    try {
      await loader.clearCache();
      setStatus("Caché de modelos vaciada.");
    } catch (error) {
      console.error(error);
      setStatus(`No se pudo vaciar la caché de modelos: ${clearErrorText(error)}`);
    }
  });

  // A file chosen while the kits were still loading is loaded now, as if chosen at this moment.
  if (fileInput.files?.length) fileInput.dispatchEvent(new Event("change"));
  // The files the application was started with follow, in the order they were named.
  openHandedOver(openFile);
  // The moment the 3D view is up, for the start-up timeline (bench/startup/timeline.mjs).
  performance.mark("lumbra-3d-ready");
}
