// The dialog facility on the bridge.
(() => {
  "use strict";
  const root = window.__TARVELA__;
  if (!root) return;
  const invoke = root.core.invoke;
  const dialog = Object.freeze({
    message: (text, options) => invoke("dialog/message", { text: String(text), ...(options || {}) }),
    open: (options) => invoke("dialog/open", options || {}),
    save: (options) => invoke("dialog/save", options || {}),
  });
  Object.defineProperty(root, "dialog", { value: dialog, enumerable: true });
})();
