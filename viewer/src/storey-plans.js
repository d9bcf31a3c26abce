// Storey plans: the model cut at a storey's elevation plus the usual cutting height, seen from
// above in orthographic projection, with what lies below the storey faded. Leaving the plan
// puts back the camera, the projection and the cuts the user had.
import * as FRAGS from "@thatopen/fragments";
import * as THREE from "three";

// Height above the storey's floor at which a plan cuts, in metres (the world's unit).
export const CUT_HEIGHT = 1.2;
// Elements whose top stays this far under the storey's floor count as below it; the storey's own
// floor slab, whose top is the floor, does not.
const BELOW_TOLERANCE = 0.05;

const FADED = {
  color: new THREE.Color("#b8c0d0"),
  renderedFaces: FRAGS.RenderedFaces.TWO,
  opacity: 0.25,
  transparent: true,
};

// The storeys of the loaded models, lowest first: { key, model, localId, name, elevation }. The
// converted model states a storey's Elevation as an absolute height in metres.
export async function listStoreys(models, nameOf) {
  const storeys = [];
  for (const model of models) {
    const { IFCBUILDINGSTOREY: ids = [] } = await model.getItemsOfCategories([/^IFCBUILDINGSTOREY$/]);
    if (ids.length === 0) continue;
    const data = await model.getItemsData(ids, { attributesDefault: true });
    ids.forEach((localId, i) => {
      const elevation = Number(data[i]?.Elevation?.value);
      if (!Number.isFinite(elevation)) return;
      const name = data[i]?.Name?.value || `Nivel ${localId}`;
      storeys.push({ key: `${model.modelId}#${localId}`, model, localId, name, elevation, label: nameOf(model) });
    });
  }
  return storeys.sort((a, b) => a.elevation - b.elevation);
}

export class StoreyPlans {
  constructor({ world, loader, camera, sections, container, restoreHighlight = async () => {} }) {
    this.world = world;
    this.loader = loader;
    this.camera = camera;
    this.sections = sections;
    this.container = container;
    this.restoreHighlight = restoreHighlight;
    this.active = null;
  }

  get controls() {
    return this.world.camera.controls;
  }

  async enter(storey) {
    if (this.active) await this.leave();
    const saved = {
      position: this.controls.getPosition(new THREE.Vector3()),
      target: this.controls.getTarget(new THREE.Vector3()),
      orthographic: this.camera.orthographic,
      resume: this.sections.suspend(),
    };
    const cut = storey.elevation + CUT_HEIGHT;
    // Keeps what lies below the cut: the plane's normal points down.
    const plane = new THREE.Plane(new THREE.Vector3(0, -1, 0), cut);
    this.world.renderer.setPlane(true, plane);
    this.sections.syncCutFaces();
    const faded = await this.fade(storey.elevation);
    this.active = { storey, saved, plane, faded, cut };
    await this.loader.manager?.update(true);
    await this.camera.setOrthographic(true);
    await this.controls.rotateTo(0, 0, false);
    await this.camera.fitBox(await this.boxBelow(cut));
    this.container.dataset.planCut = cut.toFixed(4);
    this.container.dataset.planStorey = storey.name;
  }

  // The plan's fading of an element, while a plan is shown.
  styleOf(model, localId) {
    return this.active?.faded.get(model)?.includes(localId) ? FADED : null;
  }

  async leave() {
    const active = this.active;
    if (!active) return;
    this.active = null;
    this.world.renderer.setPlane(false, active.plane);
    this.sections.syncCutFaces();
    for (const [model, ids] of active.faded) await model.resetHighlight(ids);
    await this.restoreHighlight();
    active.saved.resume();
    await this.camera.setOrthographic(active.saved.orthographic);
    const { position: p, target: t } = active.saved;
    await this.controls.setLookAt(p.x, p.y, p.z, t.x, t.y, t.z, false);
    await this.loader.manager?.update(true);
    delete this.container.dataset.planCut;
    delete this.container.dataset.planStorey;
  }

  // Fades every element below the storey's floor; gives back what it faded.
  async fade(elevation) {
    const faded = new Map();
    for (const model of this.loader.models) {
      const ids = await model.getItemsByVisibility(true);
      if (ids.length === 0) continue;
      const boxes = await model.getBoxes(ids);
      const below = ids.filter(
        (_, i) => boxes[i] && !boxes[i].isEmpty() && boxes[i].max.y < elevation - BELOW_TOLERANCE,
      );
      if (below.length === 0) continue;
      await model.highlight(below, FADED);
      faded.set(model, below);
    }
    return faded;
  }

  // What the plan shows: the visible models' extent, cut at the plan's height.
  async boxBelow(cut) {
    const box = await this.camera.visibleBox();
    if (!box.isEmpty() && box.max.y > cut) box.max.y = cut;
    return box;
  }
}
