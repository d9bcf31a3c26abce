// The viewer page's entry. The toolbar and panels are plain markup, shown as soon as the document
// is; the 3D viewer and its kits (viewer-app.js) are fetched once the page, and the Shell page
// around it, have loaded, so that they never hold the first paint nor the load of the window's
// page.
// The product's one palette, shared with the Shell page and the engine's pages.
import "../../src/palette.css";
import "./styles.css";
import { listenForFindings } from "./findings-inbox.js";

// Listening starts at once, so that findings handed over while the kits still load are kept.
const findings = listenForFindings();

function start() {
  // Said on the document, so that a test can tell when the kits were asked for.
  document.documentElement.dataset.kits = "requested";
  import("./viewer-app.js")
    .then(({ startViewer }) => startViewer({ findings }))
    .catch((error) => {
      console.error(error);
      document.getElementById("status").textContent = `No se pudo iniciar el visor: ${error?.message ?? error}`;
    });
}

// The window of the page that holds this one, when it is of this origin: its load includes this
// frame's, and the kits' 6 MB of script fetched and compiled meanwhile would hold it back.
function outerWindow() {
  try {
    return window.parent !== window && window.parent.document ? window.parent : window;
  } catch {
    return window; // a page of another origin around this one: this frame's load is what counts
  }
}

function afterLoad(win, then) {
  // A task of its own, so that the load has been reported before the fetching starts.
  const later = () => setTimeout(then, 0);
  if (win.document.readyState === "complete") later();
  else win.addEventListener("load", later, { once: true });
}

afterLoad(window, () => {
  const outer = outerWindow();
  if (outer === window) start();
  else afterLoad(outer, start);
});
