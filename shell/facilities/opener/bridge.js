// The opener facility on the bridge, and the page behaviour that comes with it: a link meant for
// another window (target "_blank", or any link clicked with Ctrl or Shift held) to a web, mail or
// telephone address opens in the system's handler instead of inside the page.
(() => {
  "use strict";
  const root = window.__TARVELA__;
  if (!root) return;
  const invoke = root.core.invoke;
  const opener = Object.freeze({
    openUrl: (url) => invoke("opener/open_url", { url: String(url) }),
    openPath: (path) => invoke("opener/open_path", { path: String(path) }),
    revealItemInDir: (path) => invoke("opener/reveal_item", { path: String(path) }),
  });
  Object.defineProperty(root, "opener", { value: opener, enumerable: true });

  const handled = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!link) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch {
      return;
    }
    if (!handled.has(url.protocol)) return;
    event.preventDefault();
    opener.openUrl(url.href).catch((error) => console.error(error));
  });
})();
