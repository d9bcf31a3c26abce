// Reads chosen IFC files with web-ifc, off the page's thread, and answers what the viewer asks of
// their data: an element's complete record for the properties panel, the search, the storeys and
// the units. One web-ifc instance serves every open file; a file stays open until it is closed.
import * as WEBIFC from "web-ifc";
import { IfcData, lineReader } from "./ifc-data.js";
import { SearchIndex } from "./search-index.js";

let api = null;
const open = new Map(); // handle -> { modelID, data, index }
let nextHandle = 1;

async function ifcApi(wasmPath) {
  if (!api) {
    const created = new WEBIFC.IfcAPI();
    created.SetWasmPath(wasmPath, true);
    await created.Init();
    api = created;
  }
  return api;
}

const ops = {
  async open({ bytes: buffer, wasmPath }) {
    const ifc = await ifcApi(wasmPath);
    const bytes = new Uint8Array(buffer);
    const modelID = ifc.OpenModel(bytes);
    const data = new IfcData(lineReader(ifc, modelID, WEBIFC));
    const handle = nextHandle++;
    open.set(handle, { modelID, data, index: null });
    return {
      handle,
      projectGuid: data.text(data.project, "GlobalId") || null,
      units: data.units,
      storeys: data.storeys(),
    };
  },
  // Built apart from the opening, so that an element's record is there before the whole file
  // has been indexed.
  index({ handle }) {
    const entry = open.get(handle);
    if (!entry) return null;
    const started = performance.now();
    entry.index ??= entry.data.fillIndex(new SearchIndex());
    return { elements: entry.index.size, ms: performance.now() - started };
  },
  element({ handle, localId }) {
    return open.get(handle)?.data.element(localId) ?? null;
  },
  types({ handle }) {
    return open.get(handle)?.data.types() ?? null;
  },
  table({ handle, ids, columns }) {
    return open.get(handle)?.data.tableRows(ids, columns) ?? null;
  },
  classes({ handle }) {
    return open.get(handle)?.index?.classes() ?? null;
  },
  propertyNames({ handle, category }) {
    return open.get(handle)?.index?.propertyNames(category) ?? null;
  },
  colourBy({ handle, category, property }) {
    return open.get(handle)?.index?.colourBy(category, property) ?? null;
  },
  search({ handle, query, limit }) {
    return open.get(handle)?.index?.search(query, limit) ?? null;
  },
  close({ handle }) {
    const entry = open.get(handle);
    if (!entry) return null;
    open.delete(handle);
    api?.CloseModel(entry.modelID);
    return null;
  },
};

self.onmessage = async ({ data: { id, op, args } }) => {
  try {
    self.postMessage({ id, result: await ops[op](args) });
  } catch (error) {
    self.postMessage({ id, error: error?.message ?? String(error) });
  }
};
