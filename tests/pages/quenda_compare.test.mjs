// The local Quenda's comparison of two versions in Chromium, served by the real engine on
// loopback: a sample and an edited copy of it, the summary, the table's filters and a file that is
// no model.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { launchChromium } from "./lib/chromium.mjs";
import { startEngine } from "./lib/engine.mjs";
import { outputDir, sample } from "../support/paths.mjs";
import { tempFolder } from "../support/temp.mjs";

const OLD = sample("Ifc4_WallElementedCase.ifc");
const RENAMED_WALL = "2ucZRLBGP4uxZW$9i1VAZ8";
const DELETED_TRACK = "0a_4mEHnHCmQlwrbwchCWn";
const SHOTS = outputDir();

let engine;
let context;
let page;
let folder;
let edited;
before(async () => {
  engine = await startEngine();
  folder = tempFolder("quenda-compare");
  const text = await readFile(OLD, "latin1");
  const next = text
    .replace("'Wall #1'", "'Muro <b>1</b>'")
    .replace("#128= IFCMEMBER('0a_4mEHnHCmQlwrbwchCWn',$,'Track',$,$,$,$,$,.PLATE.);", "");
  assert.notEqual(next, text);
  edited = path.join(folder, "muro-v2.ifc");
  await writeFile(edited, next, "latin1");
  context = await launchChromium(path.join(folder, "profile"), { viewport: { width: 1400, height: 1000 } });
  page = await context.newPage();
  page.setDefaultTimeout(30000);
});
after(async () => {
  await context?.close();
  await engine?.stop();
});

async function compare(before, after) {
  await page.goto(`${engine.url}/quenda/`);
  await page.setInputFiles("#diff-old", before);
  await page.setInputFiles("#diff-new", after);
  await page.click("#diff-button");
  await page.waitForFunction(() => !document.getElementById("diff-button").disabled);
}

const tableRows = () =>
  page.$$eval("#diff-elements tbody tr", (rows) =>
    rows.map((row) => ({ change: row.dataset.change, id: row.dataset.globalId, text: row.textContent })),
  );

test("two versions give their summary and a table of the changed elements with old and new values", async () => {
  await compare(OLD, edited);
  assert.equal(await page.textContent("#diff-status"), "Comparación terminada: 0 añadidos, 1 eliminados, 1 cambiados.");
  const figures = await page.$$eval(["#diff-added", "#diff-removed", "#diff-changed"].join(","), (nodes) =>
    nodes.map((n) => n.textContent),
  );
  assert.deepEqual(figures, ["0", "1", "1"]);
  const rows = await tableRows();
  assert.deepEqual(
    rows.map((r) => [r.change, r.id]),
    [
      ["removed", DELETED_TRACK],
      ["changed", RENAMED_WALL],
    ],
  );
  // The name reaches the page as text: no element is made from it.
  assert.match(rows[1].text, /Name: Wall #1 → Muro <b>1<\/b>/);
  assert.equal(await page.$("#diff-elements b"), null);
  await page.locator("#diff-result").screenshot({ path: path.join(SHOTS, "quenda-compare.png") });

  await page.selectOption("#diff-filter-kind", "attributes");
  assert.deepEqual(
    (await tableRows()).map((r) => r.id),
    [RENAMED_WALL],
  );
  await page.selectOption("#diff-filter-kind", "all");
  await page.fill("#diff-filter-text", "track");
  assert.deepEqual(
    (await tableRows()).map((r) => r.id),
    [DELETED_TRACK],
  );
});

test("a file that is no model is named in a Spanish error", async () => {
  const broken = path.join(folder, "roto.ifc");
  await writeFile(broken, "esto no es un modelo");
  await compare(OLD, broken);
  assert.match(
    await page.textContent("#diff-status"),
    /No se pudo leer el modelo «roto\.ifc»: el archivo IFC está dañado/,
  );
  assert.equal(await page.getAttribute("#diff-status", "class"), "status is-error");
  assert.equal(await page.isVisible("#diff-result"), false);
});
