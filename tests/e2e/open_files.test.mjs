// Files handed to the application from the desktop: named on its command line (as the file
// manager's "Open with" does through the menu entry) or dropped on the 3D area. They load through
// the viewer's own path, in order; a file that cannot be read ends in the viewer's error text and
// the application goes on.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { closeSync, existsSync, openSync, readFileSync, writeSync } from "node:fs";
import path from "node:path";
import { LOAD_SETTLED, RunningApp } from "./lib/app.mjs";
import { SAMPLES } from "../support/paths.mjs";
import { tempFolder, removeTempFolder } from "../support/temp.mjs";

const HOUSE = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");
const WALL = path.join(SAMPLES, "Ifc4_WallElementedCase.ifc");
const skip = [HOUSE, WALL].every(existsSync) ? false : `no samples in ${SAMPLES}`;
const DROP = process.env.TARVELA_XDND_DROP;

const STATUS = "return document.getElementById('status').textContent";
// The models the viewer holds, as the "Estructura" panel names them, in the order they came.
const MODELS = `return [...document.querySelectorAll('#structure-panel [role="treeitem"][aria-level="1"] .structure-label')]
  .map((label) => label.textContent)`;

let scratch;
before(() => {
  scratch = tempFolder("open");
});
after(() => removeTempFolder(scratch));

async function withApp(args, body) {
  const app = await RunningApp.start({ args });
  try {
    await app.enterViewer();
    await body(app);
  } finally {
    await app.stop();
  }
}

// Resolves with the models' names once there are `count`; a timeout names the status it saw.
const waitForModels = (session, count) =>
  session
    .waitFor(`const names = (() => { ${MODELS} })(); return names.length >= ${count} && names`, {
      timeout: 240000,
      interval: 250,
    })
    .catch(async (error) => {
      throw new Error(`${error.message}\nstatus: ${await session.execute(STATUS)}`, { cause: error });
    });

test("a model named on the command line is loaded at start, and a dropped one joins it", { skip }, () =>
  withApp([HOUSE], async (app) => {
    const { session } = app;
    assert.equal(
      await session.waitFor(LOAD_SETTLED, { timeout: 240000, interval: 250 }),
      "Ifc4_SampleHouse.ifc cargado.",
    );
    assert.deepEqual(await waitForModels(session, 1), ["Ifc4_SampleHouse.ifc"]);

    // A real drop from another program: the sample offered as a file address over the X11
    // drag-and-drop protocol, let go over the middle of the 3D area.
    const [window] = app.windowsTitled("Tarvela Desktop");
    const origin = app.windowGeometry(window);
    const point = await session.execute(
      `const frame = window.frameElement.getBoundingClientRect();
       const area = document.getElementById("viewer-container").getBoundingClientRect();
       return { x: Math.round(frame.left + area.left + area.width / 2), y: Math.round(frame.top + area.top + area.height / 2) };`,
    );
    execFileSync(DROP, [window, String(origin.X + point.x), String(origin.Y + point.y), WALL], { timeout: 60000 });
    assert.deepEqual(await waitForModels(session, 2), ["Ifc4_SampleHouse.ifc", "Ifc4_WallElementedCase.ifc"]);
    // A model joins the world before its load has ended.
    assert.equal(
      await session.waitFor(LOAD_SETTLED, { timeout: 60000, interval: 250 }),
      "Ifc4_WallElementedCase.ifc cargado.",
    );
  }),
);

// The larger house is named first: loaded at once, the small wall would be done before it.
test("several files load in the order they were named", { skip }, () =>
  withApp([HOUSE, WALL], async ({ session }) => {
    assert.deepEqual(await waitForModels(session, 2), ["Ifc4_SampleHouse.ifc", "Ifc4_WallElementedCase.ifc"]);
    // A model joins the world before its load has ended.
    assert.equal(
      await session.waitFor(LOAD_SETTLED, { timeout: 60000, interval: 250 }),
      "Ifc4_WallElementedCase.ifc cargado.",
    );
  }),
);

test("a named file that does not exist ends in an error and the application goes on", { skip }, () =>
  withApp([path.join(scratch, "no-existe.ifc")], async (app) => {
    const { session } = app;
    assert.equal(
      await session.waitFor(LOAD_SETTLED, { timeout: 60000, interval: 250 }),
      "Error al procesar no-existe.ifc: el archivo no existe",
    );
    process.kill(app.pid, 0);
    // Still a working viewer: a file chosen now loads.
    assert.equal(await app.loadInViewer(WALL), "Ifc4_WallElementedCase.ifc cargado.");
    assert.deepEqual(await waitForModels(session, 1), ["Ifc4_WallElementedCase.ifc"]);
  }),
);

// 100 MB of a real model: the wall sample with a comment that long in its data section.
function writeLargeModel(file) {
  const text = readFileSync(WALL, "latin1");
  const at = text.indexOf("DATA;") + "DATA;".length;
  const fd = openSync(file, "w");
  try {
    writeSync(fd, text.slice(0, at) + "\n/* ");
    const block = Buffer.alloc(1 << 20, "relleno ");
    for (let i = 0; i < 100; i++) writeSync(fd, block);
    writeSync(fd, " */\n" + text.slice(at));
  } finally {
    closeSync(fd);
  }
}

test("a 100 MB file named on the command line reaches the viewer whole", { skip }, async () => {
  const large = path.join(scratch, "grande.ifc");
  writeLargeModel(large);
  const expected = createHash("sha256").update(readFileSync(large)).digest("hex");
  await withApp([large], async (app) => {
    assert.equal(await app.session.waitFor(LOAD_SETTLED, { timeout: 240000, interval: 500 }), "grande.ifc cargado.");
    // The model cache is keyed by the SHA-256 of the bytes the page got: its entry bears the
    // file's own digest only when every byte arrived as it is.
    const kept = path.join(app.dir, "cache", "com.tarvela.desktop", "models", `${expected}.blob`);
    assert.ok(existsSync(kept), `the page's bytes hash to the file's digest (${kept})`);
  });
});
