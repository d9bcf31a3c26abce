// The built viewer in Chromium with no network, on inputs it cannot show (damaged, foreign or too
// large for the converter) and on files chosen while a load runs or while the viewer is still
// starting.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ViewerPage } from "./lib/viewer-page.mjs";
import { makeLargeIfc } from "../../bench/viewer/make-large-ifc.mjs";
import { LARGEST_CONVERTIBLE_BYTES, OUT_OF_MEMORY_TEXT, TOO_LARGE_TEXT } from "../../viewer/src/conversion-limits.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const SAMPLES = process.env.TARVELA_SAMPLES ?? path.join(here, "..", "fixtures", "samples");
const wallText = readFileSync(path.join(here, "fixtures", "wall.ifc"), "latin1");

// The fixture's wall renamed: markup that must stay text, and a word too long for the panel.
const HOSTILE_NAME = `<img src=x onerror="window.__injected=1">Muro_${"x".repeat(120)}`;
const hostileWall = Buffer.from(wallText.replace("'Muro de prueba'", `'${HOSTILE_NAME}'`), "latin1");

const file = (name, buffer, mimeType = "application/octet-stream") => ({ name, mimeType, buffer });
const BAD_FILES = [
  // Cut off inside its header, before the schema is named, as an interrupted copy would leave it.
  ["damaged IFC", file("cortado.ifc", Buffer.from(wallText.slice(0, wallText.indexOf("FILE_SCHEMA"))))],
  ["unknown schema", file("esquema.ifc", Buffer.from(wallText.replace("'IFC4'", "'IFC9X9'")))],
  ["not an IFC file", file("foto.ifc", Buffer.from("89504e470d0a1a0a0000000d49484452", "hex"))],
  ["empty file", file("vacio.ifc", Buffer.alloc(0))],
];

let viewer;
before(async () => {
  viewer = await ViewerPage.open();
});
after(async () => {
  await viewer?.close();
});

test("files the viewer cannot read end in an error text and leave the page usable", async (t) => {
  for (const [what, bad] of BAD_FILES) {
    await t.test(what, async () => {
      await viewer.choose(bad);
      const end = await viewer.loadEnd(bad.name);
      assert.match(end, new RegExp(`^Error al procesar ${bad.name.replace(".", "\\.")}: .+`));
      const log = await viewer.statusLog();
      assert.deepEqual(log.slice(-2), [`Procesando ${bad.name}...`, end]);
      t.diagnostic(end);
    });
  }
});

test("a file chosen during a load waits for it, and names stay plain text", async () => {
  const logStart = (await viewer.statusLog()).length;
  await viewer.choose(file("hostil.ifc", hostileWall));
  await viewer.page.waitForFunction(() => document.getElementById("status").textContent === "Procesando hostil.ifc...");
  await viewer.choose(BAD_FILES[0][1]);
  await viewer.loadEnd("cortado.ifc");
  const log = (await viewer.statusLog()).slice(logStart);
  assert.equal(log.length, 4, log.join(" | "));
  assert.deepEqual(log.slice(0, 3), ["Procesando hostil.ifc...", "hostil.ifc cargado.", "Procesando cortado.ifc..."]);
  assert.match(log[3], /^Error al procesar cortado\.ifc: /);

  const writes = await viewer.panelWrites();
  await viewer.press(await viewer.centre());
  await viewer.page.waitForFunction((w) => window.__panelWrites > w, writes, { timeout: 60000 });
  const panel = await viewer.panel();
  assert.equal(panel.title, HOSTILE_NAME);
  assert.equal(panel.category, "IFCWALL");
  assert.deepEqual(panel.sections[0].rows[0], ["Name", HOSTILE_NAME]);
  assert.equal(await viewer.page.locator("#properties-panel img").count(), 0);
  assert.equal(await viewer.page.evaluate(() => window.__injected), undefined);
  // The long name wraps inside the panel instead of widening it.
  const panelBox = await viewer.page.locator("#properties-panel").boundingBox();
  const titleBox = await viewer.page.locator(".panel-header h3").boundingBox();
  assert.equal(panelBox.width, 320);
  assert.ok(titleBox.x + titleBox.width <= panelBox.x + panelBox.width, "the heading stays inside the panel");
  assert.deepEqual(viewer.unexpectedRequests(), []);
});

test("a narrow window shrinks the 3D area, never the panel, and the page does not scroll", async () => {
  await viewer.page.setViewportSize({ width: 480, height: 360 });
  await viewer.page.waitForFunction(() => document.getElementById("viewer-container").clientWidth === 480 - 320);
  const panelBox = await viewer.page.locator("#properties-panel").boundingBox();
  assert.equal(panelBox.width, 320);
  const page = await viewer.page.evaluate(() => {
    const root = document.scrollingElement;
    const panel = document.getElementById("properties-panel");
    return {
      scrolls: root.scrollHeight > root.clientHeight,
      panelScrolls: panel.scrollHeight > panel.clientHeight,
      overflowY: getComputedStyle(panel).overflowY,
    };
  });
  // The hostile wall's panel is taller than this window: only the panel scrolls.
  assert.deepEqual(page, { scrolls: false, panelScrolls: true, overflowY: "auto" });
});

test(
  "the page loads without waiting for the 3D kits, and a file chosen before they arrive is loaded",
  { timeout: 300000 },
  async () => {
    // The viewer's kits are held back until a file has been chosen in the page.
    let release;
    const released = new Promise((resolve) => (release = resolve));
    let held;
    const kitsRequested = new Promise((resolve) => (held = resolve));
    const starting = await ViewerPage.open({
      waitFor3d: false,
      beforeLoad: (context) =>
        context.route(/\/viewer-app-[^/]*\.js$/, async (route) => {
          held();
          await released;
          await route.continue();
        }),
    });
    try {
      // Opening returned at the load event, with the kits still held.
      await kitsRequested;
      assert.equal(await starting.page.locator("#viewer-container canvas").count(), 0);
      await starting.choose(file("wall.ifc", Buffer.from(wallText, "latin1")));
      release();
      assert.equal(await starting.loadEnd("wall.ifc"), "wall.ifc cargado.");
      assert.deepEqual(starting.pageErrors, []);
    } finally {
      release();
      await starting.close();
    }
  },
);

test("in a frame of a page of its own origin, the kits wait for that page's load", async () => {
  // The page around the viewer, as the Shell page holds it, with an image whose answer is held.
  const OUTER = '<!doctype html><iframe id="viewer-frame" src="index.html"></iframe><img src="held.png">';
  let releaseImage;
  const imageReleased = new Promise((resolve) => (releaseImage = resolve));
  let kitsAsked;
  const kitsRequested = new Promise((resolve) => (kitsAsked = resolve));
  const viewerPage = await ViewerPage.open({
    page: "outer.html",
    waitUntil: "commit",
    waitFor3d: false,
    beforeLoad: async (context) => {
      await context.route(/\/outer\.html$/, (route) => route.fulfill({ contentType: "text/html", body: OUTER }));
      await context.route(/\/held\.png$/, async (route) => {
        await imageReleased;
        await route.fulfill({ status: 404, body: "" });
      });
      await context.route(/\/viewer-app-[^/]*\.js$/, (route) => {
        kitsAsked();
        return route.continue();
      });
    },
  });
  const kits = "document.documentElement.dataset.kits ?? null";
  try {
    const frame = await (await viewerPage.page.waitForSelector("#viewer-frame")).contentFrame();
    await frame.waitForFunction(() => document.readyState === "complete");
    // A task after the frame's own load, which is when the kits used to start.
    const early = await frame.evaluate(`new Promise((resolve) => setTimeout(() => resolve(${kits}), 0))`);
    assert.equal(early, null, "the kits were asked for before the page around the viewer had loaded");
    assert.equal(await viewerPage.page.evaluate(() => document.readyState), "interactive");
    releaseImage();
    await kitsRequested;
    assert.equal(await frame.evaluate(kits), "requested");
    // The 3D view starts (the frame is too small for the canvas to show).
    await frame.waitForSelector("#viewer-container canvas", { state: "attached" });
  } finally {
    releaseImage();
    await viewerPage.close();
  }
});

test("models too large for the converter end in a Spanish message, and the next file loads", async (t) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tarvela-large-"));
  t.after(() => rmSync(folder, { recursive: true, force: true }));

  await t.test("a file beyond what the converter can hold is refused before it is read", async () => {
    // Sparse: a file of that size costs no disk, and its bytes are never read.
    const huge = path.join(folder, "enorme.ifc");
    writeFileSync(huge, wallText, "latin1");
    truncateSync(huge, LARGEST_CONVERTIBLE_BYTES + 1);
    await viewer.choose(huge);
    assert.equal(
      await viewer.loadEnd("enorme.ifc"),
      `Error al procesar enorme.ifc: ${TOO_LARGE_TEXT(LARGEST_CONVERTIBLE_BYTES + 1)}`,
    );
    await viewer.choose(path.join(here, "fixtures", "wall.ifc"));
    assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
  });

  await t.test("a conversion that runs out of the converter's memory ends it, and a new one converts", async () => {
    // The web engine's ceiling on WebAssembly memory lowered from 4 GiB to 137.5 MiB, with which
    // the converter still takes the wall and models up to some 50 MB, but not 75 MB.
    const large = path.join(folder, "grande.ifc");
    const { text } = makeLargeIfc({ source: path.join(SAMPLES, "Ifc4_SampleHouse.ifc"), minMb: 75 });
    writeFileSync(large, text, "latin1");
    const small = await ViewerPage.open({ args: ["--js-flags=--wasm-max-mem-pages=2200"] });
    t.after(() => small.close());
    small.page.setDefaultTimeout(120000);
    await small.choose(large);
    assert.equal(await small.loadEnd("grande.ifc", 120000), `Error al procesar grande.ifc: ${OUT_OF_MEMORY_TEXT}`);
    await small.choose(path.join(here, "fixtures", "wall.ifc"));
    assert.equal(await small.loadEnd("wall.ifc"), "wall.ifc cargado.");
    const { releases } = await small.pickProgress();
    await small.press(await small.centre());
    await small.picksDone(releases + 1);
    const { title } = await small.panel();
    assert.equal(title, "Muro de prueba", "the model loaded after the failure is shown and picked");
  });
});
