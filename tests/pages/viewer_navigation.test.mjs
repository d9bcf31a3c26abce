// The viewer's navigation in Chromium with no network: the "Estructura" panel on a sample (its
// storeys and class counts against the file), keyboard use of the tree, selection both ways,
// what hiding, isolating and showing all leave pickable, the models list, the camera commands,
// and readable properties (units, rounding, type sets, materials, storey, copy).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ViewerPage, PROMPT } from "./lib/viewer-page.mjs";
import { readEntities, storeyClassCounts, classCount } from "./lib/step-counts.mjs";
import { SAMPLES, outputDir } from "../support/paths.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const HOUSE = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");
const WALL = path.join(here, "fixtures", "wall.ifc");
const TYPED_MM = path.join(here, "fixtures", "typed-wall-mm.ifc");
const SHOTS = outputDir();

let viewer;
let page;
before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  viewer = await ViewerPage.open({ viewport: { width: 1400, height: 820 } });
  page = viewer.page;
  await viewer.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: viewer.server.url });
});
after(async () => {
  await viewer?.close();
});

const shot = async (t, name) => {
  const file = path.join(SHOTS, `viewer-${name}.png`);
  await page.screenshot({ path: file });
  t.diagnostic(`screenshot: ${file}`);
};

// The tree's rows as drawn: label, count, level, expanded state, selection, visibility.
const rows = () =>
  page.evaluate(() =>
    [...document.querySelectorAll('#structure-panel [role="treeitem"]')].map((r) => ({
      id: r.dataset.id,
      label: r.querySelector(".structure-label").textContent,
      count: r.querySelector(".structure-count") ? Number(r.querySelector(".structure-count").textContent) : null,
      level: Number(r.getAttribute("aria-level")),
      expanded: r.getAttribute("aria-expanded"),
      selected: r.getAttribute("aria-selected") === "true",
      visibility: r.dataset.visibility,
    })),
  );
const row = (label) =>
  page
    .locator('#structure-panel [role="treeitem"]', { has: page.locator(".structure-label", { hasText: label }) })
    .first();
const exactRow = (label) =>
  page
    .locator('#structure-panel [role="treeitem"]')
    .filter({ has: page.locator(`.structure-label:text-is(${JSON.stringify(label)})`) })
    .first();
const byId = (id) => page.locator(`#structure-panel [role="treeitem"][data-id=${JSON.stringify(id)}]`);
// The row labelled `label` inside the subtree of the (first) row labelled `parent`.
async function rowBelow(parent, label) {
  const all = await rows();
  const at = all.findIndex((r) => r.label === parent);
  for (let i = at + 1; at >= 0 && i < all.length && all[i].level > all[at].level; i++) {
    if (all[i].label === label) return byId(all[i].id);
  }
  throw new Error(`no row ${label} below ${parent}`);
}
const focusedLabel = () =>
  page.evaluate(() => document.activeElement?.querySelector?.(".structure-label")?.textContent ?? null);

// Waits until the panel has been rewritten after `action`, and returns it.
async function panelAfter(action) {
  const writes = await viewer.panelWrites();
  await action();
  await page.waitForFunction((w) => window.__panelWrites > w, writes, { timeout: 60000 });
  // The details (units, type sets) are written in the same turn as the panel itself.
  return viewer.panel();
}
const clickCentre = async () => panelAfter(async () => viewer.press(await viewer.centre()));
// Clicks a camera command; the view is busy from the click until the camera has come to rest,
// which on a machine of two cores drawing in software takes many seconds.
async function cameraCommand(selector) {
  await page.click(selector);
  await page.waitForSelector("#viewer-container:not([aria-busy])", { timeout: 60000 });
}

const house = existsSync(HOUSE) ? false : `no ${HOUSE}`;

test("the model tree of Ifc4_SampleHouse", { skip: house }, async (t) => {
  const entities = readEntities(HOUSE);
  const storeys = storeyClassCounts(entities);

  await t.test("the panel is closed until the toolbar opens it", async () => {
    assert.equal(await page.isVisible("#structure-panel"), false);
    assert.equal(await page.getAttribute("#structure-toggle", "aria-expanded"), "false");
    assert.equal((await page.locator("#properties-panel").boundingBox()).width, 320);
    await viewer.choose(HOUSE);
    assert.equal(await viewer.loadEnd("Ifc4_SampleHouse.ifc"), "Ifc4_SampleHouse.ifc cargado.");
    await page.click("#structure-toggle");
    assert.equal(await page.isVisible("#structure-panel"), true);
    assert.equal(await page.getAttribute("#structure-toggle", "aria-expanded"), "true");
    assert.equal(await page.getAttribute("#structure-panel .structure-tree", "role"), "tree");
    await page.waitForSelector('#structure-panel [role="treeitem"]');
  });

  await t.test("storeys by the names the file holds, with the file's element counts per class", async () => {
    await page.waitForFunction(
      (names) => {
        const labels = [...document.querySelectorAll("#structure-panel .structure-label")].map((l) => l.textContent);
        return names.every((n) => labels.includes(n));
      },
      [...storeys.keys()],
    );
    for (const [name, classes] of storeys) {
      const storey = exactRow(name);
      assert.equal(await storey.getAttribute("aria-expanded"), "false", `${name} starts closed`);
      await storey.locator(".structure-twisty").click();
      assert.equal(await storey.getAttribute("aria-expanded"), "true");
      const all = await rows();
      const at = all.findIndex((r) => r.label === name);
      const groups = [];
      for (let i = at + 1; i < all.length && all[i].level > all[at].level; i++) {
        if (all[i].level === all[at].level + 1) groups.push([all[i].label, all[i].count]);
      }
      assert.deepEqual(new Map(groups), classes, `classes under ${name}`);
      await storey.locator(".structure-twisty").click();
    }
    await shot(t, "tree-spatial");
  });

  await t.test("the classes view counts every element of a class, parts included", async () => {
    await page.click("#structure-panel .structure-tabs >> text=Clases");
    const classes = await rows();
    assert.ok(classes.length > 5);
    for (const c of classes) {
      assert.equal(c.count, classCount(entities, c.label), `${c.label}`);
      assert.equal(c.expanded, "false");
    }
    assert.ok(!classes.some((c) => c.label === "IFCBUILDINGSTOREY"), "the levels are not classes");
    await shot(t, "tree-classes");
    await page.click("#structure-panel .structure-tabs >> text=Espacial");
  });

  await t.test("keyboard: arrows move and open, Enter selects as a click does", async () => {
    const first = page.locator('#structure-panel [role="treeitem"]').first();
    await first.focus();
    assert.equal(await focusedLabel(), "Ifc4_SampleHouse.ifc");
    for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowDown");
    assert.equal(await focusedLabel(), "Ground Floor");
    assert.equal(await exactRow("Ground Floor").getAttribute("tabindex"), "0", "roving focus");
    await page.keyboard.press("ArrowRight");
    assert.equal(await exactRow("Ground Floor").getAttribute("aria-expanded"), "true");
    await page.keyboard.press("ArrowRight");
    const group = await focusedLabel();
    assert.ok(storeys.get("Ground Floor").has(group), `right enters the storey's first class, saw ${group}`);
    await page.keyboard.press("Enter");
    assert.equal(await row(group).getAttribute("aria-expanded"), "true", "Enter opens a class group");
    await page.keyboard.press("ArrowDown");
    const element = await focusedLabel();
    const panel = await panelAfter(() => page.keyboard.press("Enter"));
    assert.equal(panel.title, element, "the element's name heads the panel");
    assert.equal(panel.category, group);
    assert.equal(await row(element).getAttribute("aria-selected"), "true");
    await page.keyboard.press("ArrowLeft");
    assert.equal(await focusedLabel(), group, "left goes to the parent");
    await page.keyboard.press("ArrowLeft");
    assert.equal(await row(group).getAttribute("aria-expanded"), "false", "then closes it");
    await page.keyboard.press("End");
    await page.keyboard.press("Home");
    assert.equal(await focusedLabel(), "Ifc4_SampleHouse.ifc");
  });

  let picked;
  await t.test("a pick in 3D is revealed in the tree, and selecting that row fills the panel alike", async () => {
    picked = await clickCentre();
    assert.match(picked.category, /^IFC/);
    const selected = (await rows()).filter((r) => r.selected);
    assert.deepEqual(
      selected.map((r) => r.label),
      [picked.title],
    );
    await shot(t, "tree-reveal");
    const box = await viewer.area();
    assert.deepEqual(await panelAfter(() => viewer.press({ x: box.x + 10, y: box.y + 10 })), {
      title: null,
      category: null,
      guid: null,
      sections: [],
      notices: [PROMPT],
    });
    assert.deepEqual(await panelAfter(() => row(picked.title).locator(".structure-label").click()), picked);
  });

  await t.test("hidden elements are not picked; show all brings them back", async () => {
    await row(picked.title).locator(".structure-eye").click();
    await page.waitForFunction(
      (l) =>
        [...document.querySelectorAll('#structure-panel [role="treeitem"]')].some(
          (r) => r.textContent.includes(l) && r.dataset.visibility === "hidden",
        ),
      picked.title,
    );
    const behind = await clickCentre();
    assert.notEqual(behind.title, picked.title, "a click there picks what is behind");
    await page.click("#structure-panel >> text=Mostrar todo");
    await page.waitForFunction(() =>
      [...document.querySelectorAll('#structure-panel [role="treeitem"]')].every(
        (r) => r.dataset.visibility === "visible",
      ),
    );
    assert.equal((await clickCentre()).title, picked.title);
  });

  await t.test("isolate keeps only the selection pickable", async () => {
    assert.equal(await page.isDisabled("#structure-panel >> text=Aislar"), false);
    await page.click("#structure-panel >> text=Aislar");
    await page.waitForFunction(
      () => document.querySelector('#structure-panel [role="treeitem"]').dataset.visibility === "mixed",
    );
    await shot(t, "isolated");
    assert.equal((await clickCentre()).title, picked.title, "the isolated element is still picked");
    // Isolating another element leaves nothing pickable at the centre but it.
    const other = (await rows()).find((r) => r.label !== picked.title && r.count === null && r.level > 5);
    await panelAfter(() => row(other.label).locator(".structure-label").click());
    await page.click("#structure-panel >> text=Aislar");
    await page
      .waitForFunction(
        (l) =>
          [...document.querySelectorAll('#structure-panel [role="treeitem"]')].some(
            (r) => r.textContent.includes(l) && r.dataset.visibility === "visible",
          ),
        picked.title,
      )
      .catch(() => {});
    await page.waitForFunction(
      (l) =>
        [...document.querySelectorAll('#structure-panel [role="treeitem"]')].some(
          (r) => r.querySelector(".structure-label").textContent === l && r.dataset.visibility === "hidden",
        ),
      picked.title,
    );
    const after = await clickCentre();
    assert.ok(
      after.title === null || after.title === other.label,
      `only ${other.label} can be picked, saw ${after.title}`,
    );
    await page.click("#structure-panel >> text=Mostrar todo");
    assert.equal((await clickCentre()).title, picked.title);
  });

  await t.test("camera: standard views, fit, orthographic, and picking still works", async () => {
    await cameraCommand("button[data-view=planta]");
    await cameraCommand("#camera-projection");
    assert.equal(await page.getAttribute("#camera-projection", "aria-pressed"), "true");
    await cameraCommand("#camera-fit");
    await shot(t, "plan-orthographic");
    assert.match((await clickCentre()).category ?? "", /^IFC/, "an orthographic plan still picks");
    await cameraCommand("#camera-projection");
    assert.equal(await page.getAttribute("#camera-projection", "aria-pressed"), "false");
    await cameraCommand("button[data-view=isometrica]");
  });
});

test("readable properties", async (t) => {
  const pickRow = async (label) => {
    await exactRow(label).scrollIntoViewIfNeeded();
    return panelAfter(() => exactRow(label).locator(".structure-label").click());
  };
  const unitRows = () =>
    page.evaluate(() =>
      [...document.querySelectorAll("#properties-panel .panel-section")].map((s) => ({
        title: s.querySelector("h4").firstChild.textContent.trim(),
        inherited: s.querySelector(".panel-inherited")?.textContent ?? null,
        rows: [...s.querySelectorAll(".panel-row")].map((r) => [
          r.querySelector(".panel-row-name").textContent,
          r.querySelector(".panel-row-value").textContent,
          r.querySelector(".panel-row-unit")?.textContent ?? null,
        ]),
      })),
    );

  await t.test("a millimetre model: lengths in mm, areas in m², type sets, layers, storey", async () => {
    if (!(await page.isVisible("#structure-panel"))) await page.click("#structure-toggle");
    await viewer.choose(TYPED_MM);
    assert.equal(await viewer.loadEnd("typed-wall-mm.ifc"), "typed-wall-mm.ifc cargado.");
    await exactRow("Planta primera").waitFor();
    await exactRow("Planta primera").locator(".structure-twisty").click();
    await (await rowBelow("Planta primera", "IFCWALL")).locator(".structure-twisty").click();
    const panel = await pickRow("Muro tipado");
    assert.equal(panel.title, "Muro tipado");
    const sections = await unitRows();
    const find = (title) => sections.find((s) => s.title === title);
    assert.deepEqual(find("Qto_WallBaseQuantities").rows, [
      ["Length", "5000", "mm"],
      ["NetSideArea", "15", "m²"],
      ["NetVolume", "3", "m³"],
    ]);
    // The eye reads the value rounded to what a millimetre is worth; hovering shows it whole.
    assert.deepEqual(find("Pset_WallCommon").rows, [
      ["FireRating", "EI 60", null],
      ["Altura libre", "2750", "mm"],
    ]);
    const value = page.locator(".panel-section .panel-row", { hasText: "Altura libre" }).locator(".panel-row-value");
    assert.equal(await value.getAttribute("title"), "2750.123456789 mm");
    // The type's sets follow, marked, without what the element sets itself.
    const inherited = sections.filter((s) => s.inherited);
    assert.deepEqual(
      inherited.map((s) => [s.title, s.inherited, s.rows]),
      [
        ["Pset_WallCommon", "heredado del tipo", [["AcousticRating", "R 45", null]]],
        ["Pset_Fabricante", "heredado del tipo", [["Fabricante", "Cerámicas Sur", null]]],
      ],
    );
    assert.deepEqual(find("Materiales").rows, [
      ["Ladrillo", "115", "mm"],
      ["Aislante", "85", "mm"],
    ]);
    assert.deepEqual(find("Ubicación").rows, [["Contenido en", "Planta primera", null]]);
    await shot(t, "panel-readable");

    await page.locator(".panel-section .panel-row", { hasText: "Altura libre" }).locator(".panel-copy").click();
    await page.waitForFunction(() => document.querySelector(".panel-copy[data-copied]"));
    assert.equal(
      await page.evaluate(() => navigator.clipboard.readText()),
      "2750.123456789",
      "the copy is the full value",
    );
  });

  await t.test("a metre model: lengths in m", async () => {
    await viewer.choose(WALL);
    assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
    await exactRow("Planta baja").waitFor();
    await exactRow("Planta baja").locator(".structure-twisty").click();
    await (await rowBelow("Planta baja", "IFCWALL")).locator(".structure-twisty").click();
    await pickRow("Muro de prueba");
    const qto = (await unitRows()).find((s) => s.title === "Qto_WallBaseQuantities");
    assert.deepEqual(qto.rows, [
      ["Length", "5", "m"],
      ["NetVolume", "3", "m³"],
    ]);
  });

  await t.test("models are listed; a hidden model is not picked, a removed one leaves the tree", async () => {
    const names = await page.$$eval(".structure-model-name", (n) => n.map((e) => e.textContent));
    assert.deepEqual(names.slice(-2), ["typed-wall-mm.ifc", "wall.ifc"]);
    const model = (name) =>
      page.locator(".structure-model").filter({ has: page.locator(`.structure-model-name:text-is("${name}")`) });
    // The other models are hidden whole, so that only the last one, framed at the centre, is left.
    for (const name of names.slice(0, -1)) {
      await model(name).locator("text=Ocultar").click();
      await model(name).locator("text=Mostrar").waitFor();
    }
    await cameraCommand("#camera-fit");
    assert.equal((await clickCentre()).title, "Muro de prueba");
    await model("wall.ifc").locator("text=Ocultar").click();
    await model("wall.ifc").locator("text=Mostrar").waitFor();
    assert.equal((await clickCentre()).title, null, "a hidden model is not picked");
    await model("wall.ifc").locator("text=Mostrar").click();
    await model("wall.ifc").locator("text=Ocultar").waitFor();
    assert.equal((await clickCentre()).title, "Muro de prueba");
    await shot(t, "models-list");
    await model("wall.ifc").locator("text=Quitar").click();
    await page.waitForFunction(
      () => ![...document.querySelectorAll(".structure-model-name")].some((n) => n.textContent === "wall.ifc"),
    );
    assert.deepEqual((await viewer.panel()).notices, [PROMPT], "the removed model's element leaves the panel");
    assert.equal(await exactRow("Planta baja").count(), 0);
    assert.equal((await clickCentre()).title, null, "nothing is left where it was");
  });

  assert.deepEqual(viewer.unexpectedRequests(), []);
  assert.deepEqual(viewer.pageErrors, []);
});
