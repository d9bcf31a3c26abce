// Camera commands: fit what is in view, fit one element, the standard views and the projection.
// The world's camera is the kit's OrthoPerspectiveCamera; its controls are camera-controls.
import * as THREE from "three";

// Direction from the target to the camera, as camera-controls angles (azimuth, polar). The
// model's up is +Y once converted, so a plan looks straight down.
export const STANDARD_VIEWS = {
  planta: { label: "Planta", azimuth: 0, polar: 0 },
  alzado: { label: "Alzado", azimuth: 0, polar: Math.PI / 2 },
  lateral: { label: "Lateral", azimuth: Math.PI / 2, polar: Math.PI / 2 },
  isometrica: { label: "Isométrica", azimuth: Math.PI / 4, polar: Math.acos(1 / Math.sqrt(3)) },
};

export class CameraViews {
  constructor({ world, loader, visibility }) {
    this.world = world;
    this.loader = loader;
    this.visibility = visibility;
    // Models keep culling against the camera they were given: tell them when it changes.
    world.camera.projection.onChanged.add(() => {
      for (const model of this.loader.models) model.useCamera(this.world.camera.three);
      this.loader.manager?.update(true);
    });
  }

  get controls() {
    return this.world.camera.controls;
  }

  // The box of everything the user can see: shown models, and only their shown items.
  async visibleBox() {
    const box = new THREE.Box3();
    for (const model of this.loader.models) {
      if (!this.visibility.isPickable(model)) continue;
      const ids = await model.getItemsByVisibility(true);
      if (ids.length === 0) continue;
      const part = await model.getMergedBox(ids);
      if (!part.isEmpty()) box.union(part);
    }
    return box;
  }

  async fitBox(box) {
    if (box.isEmpty()) return false;
    const sphere = box.getBoundingSphere(new THREE.Sphere());
    await this.controls.fitToSphere(sphere, true);
    return true;
  }

  async fitVisible() {
    return this.fitBox(await this.visibleBox());
  }

  async fitItem(model, localId) {
    return this.fitBox(await model.getMergedBox([localId]));
  }

  async standardView(name) {
    const view = STANDARD_VIEWS[name];
    if (!view) return;
    await this.controls.rotateTo(view.azimuth, view.polar, false);
    await this.fitVisible();
  }

  get orthographic() {
    return this.world.camera.projection.current === "Orthographic";
  }

  async setOrthographic(on) {
    await this.world.camera.projection.set(on ? "Orthographic" : "Perspective");
  }
}
