// What the views that colour a model on another tool's behalf (Quenda's findings, a comparison of
// two versions) share: their materials, the model of handed-over bytes, and counts read back from
// the kit.
import * as FRAGS from "@thatopen/fragments";
import * as THREE from "three";
import { contentKey } from "./model-cache.js";
import { modelFile } from "./model-file.js";

export const colourStyle = (color, opacity) => ({
  color: new THREE.Color(color),
  renderedFaces: FRAGS.RenderedFaces.TWO,
  opacity,
  transparent: opacity < 1,
});

export const GHOST = "#b8c0cc";
export const GHOST_STYLE = colourStyle(GHOST, 0.12);

// A legend over the 3D area: a title, one row per colour ([key, colour, text]; rows with no text
// are filled in later through their last span), a note and the way back to the normal view.
export function legendBox(id, label, rows) {
  const root = document.createElement("section");
  root.id = id;
  root.className = "findings-legend";
  root.setAttribute("aria-label", label);
  root.setAttribute("aria-live", "polite");
  root.hidden = true;
  root.innerHTML = `<h2></h2><ul></ul><p class="findings-note"></p>
    <button type="button">Volver a la vista normal</button>`;
  for (const [key, colour, text] of rows) {
    const row = document.createElement("li");
    row.dataset.row = key;
    const swatch = document.createElement("span");
    swatch.className = "findings-swatch";
    swatch.style.background = colour;
    row.append(swatch, document.createElement("span"));
    if (text) row.lastChild.textContent = text;
    root.querySelector("ul").append(row);
  }
  // A press on the legend is not a pick in the 3D area under it.
  for (const type of ["pointerdown", "pointerup", "dblclick"])
    root.addEventListener(type, (event) => event.stopPropagation());
  return root;
}

// Which of `localIds` the kit shows in `style`'s colour now.
export async function countIn(model, localIds, style) {
  if (localIds.length === 0) return 0;
  const applied = await model.getHighlight(localIds);
  return applied.filter((m) => m?.color && new THREE.Color(m.color).equals(style.color) && m.opacity === style.opacity)
    .length;
}

// The open model whose file has these bytes, opened through `open(file)` (as the file chooser
// would) when none has; null when it cannot be opened.
export async function modelOfBytes(loader, open, bytes, name, onOpening = () => {}) {
  const file = new File([bytes], name);
  // The loader keys a model by the IFC's own bytes, inside its archive when it came zipped.
  const inside = modelFile(file);
  const key = await contentKey(inside === file ? bytes : await inside.arrayBuffer());
  let model = loader.modelWithKey(key);
  if (!model) {
    onOpening();
    await open(file);
    model = loader.modelWithKey(key);
  }
  return model ?? null;
}

// The local ids of the GlobalIds that the model holds.
export async function localIdsOf(model, guids) {
  if (guids.length === 0) return [];
  return (await model.getLocalIdsByGuids(guids)).filter((id) => id !== null);
}
