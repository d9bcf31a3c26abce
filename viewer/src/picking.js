// Clicking an element in the 3D area highlights it and fills the properties panel; a drag (an
// orbit or a pan) never picks.
import * as FRAGS from "@thatopen/fragments";
import * as THREE from "three";
import { renderPanel } from "./panel-view.js";

const CLICK_TOLERANCE_PX = 4;

const HIGHLIGHT = {
  color: new THREE.Color("#085cea"),
  renderedFaces: FRAGS.RenderedFaces.TWO,
  opacity: 1,
  transparent: false,
};

const ITEM_DATA_SETTINGS = {
  attributesDefault: true,
  relations: {
    IsDefinedBy: { attributes: true, relations: true },
    DefinesOccurrence: { attributes: false, relations: false },
  },
};

export function enablePicking({ world, loader, container, panel }) {
  let pressedAt = null;
  let selection = null;
  // Picks run one after another, and a pick that a later click has overtaken stops at its next
  // step: only the latest pick writes the panel or leaves a highlight behind.
  let latest = 0;
  let chain = Promise.resolve();

  async function nearestHit(x, y) {
    const camera = world.camera.three;
    const dom = world.renderer.three.domElement;
    let best = null;
    for (const model of loader.models) {
      const hit = await model.raycast({ camera, mouse: new THREE.Vector2(x, y), dom });
      if (hit && (best === null || hit.distance < best.distance)) best = hit;
    }
    return best;
  }

  async function pick(x, y, ticket) {
    const stale = () => ticket !== latest;
    const manager = loader.manager;
    if (stale() || !manager || loader.models.length === 0) return;
    const hit = await nearestHit(x, y);
    if (stale()) return;
    if (selection) {
      const previous = selection;
      await previous.model.resetHighlight([previous.localId]);
      selection = null;
    }
    if (!hit) {
      await manager.update(true);
      if (!stale()) renderPanel(panel, undefined);
      return;
    }
    selection = { model: hit.fragments, localId: hit.localId };
    await hit.fragments.highlight([hit.localId], HIGHLIGHT);
    await manager.update(true);
    if (stale()) return;
    const [data] = await hit.fragments.getItemsData([hit.localId], ITEM_DATA_SETTINGS);
    if (stale()) return;
    renderPanel(panel, data);
  }

  container.addEventListener("pointerdown", (event) => {
    pressedAt = { x: event.clientX, y: event.clientY };
  });
  container.addEventListener("pointerup", (event) => {
    if (!pressedAt) return;
    const dx = event.clientX - pressedAt.x;
    const dy = event.clientY - pressedAt.y;
    pressedAt = null;
    if (Math.hypot(dx, dy) > CLICK_TOLERANCE_PX) return;
    const ticket = ++latest;
    const { clientX, clientY } = event;
    chain = chain.then(() => pick(clientX, clientY, ticket)).catch((error) => console.error(error));
  });
}
