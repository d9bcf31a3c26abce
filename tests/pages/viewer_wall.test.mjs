// The built viewer in Chromium with no network, on the hand-written wall: loading, the panel's
// contents, clicks against drags, and a second file of the same name.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ViewerPage, PROMPT } from "./lib/viewer-page.mjs";
import { tempFolder, removeTempFolder } from "../support/temp.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const WALL = path.join(here, "fixtures", "wall.ifc");

// What the panel shows for the fixture's wall, exactly as the file holds it.
const WALL_PANEL = {
  title: "Muro de prueba",
  category: "IFCWALL",
  guid: "GlobalId: 2XQ$n5SLP5MBLyL442paFx",
  sections: [
    {
      title: "Atributos",
      rows: [
        ["Name", "Muro de prueba"],
        ["Description", "Muro exterior de fachada"],
        ["ObjectType", "Cerámico"],
        ["Tag", "M-01"],
        ["PredefinedType", "SOLIDWALL"],
      ],
    },
    {
      title: "Pset_WallCommon",
      rows: [
        ["IsExternal", "Sí"],
        ["FireRating", "EI 60"],
        ["ThermalTransmittance", "0,35"],
      ],
    },
    {
      title: "Qto_WallBaseQuantities",
      rows: [
        ["Length", "5"],
        ["NetVolume", "3"],
      ],
    },
    { title: "Ubicación", rows: [["Contenido en", "Planta baja"]] },
  ],
  notices: [],
};
const PROMPT_PANEL = { title: null, category: null, guid: null, sections: [], notices: [PROMPT] };

const isHighlightBlue = ([r, g, b]) => b > 150 && b > r + 100 && b > g + 60;

let viewer;
let spare;
before(async () => {
  viewer = await ViewerPage.open();
  spare = tempFolder("pages-files");
});
after(async () => {
  await viewer?.close();
  if (spare) removeTempFolder(spare);
});

// Presses and releases, waits until the panel has been rewritten, and returns it.
async function pickAt(at, dx = 0, dy = 0) {
  const writes = await viewer.panelWrites();
  await viewer.press(at, dx, dy);
  await viewer.page.waitForFunction((w) => window.__panelWrites > w, writes, { timeout: 60000 });
  return { panel: await viewer.panel() };
}

// The colour at a point once `wanted` holds for it, or the last one seen after `timeout`: the
// panel is written before the next frame is drawn.
async function colourAt(at, wanted, timeout = 10000) {
  const end = Date.now() + timeout;
  let colour = await viewer.pixel(at);
  while (!wanted(colour) && Date.now() < end) colour = await viewer.pixel(at);
  return colour;
}

// Presses and releases, waits until the viewer has dealt with the release and every pick it
// started, then checks that the panel was not touched. `asks` says whether the release is a click
// (which asks for a pick that must find nothing) or a drag (which asks for none).
async function assertNoPick(at, dx, dy, { asks }) {
  const before = await viewer.pickProgress();
  const writes = await viewer.panelWrites();
  await viewer.press(at, dx, dy);
  await viewer.picksDone(before.releases + 1);
  const after = await viewer.pickProgress();
  assert.equal(after.asked - before.asked, asks ? 1 : 0, `picks asked for by a release ${dx},${dy} px from the press`);
  assert.equal(await viewer.panelWrites(), writes, `a release ${dx},${dy} px from the press must not pick`);
}

test("the viewer loads and picks offline", async (t) => {
  const centre = await viewer.centre();
  const box = await viewer.area();
  const emptySpot = { x: box.x + 15, y: box.y + 15 };

  await t.test("layout at start", async () => {
    assert.equal(await viewer.status(), "");
    assert.deepEqual(await viewer.panel(), PROMPT_PANEL);
    assert.equal(await viewer.page.isVisible("#file-input"), false);
    // The ".ifc" filter, and beside it the zipped models exchange platforms hand out.
    assert.equal(await viewer.page.getAttribute("#file-input", "accept"), ".ifc,.ifczip");
    const panelBox = await viewer.page.locator("#properties-panel").boundingBox();
    assert.equal(panelBox.width, 320);
    assert.equal(await viewer.page.title(), "Lumbra · Tarvela");
  });

  await t.test("a click before any model changes nothing", async () => {
    await assertNoPick(centre, 0, 0, { asks: true });
  });

  await t.test("loading shows the processing text, then the loaded text", async () => {
    await viewer.choose(WALL);
    assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
    assert.deepEqual(await viewer.statusLog(), ["Procesando wall.ifc...", "wall.ifc cargado."]);
  });

  await t.test("a click on the wall highlights it and lists its data", async () => {
    const { panel } = await pickAt(centre);
    assert.deepEqual(panel, WALL_PANEL);
    const colour = await colourAt(centre, isHighlightBlue);
    assert.ok(isHighlightBlue(colour), `the wall is drawn in the highlight colour, saw ${colour}`);
  });

  await t.test("a click on empty space brings back the prompt and drops the highlight", async () => {
    const { panel } = await pickAt(emptySpot);
    assert.deepEqual(panel, PROMPT_PANEL);
    const colour = await colourAt(centre, (c) => !isHighlightBlue(c));
    assert.ok(!isHighlightBlue(colour), `the wall is back in its own colours, saw ${colour}`);
  });

  await t.test("a drag does not pick; 4 px apart is still a click", async () => {
    await assertNoPick(centre, 3, 3, { asks: false });
    await assertNoPick(centre, 40, 0, { asks: false });
    assert.deepEqual(await viewer.panel(), PROMPT_PANEL);
    const { panel } = await pickAt(centre, 4, 0);
    assert.equal(panel.title, "Muro de prueba");
  });

  await t.test("of two overlapping picks the later one decides panel and highlight", async () => {
    let { releases } = await viewer.pickProgress();
    await viewer.press(centre);
    await viewer.press(emptySpot);
    await viewer.picksDone((releases += 2));
    assert.deepEqual(await viewer.panel(), PROMPT_PANEL);
    // The panel is written before the frame that shows the highlight gone.
    assert.ok(!isHighlightBlue(await colourAt(centre, (c) => !isHighlightBlue(c))), "no highlight is left behind");

    await viewer.press(emptySpot);
    await viewer.press(centre);
    await viewer.picksDone(releases + 2);
    assert.deepEqual(await viewer.panel(), WALL_PANEL);
    assert.ok(isHighlightBlue(await colourAt(centre, isHighlightBlue)), "the later pick's element is highlighted");
  });

  await t.test("a second file of the same name loads beside the first, and each is picked", async () => {
    // Same name and place, another wall name: a pick that lands in the wrong model shows.
    const again = path.join(spare, "wall.ifc");
    writeFileSync(again, readFileSync(WALL, "utf8").replace("'Muro de prueba'", "'Muro vecino'"));
    await viewer.choose(again);
    assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
    assert.deepEqual(await viewer.statusLog(), [
      "Procesando wall.ifc...",
      "wall.ifc cargado.",
      "Procesando wall.ifc...",
      "wall.ifc cargado.",
    ]);
    // Nothing selected, so that the next write to the panel is the next pick's.
    assert.deepEqual((await pickAt(emptySpot)).panel, PROMPT_PANEL);
    const { page } = viewer;
    await page.click("#structure-toggle");
    const rows = page.locator("#structure-panel .structure-model");
    await page.waitForFunction(() => document.querySelectorAll("#structure-panel .structure-model").length >= 2);
    assert.deepEqual(await rows.locator(".structure-model-name").allTextContents(), ["wall.ifc", "wall.ifc"]);
    const toggle = async (row, from, to) => {
      await rows.nth(row).locator(`button:text-is("${from}")`).click();
      await rows.nth(row).locator(`button:text-is("${to}")`).waitFor();
    };
    // With one model hidden the click can only reach the other: each is picked on its own.
    await toggle(0, "Ocultar", "Mostrar");
    assert.equal((await pickAt(await viewer.centre())).panel.title, "Muro vecino");
    await toggle(0, "Mostrar", "Ocultar");
    await toggle(1, "Ocultar", "Mostrar");
    assert.deepEqual((await pickAt(await viewer.centre())).panel, WALL_PANEL);
    await toggle(1, "Mostrar", "Ocultar");
    await page.click("#structure-toggle");
  });

  await t.test("nothing outside the loopback server was needed", () => {
    assert.deepEqual(viewer.unexpectedRequests(), []);
    assert.deepEqual(viewer.pageErrors, []);
  });
});
