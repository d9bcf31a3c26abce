// The pacing of first draws in Node: frames are played through the renderer's two events, and
// what a frame draws is what is visible in it.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as THREE from "../../viewer/node_modules/three/build/three.module.js";
import { paceNewVariants } from "../../viewer/src/variant-pacing.js";

function fakeRenderer() {
  const hooks = { before: [], after: [] };
  const listeners = {};
  return {
    onBeforeUpdate: { add: (f) => hooks.before.push(f) },
    onAfterUpdate: { add: (f) => hooks.after.push(f) },
    three: {
      clippingPlanes: [],
      localClippingEnabled: true,
      domElement: { addEventListener: (type, f) => (listeners[type] = f) },
    },
    restoreContext: () => listeners.webglcontextrestored(),
    // One frame: the names of the objects drawn in it.
    frame(scene) {
      for (const f of hooks.before) f();
      const drawn = [];
      scene.traverseVisible((o) => o.isMesh && drawn.push(o.name));
      for (const f of hooks.after) f();
      return drawn.sort();
    },
  };
}

const box = new THREE.BoxGeometry();
function mesh(name, material, parent) {
  const m = new THREE.Mesh(box, material);
  m.name = name;
  parent.add(m);
  return m;
}

// `frames.asked` counts the frames the pacing asked for.
function world() {
  const scene = new THREE.Scene();
  const renderer = fakeRenderer();
  const frames = { asked: 0, request: () => (frames.asked += 1) };
  paceNewVariants(renderer, scene, frames);
  return { scene, renderer, frames };
}

test("each frame lets one new variant through", async (t) => {
  await t.test("a model's variants come in one frame each, then everything is drawn", () => {
    const { scene, renderer, frames: requests } = world();
    const opaque = new THREE.MeshLambertMaterial();
    const group = new THREE.Group();
    scene.add(group);
    mesh("wall", opaque, group);
    mesh("slab", new THREE.MeshLambertMaterial(), group); // same settings: same variant
    mesh("glass", new THREE.MeshLambertMaterial({ transparent: true, opacity: 0.4 }), group);
    mesh("roof", new THREE.MeshLambertMaterial({ side: THREE.DoubleSide }), group);
    const instanced = new THREE.InstancedMesh(box, opaque, 4);
    instanced.name = "window";
    group.add(instanced);

    // Drawn on demand, a frame that held something back asks for the next one, and the last
    // one asks for none: the picture then rests with everything in it.
    const frames = [];
    const asked = [];
    for (let i = 0; i < 6; i++) {
      const before = requests.asked;
      frames.push(renderer.frame(scene));
      asked.push(requests.asked > before);
    }
    assert.deepEqual(asked, [true, true, true, false, false, false]);
    assert.deepEqual(frames[0], ["slab", "wall"]);
    // Every frame adds exactly one variant to what the earlier ones drew.
    for (let i = 1; i < 4; i++) {
      const added = frames[i].filter((n) => !frames[i - 1].includes(n));
      assert.equal(added.length, 1, `frame ${i} adds ${added}`);
      assert.ok(
        frames[i - 1].every((n) => frames[i].includes(n)),
        `frame ${i} keeps what was drawn`,
      );
    }
    assert.deepEqual(frames[4], ["glass", "roof", "slab", "wall", "window"]);
    assert.deepEqual(frames[5], frames[4]);
  });

  await t.test("objects held back are visible again outside the frame, and hidden ones stay hidden", () => {
    const { scene, renderer } = world();
    mesh("a", new THREE.MeshLambertMaterial(), scene);
    const b = mesh("b", new THREE.MeshBasicMaterial(), scene);
    const hidden = mesh("c", new THREE.MeshPhongMaterial(), scene);
    hidden.visible = false;
    assert.deepEqual(renderer.frame(scene), ["a"]);
    assert.equal(b.visible, true);
    assert.deepEqual(renderer.frame(scene), ["a", "b"]);
    assert.equal(hidden.visible, false);
    assert.deepEqual(renderer.frame(scene), ["a", "b"]);
  });

  await t.test("new materials, clipping planes or a restored context bring variants again", () => {
    const { scene, renderer } = world();
    const a = mesh("a", new THREE.MeshLambertMaterial(), scene);
    const b = mesh("b", new THREE.MeshBasicMaterial(), scene);
    renderer.frame(scene);
    assert.deepEqual(renderer.frame(scene), ["a", "b"]);
    const cases = [
      [
        "materials of two new variants",
        () => {
          a.material = new THREE.MeshLambertMaterial({ transparent: true });
          b.material = new THREE.MeshBasicMaterial({ side: THREE.DoubleSide });
        },
      ],
      ["a clipping plane", () => renderer.three.clippingPlanes.push(new THREE.Plane())],
      ["a restored context", () => renderer.restoreContext()],
    ];
    for (const [what, change] of cases) {
      change();
      assert.equal(renderer.frame(scene).length, 1, `${what}: one variant in the first frame`);
      assert.deepEqual(renderer.frame(scene), ["a", "b"], `${what}: both in the next`);
    }
  });
});
