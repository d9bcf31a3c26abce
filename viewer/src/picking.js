// Clicking an element in the 3D area highlights it and fills the properties panel; a drag (an
// orbit or a pan) never picks. The model tree selects through the same path.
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

// `isPickable(model)` leaves out models the user has hidden (the kit's raycast already skips
// hidden items, not hidden models); `describe(target)` fetches the element's whole record for
// the panel in one request; `onSelected` hears of every selection.
// `toolAt()` names the tool that takes clicks instead of selection (a cut, a measurement), if
// any: it gets the click's page point, in the same queue and progress as picks.
// `baseStyle(model, localId)` is the look another view gave an element (a finding's colour, a
// plan's fading), put back when the selection moves off it instead of the model's own colours.
// The kit drops an update asked for within `maxUpdateRate` of the previous one, forced or not:
// two quick clicks left the first one's highlight on screen after the second had settled, until
// the kit's own deferred update came round. The limit is read before the update's first wait, so
// it is lifted for this one call only.
function updateNow(manager) {
  const { settings } = manager;
  const rate = settings.maxUpdateRate;
  settings.maxUpdateRate = 0;
  try {
    return manager.update(true);
  } finally {
    settings.maxUpdateRate = rate;
  }
}

export function enablePicking({
  world,
  loader,
  container,
  panel,
  isPickable = () => true,
  describe = async () => null,
  onSelected = () => {},
  toolAt = () => null,
  baseStyle = () => null,
}) {
  let pressedAt = null;
  let selection = null;
  // Picks run one after another, and a pick that a later click has overtaken stops at its next
  // step: only the latest pick writes the panel or leaves a highlight behind.
  let latest = 0;
  let chain = Promise.resolve();
  // How far the picking has got, on the 3D area's data attributes, for whoever must know that a
  // click has been dealt with even when it changed nothing: releases handled, picks asked for,
  // picks finished (overtaken ones included).
  const progress = { releases: 0, asked: 0, settled: 0 };
  const publish = () => {
    container.dataset.pickReleases = String(progress.releases);
    container.dataset.picksAsked = String(progress.asked);
    container.dataset.picksSettled = String(progress.settled);
  };
  publish();

  async function nearestHit(x, y) {
    await loader.viewsSettled?.();
    const camera = world.camera.three;
    const dom = world.renderer.three.domElement;
    let best = null;
    for (const model of loader.models) {
      if (!isPickable(model)) continue;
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
    // Where the pick landed, in world metres: tests check it against cuts.
    if (hit)
      container.dataset.pickPoint = hit.point
        .toArray()
        .map((v) => v.toFixed(4))
        .join(" ");
    else delete container.dataset.pickPoint;
    await show(hit && { model: hit.fragments, localId: hit.localId }, stale);
  }

  async function show(target, stale) {
    const manager = loader.manager;
    if (selection) {
      const previous = selection;
      await previous.model.resetHighlight([previous.localId]);
      const base = baseStyle(previous.model, previous.localId);
      if (base) await previous.model.highlight([previous.localId], base);
      selection = null;
    }
    if (!target) {
      await updateNow(manager);
      if (stale()) return;
      renderPanel(panel, undefined);
      onSelected(null);
      return;
    }
    selection = target;
    await target.model.highlight([target.localId], HIGHLIGHT);
    await updateNow(manager);
    if (stale()) return;
    const record = await describe(target);
    if (stale()) return;
    renderPanel(panel, record);
    onSelected(target);
  }

  // Runs one selection step after those already asked for; a later one overtakes it.
  function enqueue(step) {
    const ticket = ++latest;
    const stale = () => ticket !== latest;
    progress.asked += 1;
    publish();
    chain = chain
      .then(() => step(ticket, stale))
      .catch((error) => console.error(error))
      .finally(() => {
        progress.settled += 1;
        publish();
      });
    return chain;
  }

  // Only the 3D view's own surface picks: the lists laid over it keep their clicks.
  const canvas = world.renderer.three.domElement;
  container.addEventListener("pointerdown", (event) => {
    if (event.target !== canvas) {
      pressedAt = null;
      return;
    }
    pressedAt = { x: event.clientX, y: event.clientY };
  });
  container.addEventListener("pointerup", (event) => {
    if (!pressedAt) return;
    const dx = event.clientX - pressedAt.x;
    const dy = event.clientY - pressedAt.y;
    pressedAt = null;
    const isClick = Math.hypot(dx, dy) <= CLICK_TOLERANCE_PX;
    if (isClick) {
      const { clientX, clientY } = event;
      const tool = toolAt();
      if (tool) enqueue(() => tool(clientX, clientY));
      else enqueue((ticket) => pick(clientX, clientY, ticket));
    }
    progress.releases += 1;
    publish();
  });

  return {
    // Selects an element as a click on it would (null clears the selection).
    select: (target) => enqueue((ticket, stale) => (loader.manager ? show(target, stale) : undefined)),
    // The nearest pickable element under a point of the page, or null.
    hitAt: nearestHit,
    selected: () => selection,
    // The model is going away: nothing may point at it any more.
    forget(model) {
      if (selection?.model === model) {
        selection = null;
        enqueue(async () => {
          renderPanel(panel, undefined);
          onSelected(null);
        });
      }
    },
  };
}
