// The granted-files facility on the bridge: the files the user handed to the application, read by
// token. pending resolves with [{token, name}] handed over since it was last asked; read resolves
// with the file's bytes as a Uint8Array.
(() => {
  "use strict";
  const root = window.__TARVELA__;
  if (!root) return;
  const invoke = root.core.invoke;
  const grantedFiles = Object.freeze({
    pending: () => invoke("granted-files/pending"),
    read: (token) => invoke("granted-files/read", { token: String(token) }),
  });
  Object.defineProperty(root, "grantedFiles", { value: grantedFiles, enumerable: true });
})();
