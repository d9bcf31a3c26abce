// The built viewer in Chromium with no network, on inputs it cannot show and on files chosen
// while a load runs or while the viewer is still starting.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ViewerPage } from "./lib/viewer-page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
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
