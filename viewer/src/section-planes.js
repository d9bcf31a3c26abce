// Section planes through the kit's clipper: a plane on a picked face, moved by dragging its arrow,
// flipped or taken away from the "Cortes" list, and a box of six around the selection. The
// planes clip drawing through the renderer and picking through each model's view, so what a cut
// takes away is neither seen nor picked.
import * as OBC from "@thatopen/components";
import * as THREE from "three";

// How far a section box stands off the box it surrounds, so that its faces stay in view.
const BOX_MARGIN = 0.05;

export class SectionPlanes {
  // `onChange()` hears of every plane added, moved, flipped or taken away; `frames` draws them.
  constructor({ world, loader, container, frames, onChange = () => {} }) {
    this.world = world;
    this.frames = frames;
    this.loader = loader;
    this.container = container;
    this.onChange = onChange;
    this.clipper = world.components.get(OBC.Clipper);
    this.clipper.enabled = true;
    // Planes of a saved state (a storey plan) are kept aside, not in the list.
    this.clipper.onAfterDrag.add(() => this.changed());
    world.camera.controls.addEventListener("update", () => this.publish());
    this.publish();
  }

  // Plane ids with their planes, in the order they were made.
  get planes() {
    return [...this.clipper.list];
  }

  // A cut on the face of a raycast hit, keeping the side the face looks away from (the inside),
  // as a cut made on a wall's face leaves the wall whole until its arrow is dragged in.
  addOnHit(hit) {
    const normal = hit.normal?.clone() ?? this.world.camera.three.getWorldDirection(new THREE.Vector3()).negate();
    return this.add(normal.normalize().negate(), hit.point);
  }

  add(normal, point) {
    const id = this.clipper.createFromNormalAndCoplanarPoint(this.world, normal, point);
    this.show(this.clipper.list.get(id));
    this.changed();
    return id;
  }

  // The plane's arrow answers the pointer (it lights up under it, and moves the plane when
  // dragged): each of its changes is drawn.
  show(plane) {
    plane.visible = true;
    plane.controls.addEventListener("change", () => this.frames?.request());
  }

  flip(id) {
    const plane = this.clipper.list.get(id);
    if (!plane) return;
    const point = plane.helper.position.clone();
    const normal = plane.normal.clone().negate();
    plane.setFromNormalAndCoplanarPoint(normal, point);
    this.changed();
  }

  remove(id) {
    if (!this.clipper.list.get(id)) return;
    this.clipper.list.delete(id);
    this.changed();
  }

  clear() {
    this.clipper.deleteAll();
    this.changed();
  }

  // Six planes around `box`, each keeping the inside.
  addBox(box) {
    if (box.isEmpty()) return false;
    const b = box.clone().expandByScalar(BOX_MARGIN);
    const faces = [
      [new THREE.Vector3(1, 0, 0), new THREE.Vector3(b.min.x, 0, 0)],
      [new THREE.Vector3(-1, 0, 0), new THREE.Vector3(b.max.x, 0, 0)],
      [new THREE.Vector3(0, 1, 0), new THREE.Vector3(0, b.min.y, 0)],
      [new THREE.Vector3(0, -1, 0), new THREE.Vector3(0, b.max.y, 0)],
      [new THREE.Vector3(0, 0, 1), new THREE.Vector3(0, 0, b.min.z)],
      [new THREE.Vector3(0, 0, -1), new THREE.Vector3(0, 0, b.max.z)],
    ];
    const centre = b.getCenter(new THREE.Vector3());
    for (const [normal, at] of faces) {
      // The arrow sits on the face's middle, where the user finds it.
      const point = centre
        .clone()
        .sub(normal.clone().multiplyScalar(normal.dot(centre)))
        .add(at);
      const id = this.clipper.createFromNormalAndCoplanarPoint(this.world, normal, point);
      this.show(this.clipper.list.get(id));
    }
    this.changed();
    return true;
  }

  // Turns every listed plane off (for a storey plan) and gives back a function that turns on
  // again those that were on.
  suspend() {
    const on = this.planes.filter(([, plane]) => plane.enabled);
    for (const [, plane] of on) plane.enabled = false;
    this.changed();
    return () => {
      for (const [id, plane] of on) if (this.clipper.list.get(id) === plane) plane.enabled = true;
      this.changed();
    };
  }

  // While anything is cut, faces are drawn from both sides: the inside of a cut wall shows where
  // its cut runs instead of leaving a hole. The side each material had comes back afterwards.
  syncCutFaces() {
    const materials = this.loader.manager?.models.materials.list;
    if (!materials) return;
    this.frames?.request();
    this.sides ??= new WeakMap();
    const cutting = this.world.renderer.clippingPlanes.length > 0;
    const apply = (material) => {
      if (!this.sides.has(material)) this.sides.set(material, material.side);
      const side = cutting ? THREE.DoubleSide : this.sides.get(material);
      if (material.side !== side) {
        material.side = side;
        material.needsUpdate = true;
      }
    };
    if (this.watched !== materials) {
      this.watched = materials;
      materials.onItemSet.add(({ value }) => {
        if (this.world.renderer.clippingPlanes.length > 0) apply(value);
      });
    }
    for (const [, material] of materials) apply(material);
  }

  changed() {
    this.frames?.request();
    this.syncCutFaces();
    // The models' views take the renderer's planes on their next update: picking follows them.
    this.loader.manager?.update(true).catch((error) => console.error(error));
    this.publish();
    this.onChange();
  }

  // The 3D area tells how many cuts there are; each list row tells where its plane is and, as
  // page points, where its arrow can be grabbed.
  publish() {
    this.container.dataset.sectionPlanes = String(this.planes.filter(([, p]) => p.enabled).length);
  }

  // Where the plane's arrow is on the page, as { x, y }, and which way it points there.
  grip(id) {
    const plane = this.clipper.list.get(id);
    if (!plane) return null;
    const camera = this.world.camera.three;
    const rect = this.world.renderer.three.domElement.getBoundingClientRect();
    const toPage = (v) => {
      const p = v.clone().project(camera);
      return { x: rect.left + ((p.x + 1) / 2) * rect.width, y: rect.top + ((1 - p.y) / 2) * rect.height };
    };
    const origin = plane.helper.position;
    const distance = camera.position.distanceTo(origin);
    const at = toPage(origin);
    const ahead = toPage(origin.clone().add(plane.normal.clone().multiplyScalar(distance * 0.01)));
    const length = Math.hypot(ahead.x - at.x, ahead.y - at.y) || 1;
    return { x: at.x, y: at.y, dx: (ahead.x - at.x) / length, dy: (ahead.y - at.y) / length };
  }
}
