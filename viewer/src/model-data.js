// The page's side of the model data worker (model-data-worker.js): one worker for the page's
// life, every call a promise. A worker that fails rejects what waits on it and is started anew
// by the next call.
const wasmPath = () => new URL("./wasm/", document.baseURI).href;

export class ModelData {
  constructor() {
    this.worker = null;
    this.next = 1;
    this.waiting = new Map();
  }

  call(op, args, transfer = []) {
    if (!this.worker) {
      this.worker = new Worker(new URL("./model-data-worker.js", import.meta.url), { type: "module" });
      this.worker.onmessage = ({ data }) => {
        const settle = this.waiting.get(data.id);
        this.waiting.delete(data.id);
        if (data.error === undefined) settle?.resolve(data.result);
        else settle?.reject(new Error(data.error));
      };
      this.worker.onerror = (event) => {
        for (const { reject } of this.waiting.values()) reject(new Error(event.message || "model data worker failed"));
        this.waiting.clear();
        this.worker.terminate();
        this.worker = null;
      };
    }
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.worker.postMessage({ id, op, args }, transfer);
    });
  }

  // Resolves with { handle, projectGuid, units, storeys }. The worker gets the file's bytes: files
  // handed over by the native side or unpacked from an archive are objects that do not clone.
  async open(file) {
    const bytes = await file.arrayBuffer();
    return this.call("open", { bytes, wasmPath: wasmPath() }, [bytes]);
  }

  // Builds the file's search index; resolves with { elements, ms }.
  index(handle) {
    return this.call("index", { handle });
  }

  element(handle, localId) {
    return this.call("element", { handle, localId });
  }

  // The file's type objects with the elements of each: [{ id, name, category, ids }].
  types(handle) {
    return this.call("types", { handle });
  }

  // Table rows of the given elements with the given "Set.Property" columns.
  table(handle, ids, columns) {
    return this.call("table", { handle, ids, columns });
  }

  classes(handle) {
    return this.call("classes", { handle });
  }

  propertyNames(handle, category) {
    return this.call("propertyNames", { handle, category });
  }

  // The elements of a class grouped by a property's value, and every other element.
  colourBy(handle, category, property) {
    return this.call("colourBy", { handle, category, property });
  }

  search(handle, query, limit) {
    return this.call("search", { handle, query, limit });
  }

  close(handle) {
    return this.call("close", { handle });
  }
}
