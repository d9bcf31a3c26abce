// The blob cache facility on the bridge: bytes kept by key and version in the user's cache
// folder. get resolves with a Uint8Array, or null when nothing sound is kept.
(() => {
  "use strict";
  const root = window.__TARVELA__;
  if (!root) return;
  const invoke = root.core.invoke;
  const blobCache = Object.freeze({
    get: (key, version) => invoke("blob-cache/get", { key: String(key), version: String(version) }),
    // The bytes are copied before this returns; the caller may hand them on at once.
    put: (key, version, bytes) => invoke("blob-cache/put", { key: String(key), version: String(version) }, { bytes }),
    clear: () => invoke("blob-cache/clear"),
  });
  Object.defineProperty(root, "blobCache", { value: blobCache, enumerable: true });
})();
