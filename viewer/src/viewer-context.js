// What the viewer's features share, in one place instead of being passed around the start-up
// function: the per-model records (the file each model came from, its data in the model data
// worker, its units), the one way to ask for a new frame, one helper that runs tasks one after
// another, and the state tests read (window.__lumbra.state()).
import { ModelData } from "./model-data.js";
import { LARGEST_CONVERTIBLE_BYTES } from "./conversion-limits.js";

// Runs tasks one at a time, in the order given; a failing task is logged and the next runs.
export function serialTasks() {
  let chain = Promise.resolve();
  return (task) => {
    const run = chain.then(task);
    chain = run.catch((error) => console.error(error));
    return run;
  };
}

export class ViewerContext {
  constructor({ world, loader, frames }) {
    this.world = world;
    this.loader = loader;
    this.frames = frames;
    this.data = new ModelData();
    // model -> { name, file, info: Promise of what the data worker read, or null }
    this.records = new Map();
    // File name -> the data worker's reading of a file chosen but not yet loaded as a model.
    this.pending = new Map();
    this.serial = serialTasks();
    this.state = { search: null, selection: null };
  }

  // Colours, visibility or highlight changed: the kit hands its changes over, and the view is
  // drawn again on the one frame request (frames.js).
  async requestFrame() {
    this.frames?.request();
    await this.loader.manager?.update(true);
  }

  // A file was chosen: its data is read beside its conversion.
  readFile(file) {
    // web-ifc reads the file here as the converter does: what the converter refuses for its size
    // cannot be read here either, and is not tried.
    const read = file.size > LARGEST_CONVERTIBLE_BYTES ? Promise.resolve(null) : this.data.open(file);
    const info = read.catch((error) => {
      console.error(error);
      return null;
    });
    this.pending.set(file, info);
    return info;
  }

  // The model loaded from `file` takes the data read from it.
  attach(model, file) {
    const info = this.pending.get(file) ?? this.readFile(file);
    this.pending.delete(file);
    const record = { name: file.name, file, info, ready: null, indexed: null };
    info.then((found) => (record.ready = found));
    // The search waits for the index; the panel only for the file's relations.
    record.index = info.then((found) => (found ? this.data.index(found.handle) : null));
    record.index.then((indexed) => (record.indexed = indexed)).catch((error) => console.error(error));
    this.records.set(model, record);
    return record;
  }

  recordOf(model) {
    return this.records.get(model) ?? null;
  }

  // What the data worker read of the model's file, or null.
  async infoOf(model) {
    return (await this.records.get(model)?.info) ?? null;
  }

  // What the data worker read of the model's file once its search index is built, or null.
  async indexedInfoOf(model) {
    const record = this.records.get(model);
    if (!record) return null;
    const indexed = await record.index.catch(() => null);
    return indexed ? record.info : null;
  }

  // The model's unit symbols by unit type ({ LENGTHUNIT: "ft", ... }), or null.
  async unitsOf(model) {
    const info = await this.infoOf(model);
    if (!info) return null;
    return Object.fromEntries(Object.entries(info.units).map(([type, unit]) => [type, unit.symbol]));
  }

  // The model's length unit: { symbol, metresPerUnit }; metres when the file states none.
  async lengthUnitOf(model) {
    const unit = (await this.infoOf(model))?.units?.LENGTHUNIT;
    return unit?.factor ? { symbol: unit.symbol, metresPerUnit: unit.factor } : { symbol: "m", metresPerUnit: 1 };
  }

  // The element's complete record for the panel, or null.
  async elementOf(model, localId) {
    const info = await this.infoOf(model);
    return info ? this.data.element(info.handle, localId) : null;
  }

  // The model's type objects with their elements, or null.
  async typesOf(model) {
    const info = await this.infoOf(model);
    return info ? this.data.types(info.handle) : null;
  }

  // The model's storeys with their elevations in the file's length unit: [{ id, elevation }].
  async storeysOf(model) {
    const info = await this.infoOf(model);
    return info ? info.storeys.map((s) => ({ id: s.id, name: s.name, elevation: s.elevation.value })) : null;
  }

  forget(model) {
    const record = this.records.get(model);
    this.records.delete(model);
    record?.info.then((info) => info && this.data.close(info.handle)).catch((error) => console.error(error));
  }

  // Tests read the viewer's state through this, never through its internals.
  expose() {
    window.__lumbra = {
      state: () => JSON.parse(JSON.stringify(this.state)),
      models: () =>
        [...this.records.values()].map((r) => ({
          name: r.name,
          elements: r.indexed?.elements ?? null,
          units: r.ready?.units ?? null,
        })),
    };
  }
}
