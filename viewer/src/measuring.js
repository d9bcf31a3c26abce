// Measuring in the 3D area: distances between two points, each point snapped to the nearest
// vertex or edge under the pointer, and the area of a picked face. Each measurement is drawn in
// the view with its value in the file's units and listed under "Medidas", where it can be taken
// away one by one or all at once.
import * as FRAGS from "@thatopen/fragments";
import * as THREE from "three";
import { areaIn, lengthIn, trianglesArea } from "./lengths.js";

const SNAPS = [FRAGS.SnappingClass.POINT, FRAGS.SnappingClass.LINE, FRAGS.SnappingClass.FACE];
// A vertex wins over an edge, an edge over a face.
const SNAP_RANK = { [FRAGS.SnappingClass.POINT]: 0, [FRAGS.SnappingClass.LINE]: 1, [FRAGS.SnappingClass.FACE]: 2 };
const SNAP_NAMES = { 0: "vértice", 1: "arista", 2: "cara" };
const COLOUR = "#e4572e";

function marker(point, size) {
  const mesh = new THREE.Mesh(
    new THREE.SphereGeometry(size, 12, 8),
    new THREE.MeshBasicMaterial({ color: COLOUR, depthTest: false }),
  );
  mesh.position.copy(point);
  mesh.renderOrder = 10;
  return mesh;
}

function segment(a, b) {
  const line = new THREE.Line(
    new THREE.BufferGeometry().setFromPoints([a, b]),
    new THREE.LineBasicMaterial({ color: COLOUR, depthTest: false }),
  );
  line.renderOrder = 10;
  return line;
}

function outline(points) {
  const loop = new THREE.LineLoop(
    new THREE.BufferGeometry().setFromPoints(points),
    new THREE.LineBasicMaterial({ color: COLOUR, depthTest: false }),
  );
  loop.renderOrder = 10;
  return loop;
}

function disposeObject(object) {
  object.removeFromParent();
  object.traverse((o) => {
    o.geometry?.dispose();
    o.material?.dispose();
  });
}

export class Measuring {
  // `unitsOf(model)` gives the file's units ({ LENGTHUNIT, AREAUNIT }) or null; `hitAt(x, y)`
  // the nearest pickable hit; `clipping()` the planes in force, which snapping respects too.
  constructor({ world, loader, container, list, unitsOf, hitAt, isPickable, onChange = () => {} }) {
    this.world = world;
    this.loader = loader;
    this.container = container;
    this.list = list;
    this.unitsOf = unitsOf;
    this.hitAt = hitAt;
    this.isPickable = isPickable;
    this.onChange = onChange;
    this.items = [];
    this.pending = null; // the first point of a distance being measured
    this.nextId = 1;
    this.labels = document.createElement("div");
    this.labels.className = "measure-labels";
    container.append(this.labels);
    world.renderer.onAfterUpdate.add(() => this.placeLabels());
    list.querySelector('[data-action="clear"]').addEventListener("click", () => this.clear());
    this.publish();
  }

  // The nearest snapped point under a page point: { point, snap, model } or null.
  async snapAt(x, y) {
    await this.loader.viewsSettled?.();
    const camera = this.world.camera.three;
    const dom = this.world.renderer.three.domElement;
    let best = null;
    for (const model of this.loader.models) {
      if (!this.isPickable(model)) continue;
      const results = await model.raycastWithSnapping({
        camera,
        mouse: new THREE.Vector2(x, y),
        dom,
        snappingClasses: SNAPS,
      });
      for (const r of results ?? []) {
        const rank = SNAP_RANK[r.snappingClass] ?? 3;
        const better =
          !best ||
          rank < best.rank ||
          (rank === best.rank && (r.rayDistance ?? r.distance) < (best.hit.rayDistance ?? best.hit.distance));
        if (better) best = { rank, hit: r, model };
      }
    }
    if (!best) return null;
    return { point: best.hit.point.clone(), snap: best.hit.snappingClass, model: best.model };
  }

  // A click while measuring distances: the first point waits for the second.
  async distanceClick(x, y) {
    const found = await this.snapAt(x, y);
    if (!found) return;
    const size = this.markerSize(found.point);
    if (!this.pending) {
      const dot = marker(found.point, size);
      this.world.scene.three.add(dot);
      this.pending = { ...found, dot };
      this.container.dataset.measureSnap = SNAP_NAMES[found.snap] ?? "";
      this.publish();
      return;
    }
    const first = this.pending;
    this.pending = null;
    const group = new THREE.Group();
    first.dot.removeFromParent();
    group.add(first.dot, marker(found.point, size), segment(first.point, found.point));
    const metres = first.point.distanceTo(found.point);
    const units = await this.unitsOf(first.model);
    const reading = lengthIn(metres, units?.LENGTHUNIT);
    this.container.dataset.measureSnap = SNAP_NAMES[found.snap] ?? "";
    this.addItem("distance", reading, group, first.point.clone().add(found.point).multiplyScalar(0.5));
  }

  // A click while measuring areas: the whole planar face under the pointer.
  async areaClick(x, y) {
    const hit = await this.hitAt(x, y);
    if (!hit?.facePoints || !hit.faceIndices) return;
    const points = [];
    for (let i = 0; i < hit.facePoints.length; i += 3) {
      points.push(new THREE.Vector3(hit.facePoints[i], hit.facePoints[i + 1], hit.facePoints[i + 2]));
    }
    const squareMetres = trianglesArea(hit.facePoints, hit.faceIndices);
    const units = await this.unitsOf(hit.fragments);
    const reading = areaIn(squareMetres, { area: units?.AREAUNIT, length: units?.LENGTHUNIT });
    const group = new THREE.Group();
    group.add(outline(points));
    const centre = new THREE.Box3().setFromPoints(points).getCenter(new THREE.Vector3());
    this.addItem("area", reading, group, centre);
  }

  // Drops a first point still waiting for its second.
  cancelPending() {
    if (!this.pending) return;
    disposeObject(this.pending.dot);
    this.pending = null;
    this.publish();
  }

  markerSize(point) {
    const distance = this.world.camera.three.position.distanceTo(point);
    return Math.max(0.005, distance * 0.006);
  }

  addItem(kind, reading, group, anchor) {
    const id = this.nextId++;
    this.world.scene.three.add(group);
    const label = document.createElement("span");
    label.className = "measure-label";
    label.textContent = reading.text;
    this.labels.append(label);
    const row = document.createElement("li");
    row.dataset.kind = kind;
    row.dataset.value = String(reading.value);
    row.dataset.unit = reading.unit;
    const text = document.createElement("span");
    text.textContent = `${kind === "area" ? "Área" : "Distancia"}: ${reading.text}`;
    const remove = document.createElement("button");
    remove.type = "button";
    remove.textContent = "Eliminar";
    remove.setAttribute("aria-label", `Eliminar la medida ${reading.text}`);
    remove.addEventListener("click", () => this.remove(id));
    row.append(text, remove);
    this.list.querySelector("ul").append(row);
    this.items.push({ id, group, label, row, anchor });
    this.publish();
    this.placeLabels();
  }

  remove(id) {
    const at = this.items.findIndex((m) => m.id === id);
    if (at < 0) return;
    const [item] = this.items.splice(at, 1);
    this.drop(item);
    this.publish();
  }

  clear() {
    for (const item of this.items) this.drop(item);
    this.items = [];
    this.cancelPending();
    this.publish();
  }

  drop(item) {
    disposeObject(item.group);
    item.label.remove();
    item.row.remove();
  }

  // Labels follow their measurement across the view.
  placeLabels() {
    if (this.items.length === 0) return;
    const camera = this.world.camera.three;
    const { clientWidth: w, clientHeight: h } = this.container;
    for (const { label, anchor } of this.items) {
      const p = anchor.clone().project(camera);
      const off = p.z > 1 || Math.abs(p.x) > 1 || Math.abs(p.y) > 1;
      label.hidden = off;
      if (!off) label.style.transform = `translate(${((p.x + 1) / 2) * w}px, ${((1 - p.y) / 2) * h}px)`;
    }
  }

  // How many measurements there are and how many points wait, for whoever awaits them.
  publish() {
    this.container.dataset.measurements = String(this.items.length);
    this.container.dataset.measurePending = this.pending ? "1" : "0";
    this.list.hidden = this.items.length === 0;
    this.onChange();
  }
}
