import "./styles.css";
import { createWorld } from "./world.js";
import { ModelLoader } from "./models.js";
import { enablePicking } from "./picking.js";

const container = document.getElementById("viewer-container");
const status = document.getElementById("status");
const fileInput = document.getElementById("file-input");
const panel = document.getElementById("properties-panel");

const world = createWorld(container);
const loader = new ModelLoader(world, (text) => {
  status.textContent = text;
});

fileInput.addEventListener("change", () => {
  const file = fileInput.files?.[0];
  if (file) loader.enqueue(file);
});

enablePicking({ world, loader, container, panel });
