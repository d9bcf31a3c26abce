// Runs IFC conversions in a worker of the viewer's own, one at a time (the loader queues them).
// The worker, and the importer in it, lives as long as the page unless a conversion is cancelled
// or the worker fails; the next conversion then starts a fresh one. Ending it after every
// conversion was measured and did not lower the peak over three loads, and costs a restart each.
import { CONVERTER_STOPPED_TEXT, OUT_OF_MEMORY_TEXT } from "./conversion-limits.js";

const wasmPath = () => new URL("./wasm/", document.baseURI).href;

export class CancelledError extends Error {
  constructor() {
    super("cancelado");
  }
}

let worker = null;

function converterWorker() {
  worker ??= new Worker(new URL("./convert-worker.js", import.meta.url), { type: "module" });
  return worker;
}

// Starts the worker ahead of the first conversion: loading its script (the kits, several
// megabytes) then happens while the viewer waits for a file, not during a load.
export function startConverter() {
  converterWorker();
}

function endWorker() {
  worker?.terminate();
  worker = null;
}

// Resolves with the converted bytes; `onProgress` gets values between 0 and 1. `bytes` is an
// ArrayBuffer that moves into the worker: the caller cannot use it afterwards.
export function convertInWorker(bytes, onProgress, signal) {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(new CancelledError());
    const running = converterWorker();
    const settle = () => {
      running.onmessage = null;
      running.onerror = null;
      signal?.removeEventListener("abort", cancel);
    };
    const cancel = () => {
      settle();
      endWorker();
      reject(new CancelledError());
    };
    signal?.addEventListener("abort", cancel, { once: true });
    running.onmessage = ({ data }) => {
      if (data.type === "progress") return onProgress(data.value);
      settle();
      if (data.type === "done") return resolve(new Uint8Array(data.bytes));
      if (!data.outOfMemory) return reject(new Error(data.message));
      // Its memory goes with the worker; the next conversion starts a new one.
      console.error(`conversion ran out of memory: ${data.message}`);
      endWorker();
      reject(new Error(OUT_OF_MEMORY_TEXT));
    };
    running.onerror = (event) => {
      settle();
      endWorker();
      reject(new Error(event.message || CONVERTER_STOPPED_TEXT));
    };
    running.postMessage({ bytes, wasmPath: wasmPath() }, [bytes]);
  });
}
