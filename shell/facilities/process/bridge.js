// The process facility on the bridge.
(() => {
  "use strict";
  const root = window.__TARVELA__;
  if (!root) return;
  const invoke = root.core.invoke;
  const process = Object.freeze({
    relaunch: () => invoke("process/restart"),
    exit: (code) => invoke("process/exit", { code: code === undefined ? 0 : code }),
  });
  Object.defineProperty(root, "process", { value: process, enumerable: true });
})();
