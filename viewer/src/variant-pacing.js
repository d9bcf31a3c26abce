// A software GL driver builds a shader variant the first time something is drawn with it, which
// takes over 100 ms per variant, and a model's first frame brings several at once (plain and
// instanced meshes, one- and two-sided, opaque and see-through): drawn together they held the
// page for half a second. Each frame now lets through the objects of one variant not drawn
// before and holds back those of the others for the following frames, so every build falls in
// a frame of its own and the model comes in over a few frames instead.
const KEY = Symbol("variant key");

function materialKey(material) {
  return [
    material.type,
    material.side,
    material.transparent,
    material.depthTest,
    material.depthWrite,
    material.vertexColors,
    material.wireframe,
  ].join(",");
}

// What decides the variant: the kind of object, its attributes and its materials' settings.
// Kept on the object while its material stays the same one.
export function variantKey(object) {
  const cached = object[KEY];
  if (cached && cached.material === object.material) return cached.key;
  const materials = Array.isArray(object.material) ? object.material : [object.material];
  const key = [
    object.type,
    object.isInstancedMesh ? `instanced${object.instanceColor ? " with colours" : ""}` : "",
    object.isBatchedMesh ? "batched" : "",
    object.geometry?.attributes.color ? "vertex colours" : "",
    ...materials.filter(Boolean).map(materialKey),
  ].join("|");
  object[KEY] = { material: object.material, key };
  return key;
}

const drawable = (object) => object.isMesh || object.isLine || object.isPoints || object.isSprite;

// `renderer` is the world's renderer (its onBeforeUpdate and onAfterUpdate frame a frame), `scene`
// the three.js scene it draws, `frames` what asks for the frames that bring in what was held back.
export function paceNewVariants(renderer, scene, frames) {
  // The variants drawn so far, per renderer state: clipping planes are built into the shaders, so
  // a variant also depends on them. Keyed apart so that the walk over every drawable object each
  // frame builds no string of its own.
  const drawnByState = new Map();
  let held = [];
  let letThrough = null;
  let drawn = null;
  const stateKey = () => `${renderer.three.clippingPlanes.length}:${renderer.three.localClippingEnabled}`;

  renderer.onBeforeUpdate.add(() => {
    letThrough = null;
    const state = stateKey();
    if (!drawnByState.has(state)) drawnByState.set(state, new Set());
    drawn = drawnByState.get(state);
    const waiting = [];
    scene.traverseVisible((object) => {
      if (!drawable(object)) return;
      const key = variantKey(object);
      if (drawn.has(key)) return;
      letThrough ??= key;
      if (key !== letThrough) waiting.push(object);
    });
    for (const object of waiting) object.visible = false;
    held = waiting;
  });

  renderer.onAfterUpdate.add(() => {
    for (const object of held) object.visible = true;
    if (held.length > 0) frames.request();
    held = [];
    if (letThrough) drawn.add(letThrough);
  });

  // A restored context has lost every variant it had built.
  renderer.three.domElement.addEventListener("webglcontextrestored", () => drawnByState.clear());
}
