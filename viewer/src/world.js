// The 3D world inside the viewer's 3D area, drawn on demand (frames.js). The order matters: the
// camera builds its controls on the renderer's canvas when it joins the world, and the grid needs
// the camera.
import * as OBC from "@thatopen/components";
import { paceNewVariants } from "./variant-pacing.js";
import { Frames } from "./frames.js";

// Gives { world, frames }: `frames.request()` is how anything asks for the 3D area to be drawn.
export function createWorld(container) {
  const components = new OBC.Components();
  const world = components.get(OBC.Worlds).create();
  world.scene = new OBC.SimpleScene(components);
  world.renderer = new OBC.SimpleRenderer(components, container);
  world.camera = new OBC.OrthoPerspectiveCamera(components);
  world.scene.setup();
  // Transparent, so that the page background shows wherever no model is drawn.
  world.scene.three.background = null;
  components.init();
  components.get(OBC.Grids).create(world);
  const frames = new Frames({ components, world, container });
  paceNewVariants(world.renderer, world.scene.three, frames);
  // Drawn once now: the first frame builds the grid's shader (a tenth of a second and more in a
  // software driver), and in a fresh profile the first animation frame may come only once a
  // load has begun.
  frames.drawNow();
  return { world, frames };
}
