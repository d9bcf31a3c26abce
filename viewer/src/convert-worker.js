// Converts IFC bytes into fragments off the page's thread. The page hands the file's bytes over
// (transferred, never copied) and gets the converted bytes back the same way; progress travels
// as numbers between 0 and 1. One importer lives as long as this worker does.
import * as FRAGS from "@thatopen/fragments";
import { IMPORTER_SETTINGS } from "./importer-settings.js";
import { isOutOfMemory } from "./conversion-limits.js";

let importer = null;

// Whether the converter's memory was refused room during the conversion running now. Its
// module swallows the refusal and aborts without a word of it, or fails on a null pointer later.
let refused = false;
const grow = WebAssembly.Memory.prototype.grow;
WebAssembly.Memory.prototype.grow = function growOrTell(pages) {
  try {
    return grow.call(this, pages);
  } catch (error) {
    refused = true;
    throw error;
  }
};

function importerFor(wasmPath) {
  if (!importer) {
    importer = new FRAGS.IfcImporter();
    // An absolute address: relative to a worker it would resolve against the worker's own folder.
    importer.wasm = { path: wasmPath, absolute: true };
    Object.assign(importer.geometryProcessSettings, IMPORTER_SETTINGS.geometryProcessSettings);
  }
  return importer;
}

self.onmessage = async ({ data }) => {
  const { bytes, wasmPath } = data;
  refused = false;
  try {
    const converted = await importerFor(wasmPath).process({
      bytes: new Uint8Array(bytes),
      raw: IMPORTER_SETTINGS.raw,
      progressCallback: (progress) => self.postMessage({ type: "progress", value: progress }),
    });
    const buffer =
      converted.byteOffset === 0 && converted.byteLength === converted.buffer.byteLength
        ? converted.buffer
        : converted.slice().buffer;
    self.postMessage({ type: "done", bytes: buffer }, [buffer]);
  } catch (error) {
    // Out of memory, the converter is broken for good: the page ends this worker.
    self.postMessage({
      type: "error",
      message: error?.message ?? String(error),
      outOfMemory: refused || isOutOfMemory(error),
    });
  }
};
