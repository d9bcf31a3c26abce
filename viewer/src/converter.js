// Runs one IFC conversion in a worker of its own and ends that worker when the conversion ends:
// the web-ifc module's memory only ever grows while it lives, so a fresh worker per file keeps a
// second and third load from stacking on the first one's peak.
const wasmPath = () => new URL("./wasm/", document.baseURI).href;

export class CancelledError extends Error {
  constructor() {
    super("cancelado");
  }
}

// Resolves with the converted bytes; `onProgress` gets values between 0 and 1. `bytes` is an
// ArrayBuffer that moves into the worker: the caller cannot use it afterwards.
export function convertInWorker(bytes, onProgress, signal) {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(new CancelledError());
    const worker = new Worker(new URL("./convert-worker.js", import.meta.url), { type: "module" });
    const end = () => {
      worker.terminate();
      signal?.removeEventListener("abort", cancel);
    };
    const cancel = () => {
      end();
      reject(new CancelledError());
    };
    signal?.addEventListener("abort", cancel, { once: true });
    worker.onmessage = ({ data }) => {
      if (data.type === "progress") return onProgress(data.value);
      end();
      if (data.type === "done") resolve(new Uint8Array(data.bytes));
      else reject(new Error(data.message));
    };
    worker.onerror = (event) => {
      end();
      reject(new Error(event.message || "el conversor se detuvo"));
    };
    worker.postMessage({ bytes, wasmPath: wasmPath() }, [bytes]);
  });
}
