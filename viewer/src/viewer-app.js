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
import { enableCopy } from "./panel-view.js";
import { ViewerContext } from "./viewer-context.js";
import { describeFromKit } from "./kit-record.js";
import { SearchView } from "./search-view.js";
import { TableView } from "./table-view.js";
import { ColourView } from "./colour-view.js";
import * as THREE from "three";
import * as FRAGS from "@thatopen/fragments";
import { enableTools } from "./tool-controls.js";
import { FindingsView } from "./findings-view.js";
import { ComparisonView } from "./comparison-view.js";
import { COMPARISON_TYPE } from "./findings-inbox.js";
import { acceptDrops, openHandedOver } from "./handed-files.js";
import { readableModelFile } from "./model-file.js";
import { watchCover } from "./cover.js";

// Every result of a search, selected at once: the selection's blue.
const ALL_RESULTS = {
  color: new THREE.Color("#085cea"),
  renderedFaces: FRAGS.RenderedFaces.TWO,
  opacity: 1,
  transparent: false,
};

// Why the model cache could not be emptied, by the native side's error code; its messages are
// English and for the log.
const CLEAR_ERRORS = {
  busy: "otra copia de la aplicación la está usando; pruebe de nuevo en un momento",
  unsafe_folder: "su carpeta es un enlace simbólico y no se toca",
};
const clearErrorText = (error) => CLEAR_ERRORS[error?.code] ?? "error de la carpeta de la caché";

// `findings` is the inbox of what Quenda hands over (findings-inbox.js), when the page has one.
export function startViewer({ findings } = {}) {
  const container = document.getElementById("viewer-container");
  const status = document.getElementById("status");
  const fileInput = document.getElementById("file-input");
  const panel = document.getElementById("properties-panel");
  const spacesToggle = document.getElementById("spaces-toggle");
  const clearCache = document.getElementById("clear-cache");

  const { world, frames } = createWorld(container);
  watchCover(window, (covered) => frames.setCovered(covered));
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
  loader = new ModelLoader(world, setStatus, { progress, frames, notify });
  loader.warmUp();

  // What the features share: the models' records and data, frames, serial tasks, test state.
  const context = new ViewerContext({ world, loader, frames });
  context.expose();
  // Navigation: what is hidden, the model tree, the camera commands.
  const visibility = new Visibility(loader, frames);
  const units = { unitsOf: (model) => context.unitsOf(model), lengthUnitOf: (model) => context.lengthUnitOf(model) };
  const camera = new CameraViews({ world, loader, visibility });
  let structure = null;
  let tools = null;
  let table = null;
  let colours = null;

  const picking = enablePicking({
    world,
    loader,
    container,
    panel,
    isPickable: (model) => visibility.isPickable(model),
    // The file's own reading of the element; the kit's attributes when the file could not be read.
    describe: async ({ model, localId }) =>
      (await context.elementOf(model, localId).catch((error) => console.error(error))) ??
      describeFromKit(model, localId),
    onSelected: (target) => {
      context.state.selection = target && { model: loader.nameOf(target.model), localId: target.localId };
      structure?.reveal(target);
      table?.selectionChanged(target);
      comparisonView.describe(target, panel).catch((error) => console.error(error));
    },
    toolAt: () => tools?.toolAt(),
    baseStyle: (model, localId) =>
      comparisonView?.styleOf(model, localId) ??
      findingsView?.styleOf(model, localId) ??
      tools?.styleOf(model, localId) ??
      colours?.styleOf(model, localId) ??
      null,
  });
  enableCopy(panel);

  structure = new StructurePanel({
    root: document.getElementById("structure-panel"),
    visibility,
    select: (target) => picking.select(target),
    labelOf: (model) => loader.nameOf(model),
    typesOf: (model) => context.typesOf(model),
    storeysOf: (model) => context.storeysOf(model),
    removeModel: async (entry) => {
      picking.forget(entry.model);
      context.forget(entry.model);
      await loader.remove(entry.model);
      await structure.sync(loader.models);
      await tools.modelsChanged();
    },
  });

  // Search results act on the tree's record of what is hidden, as its own buttons do.
  let selectedAll = [];
  const searchAct = (action, items) =>
    context.serial(async () => {
      for (const { model, ids } of selectedAll) await model.resetHighlight(ids);
      selectedAll = [];
      const byKey = new Map();
      for (const { model, ids } of items) {
        const entry = structure.entryOf(model);
        if (entry && ids.length > 0) byKey.set(entry.key, ids);
      }
      if (action === "isolate") await visibility.isolate(structure.entries, byKey);
      else if (action === "hide") await visibility.setItems(structure.entries, byKey, false);
      else if (action === "select-all") {
        const first = items.find((i) => i.ids.length > 0);
        if (first) await picking.select({ model: first.model, localId: first.ids[0] });
        for (const { model, ids } of items) if (ids.length > 0) await model.highlight(ids, ALL_RESULTS);
        selectedAll = items.filter((i) => i.ids.length > 0);
        context.state.selectedAll = selectedAll.reduce((n, i) => n + i.ids.length, 0);
      }
      await context.requestFrame();
      structure.render();
    });
  const search = new SearchView({
    input: document.getElementById("viewer-search"),
    box: document.getElementById("search-results"),
    context,
    loader,
    select: (target) => picking.select(target),
    act: searchAct,
  });
  colours = new ColourView({
    root: document.getElementById("colour-by"),
    toggle: document.getElementById("colour-toggle"),
    context,
    loader,
  });
  table = new TableView({
    root: document.getElementById("element-table"),
    toggle: document.getElementById("table-toggle"),
    context,
    source: () => search.answer?.items ?? null,
    select: (target) => picking.select(target),
  });

  // A chosen, dropped or handed-over file (or the model inside its archive): its data is read, and
  // it joins the loader's queue. Files are made readable one after another, so that they load in
  // the order they came; one that cannot be read ends in the loader's error as any other.
  let readying = Promise.resolve();
  const openFile = (chosen) => {
    notify("");
    const ready = readying.then(() => readableModelFile(chosen));
    readying = ready.catch(() => {});
    return ready
      .then(
        (file) => {
          context.readFile(file);
          return loader.enqueue(file).then((model) => model && context.attach(model, file));
        },
        (error) => loader.enqueue({ name: chosen.name, arrayBuffer: () => Promise.reject(error) }),
      )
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
    requestFrame: () => frames.request(),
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

  tools = enableTools({ world, frames, loader, container, camera, picking, units, visibility, setStatus, run });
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
