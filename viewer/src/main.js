import "./styles.css";
import { createWorld } from "./world.js";
import { ModelLoader } from "./models.js";
import { enablePicking } from "./picking.js";
import { createLoadProgress } from "./load-progress.js";

const container = document.getElementById("viewer-container");
const status = document.getElementById("status");
const fileInput = document.getElementById("file-input");
const panel = document.getElementById("properties-panel");
const spacesToggle = document.getElementById("spaces-toggle");
const clearCache = document.getElementById("clear-cache");

const world = createWorld(container);
const setStatus = (text) => {
  status.textContent = text;
};
let loader = null;
const progress = createLoadProgress({
  box: document.getElementById("load-progress"),
  bar: document.getElementById("load-progress-bar"),
  cancel: document.getElementById("cancel-load"),
  onCancel: () => loader.cancel(),
});
loader = new ModelLoader(world, setStatus, { progress });

fileInput.addEventListener("change", () => {
  const file = fileInput.files?.[0];
  if (file) loader.enqueue(file);
});

spacesToggle.addEventListener("click", () => {
  const shown = spacesToggle.getAttribute("aria-pressed") !== "true";
  spacesToggle.setAttribute("aria-pressed", String(shown));
  loader.showSpaces(shown).catch((error) => console.error(error));
});

clearCache.addEventListener("click", async () => {
  try {
    await loader.clearCache();
    setStatus("Caché de modelos vaciada.");
  } catch (error) {
    console.error(error);
    setStatus(`No se pudo vaciar la caché de modelos: ${error?.message ?? error}`);
  }
});

enablePicking({ world, loader, container, panel });
