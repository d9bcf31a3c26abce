// The viewer page's entry. The toolbar and panels are plain markup, shown as soon as the document
// is; the 3D viewer and its kits (viewer-app.js) are fetched and started once the page has
// loaded, so that they never hold the first paint nor the load of the page and the window around
// it.
// The product's one palette, shared with the Shell page and the engine's pages.
import "../../src/palette.css";
import "./styles.css";
import { listenForFindings } from "./findings-inbox.js";

// Listening starts at once, so that findings handed over while the kits still load are kept.
const findings = listenForFindings();

function start() {
  import("./viewer-app.js")
    .then(({ startViewer }) => startViewer({ findings }))
    .catch((error) => {
      console.error(error);
      document.getElementById("status").textContent = `No se pudo iniciar el visor: ${error?.message ?? error}`;
    });
}

if (document.readyState === "complete") start();
else window.addEventListener("load", start, { once: true });
