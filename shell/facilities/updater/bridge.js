// The updater facility on the bridge: check, then download and install through the handle.
(() => {
  "use strict";
  const root = window.__TARVELA__;
  if (!root) return;
  const invoke = root.core.invoke;

  function handle(update) {
    return Object.freeze({
      ...update,
      download: (onEvent) => invoke("updater/download", { rid: update.rid }, { onEvent }),
      install: () => invoke("updater/install", { rid: update.rid }),
      downloadAndInstall: (onEvent) => invoke("updater/download_and_install", { rid: update.rid }, { onEvent }),
      close: () => invoke("updater/close", { rid: update.rid }),
    });
  }

  const updater = Object.freeze({
    // Resolves with an update handle when a newer version is published, or null.
    check: async (options) => {
      const update = await invoke("updater/check", options || {});
      return update ? handle(update) : null;
    },
  });
  Object.defineProperty(root, "updater", { value: updater, enumerable: true });
})();
