// A comparison of two versions in the built viewer, in Chromium with no network: the message opens
// the new version and the old one from their bytes, colours the added and changed elements, shows
// of the old version only what it alone has, names a picked changed element's changes at the top
// of the panel, and the legend's button brings the normal view back.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { ViewerPage } from "./lib/viewer-page.mjs";
import { outputDir, sample } from "../support/paths.mjs";

const HOUSE = "Ifc4_SampleHouse.ifc";
const present = existsSync(sample(HOUSE));
const FIXTURE_URL = "/__fixtures__/";
// The new version: one interior door has another GlobalId (so its old id is gone and its new one
// is added) and the desk has another name.
const DOOR_BEFORE = "3cUkl32yn9qRSPvBJVyWaG";
const DOOR_AFTER = "1cUkl32yn9qRSPvBJVyWaG";
const DESK = "3cUkl32yn9qRSPvBJVyZVU";
const WALL = "3cUkl32yn9qRSPvBJVyWw5";
const DESK_CHANGE = "Name: Furniture_Desk:1525x762mm:287689 → Escritorio";

function versions() {
  const old = readFileSync(sample(HOUSE), "latin1");
  const next = old
    .replace(`IFCDOOR('${DOOR_BEFORE}'`, `IFCDOOR('${DOOR_AFTER}'`)
    .replace("'Furniture_Desk:1525x762mm:287689'", "'Escritorio'");
  return { "casa-v1.ifc": Buffer.from(old, "latin1"), "casa-v2.ifc": Buffer.from(next, "latin1") };
}

let viewer;
before(async () => {
  if (!present) return;
  const files = versions();
  viewer = await ViewerPage.open({
    beforeLoad: (context) =>
      context.route(`**${FIXTURE_URL}*`, (route) =>
        route.fulfill({
          status: 200,
          body: files[path.basename(new URL(route.request().url()).pathname)],
          contentType: "application/octet-stream",
        }),
      ),
  });
});
after(async () => {
  await viewer?.close();
});

// Posts a comparison message as the Shell page would.
function post(message) {
  return viewer.page.evaluate(
    async ({ url, message }) => {
      const [oldBytes, newBytes] = await Promise.all(
        ["casa-v1.ifc", "casa-v2.ifc"].map(async (name) => (await fetch(url + name)).arrayBuffer()),
      );
      const full = { type: "comparison", version: 1, oldName: "casa-v1.ifc", newName: "casa-v2.ifc", ...message };
      window.postMessage({ ...full, oldBytes, newBytes }, location.origin, [oldBytes, newBytes]);
    },
    { url: FIXTURE_URL, message },
  );
}

async function legendIn(states) {
  await viewer.page.waitForFunction(
    (s) => s.includes(document.getElementById("comparison-legend")?.dataset.state),
    states,
    { timeout: 180000 },
  );
  return viewer.page.evaluate(() => {
    const legend = document.getElementById("comparison-legend");
    const { state, added, shape, data, removed, missing } = legend.dataset;
    return {
      state,
      hidden: legend.hidden,
      rows: [...legend.querySelectorAll("li")].map((li) => li.textContent.trim()),
      note: legend.querySelector(".findings-note").textContent,
      counts: { added, shape, data, removed, missing },
    };
  });
}

test("a comparison colours the new version and shows what the old one alone has", { skip: !present }, async (t) => {
  await t.test("both versions open, each kind of change in its colour, counts read back from the kit", async () => {
    await post({
      title: "casa-v1.ifc → casa-v2.ifc",
      added: [DOOR_AFTER],
      removed: [DOOR_BEFORE],
      shape: [WALL],
      data: [DESK],
      changes: [[DESK, DESK_CHANGE]],
    });
    const legend = await legendIn(["shown", "error"]);
    assert.deepEqual(legend.counts, { added: "1", shape: "1", data: "1", removed: "1", missing: "0" });
    assert.deepEqual(legend.rows, [
      "Añadidos: 1",
      "Forma cambiada: 1",
      "Datos cambiados: 1",
      "Eliminados (de la versión anterior): 1",
      "Sin cambios (atenuado)",
    ]);
    const opened = (await viewer.statusLog()).filter((s) => s.startsWith("Procesando"));
    assert.equal(opened.length, 2, `both versions were opened: ${opened}`);
    await viewer.page.screenshot({
      clip: await viewer.area(),
      path: path.join(outputDir(), "viewer-comparison.png"),
    });
  });

  await t.test("the panel of a picked changed element starts with its changes", async () => {
    if (!(await viewer.page.isVisible("#structure-panel"))) await viewer.page.click("#structure-toggle");
    await viewer.page.click("#structure-panel .structure-tabs >> text=Clases");
    const furniture = viewer.page
      .locator('#structure-panel [role="treeitem"]')
      .filter({ has: viewer.page.locator('.structure-label:text-is("IFCFURNITURE")') })
      .first();
    await furniture.locator(".structure-label").click();
    await furniture.press("ArrowRight");
    const desk = viewer.page
      .locator('#structure-panel [role="treeitem"]')
      .filter({ has: viewer.page.locator('.structure-label:text-is("Escritorio")') })
      .first();
    await desk.locator(".structure-label").click();
    await viewer.page.waitForSelector("#properties-panel .comparison-changes", { timeout: 30000 });
    const lines = await viewer.page.$$eval("#properties-panel .comparison-changes p", (ps) =>
      ps.map((p) => p.textContent),
    );
    assert.deepEqual(lines, [DESK_CHANGE]);
  });

  await t.test("the legend's button brings the normal view back", async () => {
    await viewer.page.getByRole("button", { name: "Volver a la vista normal" }).click();
    const legend = await legendIn(["cleared"]);
    assert.equal(legend.hidden, true);
  });

  assert.deepEqual(viewer.unexpectedRequests(), []);
  assert.deepEqual(viewer.pageErrors, []);
});
