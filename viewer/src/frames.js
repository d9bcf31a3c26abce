// Drawing on demand. The 3D area is drawn only when what it shows can have changed, so that a
// still picture costs nothing: under software rendering each frame takes several cores.
//
// How to use it: whatever changes what the 3D area shows calls `frames.request()` (as often as
// it likes; every request made before the next animation frame is served by that one frame).
// Nothing calls the renderer itself. Already asked for by this module, so callers need not:
//  - camera moves, the user's and the page's, and the controls' smoothing until it settles;
//  - a change of projection and a new size of the 3D area;
//  - objects added to the scene or taken out of it (a model, a measurement, a plane's helper);
//  - the renderer's clipping planes being added or taken away;
//  - geometry, colours, highlights and visibility the models manager delivers from its workers
//    (see watchModels).
// Left to the caller: changes made on objects already in the scene (a whole model's `visible`,
// a material's settings, a clipping plane moved or flipped in place).
//
// A request made during a frame asks for the following one: that is how a camera glide or any
// other animation goes on drawing until it ends. `next()` resolves once a frame asked for after
// the call has run. The 3D area publishes, for tests and benchmarks, the frames drawn so far
// (data-frames) and whether the picture may still change (data-drawing is "true" while a frame is
// to come or the models manager has work under way); data-draw="continuous" on it draws every
// animation frame, as the reference a picture drawn on demand must equal.
import * as FRAGS from "@thatopen/fragments";

// The renderer's mode in which it draws only when told to (the kit's MANUAL).
const MANUAL = 0;
// The time step of a frame that starts from rest: one frame at the usual rate, as the controls
// would have had if they had been updated all along.
const RESTING_DELTA = 1 / 60;

export class Frames {
  // `components` is the kit's container, `world` its world, `container` the 3D area. While
  // another page lies over the viewer (setCovered), frames still move the camera on, so that
  // glides end when they would, but draw nothing.
  constructor({ components, world, container, win = window }) {
    this.components = components;
    this.world = world;
    this.container = container;
    this.win = win;
    this.drawn = 0;
    this.scheduled = null;
    this.inFrame = false;
    this.again = false;
    this.last = null;
    this.covered = false;
    this.owed = false;
    this.waiting = [];
    // What the models manager has still to do that may change the picture.
    this.modelsPending = { updates: 0, later: false };
    // The models managers' queues of tile requests, worked through in frames.
    this.tiles = [];
    // Resolves once the forced updates asked for so far have reached the models' views (picking
    // waits for it: a raycast runs against the view, cuts included, that the workers last got).
    this.viewsSettled = async () => {};
    // The kit's own loop updates and draws every animation frame: it stops here, and the kit's
    // components are updated by the frames this module runs instead.
    components.enabled = false;
    world.renderer.mode = MANUAL;
    this.watchCamera();
    this.watchScene();
    new MutationObserver(() => this.request()).observe(container, { attributeFilter: ["data-draw"] });
    this.publish();
    this.request();
  }

  // Asks for a frame. Safe to call at any time and any number of times.
  request() {
    if (this.inFrame) {
      this.again = true;
      return;
    }
    if (this.scheduled !== null) return;
    this.scheduled = this.win.requestAnimationFrame((now) => this.frame(now));
    this.publish();
  }

  // Runs a frame at once, in place of the one asked for, if any.
  drawNow() {
    if (this.scheduled !== null) {
      this.win.cancelAnimationFrame(this.scheduled);
      this.scheduled = null;
    }
    this.frame(this.win.performance.now());
  }

  // Resolves once a frame asked for by this call has run.
  next() {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.request();
    });
  }

  // With another page in front, frames draw nothing; once it goes, the picture is drawn again.
  setCovered(covered) {
    if (covered === this.covered) return;
    this.covered = covered;
    if (!covered && this.owed) this.request();
  }

  get continuous() {
    return this.container.dataset.draw === "continuous";
  }

  frame(now) {
    this.scheduled = null;
    const resumed = this.last === null;
    const delta = resumed ? RESTING_DELTA : (now - this.last) / 1000;
    const waiting = this.waiting;
    this.waiting = [];
    this.inFrame = true;
    this.again = false;
    try {
      // Tiles the workers have sent go into the scene first, as many as the manager's time
      // budget for one frame allows; the rest wait for the next frame.
      for (const meshes of this.tiles) {
        if (meshes.requests.arePending) meshes.update();
        if (meshes.requests.arePending) this.again = true;
      }
      const { renderer } = this.world;
      renderer.needsUpdate = !this.covered;
      // What the kit's loop does each frame: every updateable component (the worlds, and with
      // them the camera's controls and the renderer) moves on by the time step.
      for (const [, component] of this.components.list) {
        if (component.enabled && component.isUpdateable()) component.update(delta);
      }
      if (this.covered) this.owed = true;
      else {
        this.owed = false;
        this.drawn += 1;
      }
    } finally {
      this.inFrame = false;
    }
    if (this.again || this.continuous) {
      this.last = now;
      this.request();
    } else {
      this.last = null;
    }
    this.publish();
    for (const resolve of waiting) resolve();
  }

  publish() {
    const { dataset } = this.container;
    dataset.frames = String(this.drawn);
    const { updates, later } = this.modelsPending;
    dataset.drawing = String(this.scheduled !== null || updates > 0 || later);
  }

  watchCamera() {
    const { camera, renderer } = this.world;
    const controls = camera.controls;
    const request = () => this.request();
    // Input, a glide starting, and every step of the smoothing: the controls ask for the next
    // frame as long as they move.
    for (const type of ["controlstart", "control", "controlend", "transitionstart", "wake", "update"]) {
      controls.addEventListener(type, request);
    }
    // A move without a glide (setLookAt, rotateTo, ... with no transition) raises no event until
    // the controls' next update: the controls mark it on themselves, and that mark asks here.
    let needsUpdate = controls._needsUpdate;
    if (typeof needsUpdate === "boolean") {
      Object.defineProperty(controls, "_needsUpdate", {
        configurable: true,
        get: () => needsUpdate,
        set: (value) => {
          needsUpdate = value;
          if (value) this.request();
        },
      });
    }
    camera.projection?.onChanged.add(request);
    renderer.onResize.add(request);
    renderer.onClippingPlanesUpdated.add(request);
    renderer.three.domElement.addEventListener("webglcontextrestored", request);
  }

  // Objects added to the scene or taken out of it (a model, a measurement, a plane's helper).
  watchScene() {
    const scene = this.world.scene.three;
    const request = () => this.request();
    scene.addEventListener("childadded", request);
    scene.addEventListener("childremoved", request);
  }

  // The models manager turns what its workers send (new geometry, changed colours, highlights
  // or visibility) into changes of the scene's meshes, one tile request at a time; each one
  // other than the marker that ends a batch asks for a frame. And the models' views follow the
  // camera: once it rests, the workers are told where it looks, and send what comes into view.
  watchModels(manager) {
    const meshes = manager.models;
    const { FINISH } = FRAGS.TileRequestClass;
    let handled = null;
    const process = meshes.processTileRequest.bind(meshes);
    meshes.processTileRequest = (tileRequest) => {
      process(tileRequest);
      handled = tileRequest.tileRequestClass;
      if (handled !== FINISH) this.request();
    };
    // What the workers send waits in the manager's queue until someone works through it (a
    // batch that ends with its marker is worked through at once): the next frame does.
    this.tiles.push(meshes);
    const add = meshes.requests.add.bind(meshes.requests);
    meshes.requests.add = (requests) => {
      add(requests);
      if (meshes.requests.arePending) this.request();
    };
    // After a change the manager refreshes the views once more a moment later, for what the
    // change brought into view. A batch that held nothing but its end marker changed nothing:
    // refreshing after it only repeated the refresh ten times a second for the page's life. But
    // a forced update waits for an end marker stamped after every request sent before it (a
    // raycast's too), which only a later refresh brings: while one waits, the refreshes go on.
    const forced = new Set();
    const refreshLater = meshes._onUpdate;
    meshes._onUpdate = () => {
      if (handled === FINISH && forced.size === 0) return;
      this.modelsPending.later = true;
      this.publish();
      refreshLater();
    };
    // The manager ignores an update that comes within its rate of the one before, and a forced
    // one then resolves at once, as if the views had been refreshed: a cut flipped right after a
    // pick was still in force for the next pick. A forced update turned away now waits until the
    // rate allows it; those that come meanwhile share it.
    let began = -Infinity;
    let deferred = null;
    const update = manager.update.bind(manager);
    const run = async (force) => {
      this.modelsPending.updates += 1;
      this.publish();
      try {
        const now = this.win.performance.now();
        const wait = began + manager.settings.maxUpdateRate - now;
        if (wait > 0) {
          if (!force) return undefined;
          deferred ??= new Promise((resolve) => this.win.setTimeout(resolve, wait + 1)).then(() => {
            deferred = null;
            return run(true);
          });
          return await deferred;
        }
        began = now;
        return await update(force);
      } finally {
        this.modelsPending.updates -= 1;
        this.publish();
      }
    };
    manager.update = (force) => {
      // The manager's own later refresh is the one update that comes without force.
      if (!force) {
        this.modelsPending.later = false;
        return run(force);
      }
      const running = run(force);
      forced.add(running);
      const done = () => forced.delete(running);
      running.then(done, done);
      return running;
    };
    this.viewsSettled = () => Promise.allSettled([...forced]).then(() => undefined);
    const refreshView = () => manager.update(true).catch((error) => console.error(error));
    this.world.camera.controls.addEventListener("rest", refreshView);
  }
}
