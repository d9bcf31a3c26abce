// Converted models kept by the hash of the IFC file's bytes, for the conversion version of
// importer-settings.js. Inside the application the native side keeps them in the user's cache
// folder and the bytes travel over the bridge as they are; in a plain browser (no bridge) the
// browser's Cache API stands in, with the same checks on read.
import { CONVERSION_VERSION } from "./importer-settings.js";

const toHex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");

export async function contentKey(bytes) {
  return toHex(await crypto.subtle.digest("SHA-256", bytes));
}

class NativeStore {
  constructor(bridge) {
    this.bridge = bridge;
  }
  get(key) {
    return this.bridge.get(key, CONVERSION_VERSION);
  }
  put(key, bytes) {
    return this.bridge.put(key, CONVERSION_VERSION, bytes);
  }
  clear() {
    return this.bridge.clear();
  }
}

// An entry is a response whose headers name its version, length and digest; anything that does
// not match them is treated as absent.
export const BROWSER_CACHE_NAME = "lumbra-models";
const requestFor = (key) => new Request(`/lumbra-models/${key}`);

class BrowserStore {
  async get(key) {
    const cache = await caches.open(BROWSER_CACHE_NAME);
    const response = await cache.match(requestFor(key));
    if (!response) return null;
    const bytes = new Uint8Array(await response.arrayBuffer());
    const { headers } = response;
    const sound =
      headers.get("X-Version") === CONVERSION_VERSION &&
      Number(headers.get("X-Length")) === bytes.byteLength &&
      headers.get("X-Digest") === (await contentKey(bytes));
    return sound ? bytes : null;
  }
  // Takes its copy of the bytes before returning: the loader hands them on right after.
  put(key, bytes) {
    const body = new Blob([bytes]);
    const length = String(bytes.byteLength);
    const digest = contentKey(bytes);
    return (async () => {
      const headers = { "X-Version": CONVERSION_VERSION, "X-Length": length, "X-Digest": await digest };
      const cache = await caches.open(BROWSER_CACHE_NAME);
      await cache.put(requestFor(key), new Response(body, { headers }));
    })();
  }
  async clear() {
    await caches.delete(BROWSER_CACHE_NAME);
  }
}

export function openModelCache() {
  const bridge = window.__TARVELA__?.blobCache;
  return bridge ? new NativeStore(bridge) : new BrowserStore();
}
