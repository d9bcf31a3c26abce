// "Colorear por" on a real sample: the walls coloured by a property get one colour per distinct
// value, with the counts the engine finds in the file; everything else is ghosted; a view kept in
// the settings opens again.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ViewerPage } from "./lib/viewer-page.mjs";
import { outputDir } from "../support/paths.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const SAMPLES = process.env.TARVELA_SAMPLES ?? path.join(here, "../fixtures/samples");
const DUPLEX = path.join(SAMPLES, "Ifc2x3_Duplex_Architecture.ifc");
const TOOL = process.env.TARVELA_ELEMENT_SETS_BIN;

let viewer;
before(async () => {
  viewer = await ViewerPage.open({ viewport: { width: 1400, height: 900 } });
});
after(async () => {
  await viewer?.close();
});

// What the engine reads: per value of the set's property, how many elements of the class.
function engineCounts(category, setName, property) {
  const reference = JSON.parse(execFileSync(TOOL, [DUPLEX], { maxBuffer: 256 * 1024 * 1024 }).toString());
  const counts = {};
  let total = 0;
  for (const entry of Object.values(reference)) {
    if (entry.class !== category) continue;
    total += 1;
    const value = entry.sets.find((s) => s.name === setName)?.properties.find((p) => p.name === property)?.values[0];
    if (!value) continue;
    const text = value.kind === "boolean" ? (value.text === "true" ? "Sí" : "No") : value.text;
    counts[text] = (counts[text] ?? 0) + 1;
  }
  return { counts, total };
}

test(
  "colour by a property: one colour per value, the engine's counts, a view kept and opened again",
  {
    skip: (!existsSync(DUPLEX) && "no duplex sample") || (!TOOL && "no TARVELA_ELEMENT_SETS_BIN"),
  },
  async (t) => {
    const { page } = viewer;
    await viewer.choose(DUPLEX);
    assert.equal(await viewer.loadEnd("Ifc2x3_Duplex_Architecture.ifc"), "Ifc2x3_Duplex_Architecture.ifc cargado.");
    await page.waitForFunction(() => window.__lumbra.models().every((m) => m.elements !== null), null, {
      timeout: 120000,
    });
    await page.click("#colour-toggle");
    const panel = page.locator("#colour-by");
    await panel
      .locator('select[aria-label="Clase"] option[value="IFCWALLSTANDARDCASE"]')
      .waitFor({ state: "attached" });
    await panel.locator('select[aria-label="Clase"]').selectOption("IFCWALLSTANDARDCASE");
    await panel
      .locator('select[aria-label="Propiedad"] option[value="PSet_Revit_Constraints.Base Constraint"]')
      .waitFor({ state: "attached" });
    await panel.locator('select[aria-label="Propiedad"]').selectOption("PSet_Revit_Constraints.Base Constraint");
    await panel.locator("text=Aplicar").click();
    await page.waitForFunction(
      () => window.__lumbra.state().colourBy?.property === "PSet_Revit_Constraints.Base Constraint",
    );
    const { legend, without } = (await page.evaluate(() => window.__lumbra.state())).colourBy;

    const { counts, total } = engineCounts("IFCWALLSTANDARDCASE", "PSet_Revit_Constraints", "Base Constraint");
    assert.deepEqual(Object.fromEntries(legend.map((l) => [l.value, l.count])), counts, "counts per value");
    assert.equal(legend.length, 4, "the walls stand on four levels");
    assert.equal(new Set(legend.map((l) => l.colour)).size, legend.length, "one colour per value");
    const elements = (await page.evaluate(() => window.__lumbra.models()))[0].elements;
    const coloured = legend.reduce((n, l) => n + l.count, 0);
    assert.equal(coloured + without, elements, "every other element is ghosted");
    assert.ok(coloured <= total);
    const shown = await panel
      .locator(".colour-legend li[data-value]")
      .evaluateAll((items) => items.map((li) => [li.dataset.value, li.querySelector(".colour-count").textContent]));
    assert.deepEqual(
      shown,
      legend.map((l) => [l.value, String(l.count)]),
      "the legend lists values and counts",
    );
    await page.screenshot({ path: path.join(outputDir(), "colour-by.png") });
    t.diagnostic(`legend: ${JSON.stringify(legend)}`);

    await panel.locator('input[aria-label="Nombre de la vista"]').fill("Muros por nivel");
    await panel.locator("text=Guardar vista").click();
    await panel.locator("text=Quitar colores").click();
    await page.waitForFunction(() => window.__lumbra.state().colourBy === null);
    await panel.locator('select[aria-label="Vistas guardadas"]').selectOption({ label: "Muros por nivel" });
    await page.waitForFunction(
      () => window.__lumbra.state().colourBy?.property === "PSet_Revit_Constraints.Base Constraint",
    );
    assert.deepEqual((await page.evaluate(() => window.__lumbra.state())).colourBy.legend, legend);
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem("lumbra.colour-views"))), [
      { name: "Muros por nivel", category: "IFCWALLSTANDARDCASE", property: "PSet_Revit_Constraints.Base Constraint" },
    ]);
    assert.deepEqual(viewer.pageErrors, []);
  },
);
