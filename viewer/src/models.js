// Turning chosen IFC files into models in the world. Loads run one after another, and a file
// chosen during a load waits for it. A file whose bytes were converted before is loaded from the
// model cache; otherwise it is converted in a worker (converter.js) and the result kept.
import * as FRAGS from "@thatopen/fragments";
import * as THREE from "three";
// The worker ships among the viewer's own assets, so models load with no network at all.
import workerUrl from "@thatopen/fragments/worker?url";
import { convertInWorker, startConverter, CancelledError } from "./converter.js";
import {
  LARGEST_CONVERTIBLE_BYTES,
  READ_OUT_OF_MEMORY_TEXT,
  TOO_LARGE_TEXT,
  isOutOfMemory,
} from "./conversion-limits.js";
import { contentKey, openModelCache } from "./model-cache.js";
import { NO_GEOMETRY_TEXT, STEP_PROBLEM_TEXT, stepProblem } from "./ifc-bytes.js";

const errorText = (error) => (typeof error === "string" ? error : (error?.message ?? String(error)));

// Share of the progress bar that conversion takes when there is one; loading the converted
// bytes fills the rest.
const CONVERSION_SHARE = 80;

export class ModelLoader {
  // `setStatus(text, { source })` gets the status line, and with a finished load where its model
  // came from; `progress` gets { start(), set(percent), end() } calls; `cache` is a model cache;
  // `frames` draws what the models manager delivers (frames.js); `notify(text)` shows what a
  // person should know of a model that loaded (nothing to see).
  constructor(world, setStatus, { progress, cache = openModelCache(), frames, notify } = {}) {
    this.world = world;
    this.frames = frames;
    this.setStatus = setStatus;
    this.notify = notify;
    this.progress = progress;
    this.cache = cache;
    this.manager = null;
    this.managerPromise = null;
    this.models = [];
    // The file name each model was loaded from: model ids are unique per load, names need not be.
    this.names = new Map();
    // The content key of each model's IFC bytes, so that the same bytes handed over again (by
    // Quenda's findings) find the model already open.
    this.keys = new Map();
    // Space elements of each loaded model, hidden unless the user shows them.
    this.spaces = new Map();
    this.spacesShown = false;
    this.loadCount = 0;
    this.running = null;
    this.queue = Promise.resolve();
    // Where the last finished load took its model from: "cache" or "conversion".
    this.lastSource = null;
  }

  // Resolves once this file's load has ended, with its model or null.
  enqueue(file) {
    const run = this.queue.then(() => this.load(file));
    this.queue = run;
    return run;
  }

  // Stops the running load; it ends with an error status and the queue goes on.
  cancel() {
    this.running?.abort();
  }

  // Starts what every load needs ahead of the first one (the converter's worker and the kit's),
  // so that their scripts load while the viewer waits for a file: a reopen from the cache no
  // longer waits for the kit's worker to start.
  warmUp() {
    startConverter();
    this.getManager().catch((error) => console.error(error));
  }

  // One manager for the page's life: every caller shares the same pending creation, and a failed
  // creation is forgotten so that the next load tries again.
  getManager() {
    if (!this.managerPromise) {
      this.managerPromise = Promise.resolve()
        .then(() => {
          const manager = new FRAGS.FragmentsModels(workerUrl);
          this.frames?.watchModels(manager);
          manager.models.list.onItemSet.add(() => {
            manager.update(true).catch((error) => console.error(error));
          });
          this.manager = manager;
          return manager;
        })
        .catch((error) => {
          this.managerPromise = null;
          throw error;
        });
    }
    return this.managerPromise;
  }

  async load(file) {
    const name = file.name;
    const running = new AbortController();
    this.running = running;
    const { signal } = running;
    let shown = 0;
    const show = (percent) => {
      const value = Math.min(100, Math.max(shown, Math.round(percent)));
      if (value !== shown) this.progress?.set(value);
      shown = value;
    };
    this.setStatus(`Procesando ${name}...`);
    this.progress?.start();
    try {
      // Said at once, before a byte is read: a file this large cannot be converted here.
      if (file.size > LARGEST_CONVERTIBLE_BYTES) throw new Error(TOO_LARGE_TEXT(file.size));
      const bytes = await file.arrayBuffer().catch((error) => {
        throw isOutOfMemory(error) ? new Error(READ_OUT_OF_MEMORY_TEXT, { cause: error }) : error;
      });
      if (signal.aborted) throw new CancelledError();
      const problem = stepProblem(bytes);
      if (problem) throw new Error(STEP_PROBLEM_TEXT[problem]);
      const key = await contentKey(bytes);
      const kept = await this.cache.get(key).catch((error) => {
        console.warn("model cache unreadable:", error);
        return null;
      });
      let model = null;
      // The camera glides to the model as soon as the kit knows its extent: its meshes come in
      // from the kit's workers during the glide, not after it. The model's own extent, as a box
      // around the meshes drawn so far may be empty, which sends the camera nowhere useful.
      let glide = null;
      const frameModel = (loaded) => {
        const sphere = loaded.box.getBoundingSphere(new THREE.Sphere());
        glide = this.world.camera.controls.fitToSphere(sphere, true);
      };
      if (kept) {
        // A kept model the loader cannot read is treated as absent and replaced below.
        model = await this.addModel(name, kept, show, 0, signal, frameModel).catch((error) => {
          if (signal.aborted) throw error;
          console.warn(`kept model of ${name} unreadable, converting again:`, error);
          return null;
        });
      }
      this.lastSource = model ? "cache" : "conversion";
      if (!model) {
        const converted = await convertInWorker(bytes, (p) => show(p * CONVERSION_SHARE), signal);
        // The cache takes its copy at once; loading may hand the bytes on to the kit's workers.
        const kept = this.cache.put(key, converted).catch((error) => console.warn("model not kept:", error));
        model = await this.addModel(name, converted, show, CONVERSION_SHARE, signal, frameModel);
        await kept;
      }
      this.keys.set(model, key);
      show(100);
      await glide;
      this.setStatus(`${name} cargado.`, { source: this.lastSource });
      // A model whose elements all came out without geometry loads, but shows nothing.
      if ((await model.getItemsIdsWithGeometry()).length === 0) this.notify?.(`${NO_GEOMETRY_TEXT}: ${name}.`);
      return model;
    } catch (error) {
      if (!(error instanceof CancelledError)) console.error(error);
      const message = signal.aborted ? "cancelado" : errorText(error);
      this.setStatus(`Error al procesar ${name}: ${message}`);
      return null;
    } finally {
      if (this.running === running) this.running = null;
      this.progress?.end();
    }
  }

  // Loads converted bytes as a new model; progress runs from `from` to 100. Every load gets an
  // id of its own: the kit keys models by id, and two files may share a name. `onLoaded(model)`
  // hears of the model once the kit has read it, before its meshes are in the scene.
  async addModel(name, bytes, show, from, signal, onLoaded = () => {}) {
    if (signal.aborted) throw new CancelledError();
    const manager = await this.getManager();
    const modelId = `${++this.loadCount}/${name}`;
    const abort = () => manager.abort(modelId);
    signal.addEventListener("abort", abort, { once: true });
    let model;
    try {
      model = await manager.load(bytes, {
        modelId,
        camera: this.world.camera.three,
        onProgress: ({ progress }) => show(from + (100 - from) * progress),
      });
    } finally {
      signal.removeEventListener("abort", abort);
    }
    if (signal.aborted) {
      await manager.disposeModel(modelId);
      throw new CancelledError();
    }
    onLoaded(model);
    const { IFCSPACE: spaces = [] } = await model.getItemsOfCategories([/^IFCSPACE$/]);
    if (spaces.length > 0 && !this.spacesShown) await model.setVisible(spaces, false);
    this.spaces.set(model, spaces);
    this.names.set(model, name);
    // Cuts in force leave out of picking what they take out of view.
    model.getClippingPlanesEvent = () => this.world.renderer.clippingPlanes;
    this.world.scene.three.add(model.object);
    this.models.push(model);
    await manager.update(true);
    return model;
  }

  // Resolves once the changes asked of the models so far (a cut, a visibility change) have
  // reached their views, against which a raycast runs.
  viewsSettled() {
    return this.frames?.viewsSettled() ?? Promise.resolve();
  }

  // The name of the file the model was loaded from.
  nameOf(model) {
    return this.names.get(model) ?? model.modelId;
  }

  // The open model loaded from bytes with this content key, or null.
  modelWithKey(key) {
    return this.models.find((model) => this.keys.get(model) === key) ?? null;
  }

  // Takes a loaded model out of the world and frees what the kit holds for it.
  async remove(model) {
    const at = this.models.indexOf(model);
    if (at < 0) return;
    this.models.splice(at, 1);
    this.spaces.delete(model);
    this.names.delete(model);
    this.keys.delete(model);
    model.object.removeFromParent();
    await this.manager?.disposeModel(model.modelId);
    await this.manager?.update(true);
  }

  // The model's spaces that the "Espacios" toggle keeps out of view right now.
  hiddenSpaces(model) {
    return this.spacesShown ? [] : (this.spaces.get(model) ?? []);
  }

  // `keepHidden(model)` gives the ids (a Set) the user hid otherwise: showing spaces leaves them be.
  async showSpaces(shown, keepHidden = () => null) {
    this.spacesShown = shown;
    for (const [model, spaces] of this.spaces) {
      const hidden = shown ? keepHidden(model) : null;
      const ids = hidden ? spaces.filter((id) => !hidden.has(id)) : spaces;
      if (ids.length > 0) await model.setVisible(ids, shown);
    }
    await this.manager?.update(true);
  }

  clearCache() {
    return this.cache.clear();
  }
}
