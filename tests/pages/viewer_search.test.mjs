// The "Buscar" field and the properties panel on a hand-written model in feet (a wall with a
// described property set, a described quantity set, a type, a classification through a
// referenced source, a layered material; a room with a long name; a site with its position),
// in the built viewer in Chromium with no network.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { ViewerPage } from "./lib/viewer-page.mjs";
import { outputDir } from "../support/paths.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const FEET = path.join(here, "fixtures", "documented-wall-ft.ifc");
const WALL_GUID = "2XQ$n5SLP5MBLyL442paFA";

let viewer;
let page;
before(async () => {
  viewer = await ViewerPage.open({ viewport: { width: 1400, height: 900 } });
  page = viewer.page;
  await viewer.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: viewer.server.url });
  await viewer.choose(FEET);
  assert.equal(await viewer.loadEnd("documented-wall-ft.ifc"), "documented-wall-ft.ifc cargado.");
  await page.waitForFunction(() => window.__lumbra?.models().every((m) => m.elements !== null), null, {
    timeout: 60000,
  });
});
after(async () => {
  await viewer?.close();
});

// Types a query and waits until the field shows the answer to it.
async function search(query) {
  await page.fill("#viewer-search", query);
  await page.waitForFunction((q) => window.__lumbra.state().search?.query === q, query, { timeout: 10000 });
  return page.evaluate(() => ({
    ...window.__lumbra.state().search,
    summary: document.querySelector(".search-summary").textContent,
    results: [...document.querySelectorAll(".search-list button")].map((b) => [
      b.querySelector(".search-result-label").textContent,
      b.querySelector(".search-result-class").textContent,
    ]),
  }));
}

// Enter in the field, then the panel once it describes a new element.
async function enterAndRead() {
  const { asked } = await viewer.pickProgress();
  await page.press("#viewer-search", "Enter");
  await page.waitForFunction(
    (n) => {
      const { picksAsked, picksSettled } = document.getElementById("viewer-container").dataset;
      return Number(picksAsked) > n && picksAsked === picksSettled;
    },
    asked,
    { timeout: 60000 },
  );
  return page.evaluate(() => {
    const p = document.getElementById("properties-panel");
    return {
      title: p.querySelector(".panel-header h3").textContent,
      category: p.querySelector(".panel-category").textContent,
      guid: p.querySelector(".panel-guid")?.textContent ?? null,
      sections: [...p.querySelectorAll(".panel-section")].map((s) => [
        s.querySelector("h4").firstChild.textContent,
        s.querySelector(".panel-inherited")?.textContent ?? null,
        [...s.querySelectorAll(".panel-row")].map((r) => [
          r.querySelector(".panel-row-name").textContent,
          r.querySelector(".panel-row-value").textContent,
          r.querySelector(".panel-row-unit")?.textContent ?? null,
        ]),
      ]),
    };
  });
}

test("search finds by GlobalId, class and property conditions, with counts", async () => {
  const cases = [
    { query: WALL_GUID, total: 1, byClass: { IFCWALL: 1 } },
    { query: "ifcwall", total: 1, byClass: { IFCWALL: 1 } },
    { query: "IFCBUILDINGSTOREY", total: 2, byClass: { IFCBUILDINGSTOREY: 2 } },
    { query: "Pset_WallCommon.FireRating = EI60", total: 1, byClass: { IFCWALL: 1 } },
    // The type's value is inherited, the element's own overrides it.
    { query: "FireRating = EI30", total: 0, byClass: {} },
    { query: "LoadBearing = No", total: 1, byClass: { IFCWALL: 1 } },
    { query: "IsExternal", total: 1, byClass: { IFCWALL: 1 } },
    // Numbers as the panel writes them, decimal comma or point, in the file's units.
    { query: "Qto_WallBaseQuantities.Length > 38,3", total: 1, byClass: { IFCWALL: 1 } },
    { query: "Length >= 38.385", total: 1, byClass: { IFCWALL: 1 } },
    { query: "Length < 38.385", total: 0, byClass: {} },
    { query: "schlafzimmer", total: 1, byClass: { IFCSPACE: 1 } },
    { query: "Muro de fábrica 300", total: 1, byClass: { IFCWALL: 1 } },
    { query: "Planta alta", total: 1, byClass: { IFCBUILDINGSTOREY: 1 } },
    { query: "nada parecido", total: 0, byClass: {} },
  ];
  for (const c of cases) {
    const answer = await search(c.query);
    assert.equal(answer.total, c.total, `${c.query}: count`);
    assert.deepEqual(answer.byClass, c.byClass, `${c.query}: per class`);
    assert.equal(answer.results.length, c.total, `${c.query}: listed`);
  }
  assert.equal((await search("schlafzimmer")).results[0][0], "4 Schlafzimmer");
  assert.equal((await search("nada parecido")).summary, "Sin resultados.");
});

test("Enter selects the first result: highlight, tree and the complete panel", async (t) => {
  await search(WALL_GUID);
  const panel = await enterAndRead();
  assert.equal(panel.title, "Muro en pies");
  assert.equal(panel.category, "IFCWALL");
  assert.equal(panel.guid, `GlobalId: ${WALL_GUID}`);
  assert.deepEqual(panel.sections, [
    [
      "Atributos",
      null,
      [
        ["Name", "Muro en pies", null],
        ["Description", "Muro exterior", null],
        ["Tag", "M-02", null],
        ["PredefinedType", "SOLIDWALL", null],
      ],
    ],
    [
      "Pset_WallCommon",
      null,
      [
        ["IsExternal", "Sí", null],
        ["FireRating", "EI60", null],
        ["Status", "NEW", null],
        ["Acabado", "15", "mm"],
        ["Capas", "Ladrillo; Aislante; Yeso", null],
        ["Temperatura", "-10 – 40", null],
      ],
    ],
    [
      "Qto_WallBaseQuantities",
      null,
      [
        ["Length", "38,385", "ft"],
        ["NetSideArea", "237,03", "ft²"],
        ["NetVolume", "233,08", "ft³"],
        ["GrossWeight", "12500", null],
        ["Width", "0,984", "ft"],
      ],
    ],
    [
      "Pset_WallCommon",
      "heredado del tipo",
      [
        ["LoadBearing", "No", null],
        ["ThermalTransmittance", "0,35", null],
      ],
    ],
    ["Pset_ManufacturerTypeInformation", "heredado del tipo", [["Fabricante", "Ladrillos del Norte", null]]],
    ["Clasificación", null, [["Uniclass 2020", "EF_25_10 Muros exteriores", null]]],
    [
      "Materiales",
      null,
      [
        ["Ladrillo macizo", "0,656", "ft"],
        ["Lana mineral", "0,328", "ft"],
      ],
    ],
    [
      "Tipo",
      null,
      [
        ["Nombre", "Muro de fábrica 300", null],
        ["PredefinedType", "SOLIDWALL", null],
      ],
    ],
    ["Ubicación", null, [["Contenido en", "Planta baja", null]]],
  ]);
  // The tree shows the element selected, as a pick would.
  await page.waitForFunction(() => window.__lumbra.state().selection?.localId === 50);
  await page.locator("#properties-panel").screenshot({ path: path.join(outputDir(), "panel-wall-feet.png") });
  t.diagnostic("panel screenshot: panel-wall-feet.png");

  // The copy is the file's own value.
  await page.locator(".panel-row", { hasText: "NetSideArea" }).locator(".panel-copy").click();
  await page.waitForFunction(() => document.querySelector(".panel-copy[data-copied]"));
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "237.03");
});

test("a site's position, a room's long name, and the panel read from its top", async () => {
  await page.evaluate(() => {
    document.getElementById("properties-panel").scrollTop = 10000;
  });
  await search("Parcela");
  const site = await enterAndRead();
  assert.equal(await page.evaluate(() => document.getElementById("properties-panel").scrollTop), 0);
  assert.deepEqual(site.sections[0][2], [
    ["Name", "Parcela", null],
    ["CompositionType", "ELEMENT", null],
    ["RefLatitude", "49° 6′ 1,566″", null],
    ["RefLongitude", "8° 24′ 32,12″", null],
    ["RefElevation", "110", "ft"],
  ]);
  await search("Schlafzimmer");
  const room = await enterAndRead();
  assert.equal(room.title, "4 Schlafzimmer");
  assert.deepEqual(room.sections.at(-1), [
    "Ubicación",
    null,
    [
      ["Parte de", "Planta baja", null],
      ["En", "Edificio", null],
      ["En", "Parcela", null],
      ["En", "Proyecto en pies", null],
    ],
  ]);
});

test("the tree lists storeys by elevation and groups elements by type", async () => {
  if (!(await page.isVisible("#structure-panel"))) await page.click("#structure-toggle");
  const labels = () => page.$$eval("#structure-panel .structure-label", (n) => n.map((e) => e.textContent));
  await page.waitForFunction(() =>
    [...document.querySelectorAll("#structure-panel .structure-label")].some((e) => e.textContent === "Planta alta"),
  );
  const spatial = await labels();
  assert.ok(spatial.indexOf("Planta baja") < spatial.indexOf("Planta alta"), `lowest storey first: ${spatial}`);
  await page.click("#structure-panel .structure-tabs >> text=Tipos");
  await page.waitForFunction(() =>
    [...document.querySelectorAll("#structure-panel .structure-label")].some(
      (e) => e.textContent === "Muro de fábrica 300",
    ),
  );
  const row = page.locator('#structure-panel [role="treeitem"]', { hasText: "Muro de fábrica 300" });
  assert.equal(await row.locator(".structure-count").textContent(), "1");
  assert.equal(await row.locator(".structure-label").getAttribute("title"), "Muro de fábrica 300");
  await row.locator(".structure-twisty").click();
  assert.ok((await labels()).includes("Muro en pies"), "the type's element is listed under it");
  await page.click("#structure-panel .structure-tabs >> text=Espacial");
});

test("search results act on the view: select all, hide, isolate", async () => {
  const answer = await search("planta");
  const { asked } = await viewer.pickProgress();
  await page.click("#search-results >> text=Seleccionar todo");
  await page.waitForFunction((n) => window.__lumbra.state().selectedAll === n, answer.total);
  await page.waitForFunction((n) => {
    const { picksAsked, picksSettled } = document.getElementById("viewer-container").dataset;
    return Number(picksAsked) > n && picksAsked === picksSettled;
  }, asked);
  assert.equal(
    await page.textContent("#properties-panel .panel-header h3"),
    answer.results[0][0],
    "the first is described",
  );
  if (!(await page.isVisible("#structure-panel"))) await page.click("#structure-toggle");
  const wallRow = page.locator('#structure-panel [role="treeitem"]', { hasText: "Muro en pies" });
  await search("ifcwall");
  await page.click("#search-results >> text=Ocultar");
  await page.waitForFunction(() => window.__lumbra.state().search && true);
  await wallRow.first().waitFor();
  await page.waitForFunction(
    () =>
      [...document.querySelectorAll('#structure-panel [role="treeitem"]')].find((r) =>
        r.textContent.includes("Muro en pies"),
      )?.dataset.visibility === "hidden",
  );
  await page.click("#structure-panel >> text=Mostrar todo");
  await search("schlafzimmer");
  await page.click("#search-results >> text=Aislar");
  await page.waitForFunction(
    () =>
      [...document.querySelectorAll('#structure-panel [role="treeitem"]')].find((r) =>
        r.textContent.includes("Muro en pies"),
      )?.dataset.visibility === "hidden",
  );
  await page.click("#structure-panel >> text=Mostrar todo");
});

test("the table of the results: columns, sorting, filter, CSV and XLSX equal to what it shows", async () => {
  await search("planta");
  await page.click("#table-toggle");
  const table = page.locator("#element-table");
  await table.locator("tr[data-row]").first().waitFor();
  const shown = () =>
    page.evaluate(() => {
      const grid = document.querySelector("#element-table table");
      return {
        header: [...grid.querySelectorAll("th")].map((th) => th.firstChild.textContent),
        rows: [...grid.querySelectorAll("tr[data-row]")].map((tr) =>
          [...tr.querySelectorAll("td")].map((td) => td.textContent),
        ),
      };
    });
  await table.locator("select").selectOption("Qto_WallBaseQuantities.Length");
  await table.locator("text=Añadir columna").click();
  await page.waitForFunction(() => [...document.querySelectorAll("#element-table th")].length === 6);
  await table.locator('th:has-text("Nombre")').click();
  const sorted = await shown();
  assert.deepEqual(sorted.header, ["GlobalId", "Nombre", "Clase", "Tipo", "Planta", "Qto_WallBaseQuantities.Length"]);
  assert.deepEqual(
    sorted.rows.map((r) => [r[1], r[2], r[5]]),
    [
      ["4 Schlafzimmer", "IFCSPACE", ""],
      ["Muro en pies", "IFCWALL", "38,385 ft"],
      ["Planta alta", "IFCBUILDINGSTOREY", ""],
      ["Planta baja", "IFCBUILDINGSTOREY", ""],
    ],
  );
  await table.locator('input[type="search"]').fill("muro");
  await page.waitForFunction(() => document.querySelectorAll("#element-table tr[data-row]").length === 1);
  await table.locator('input[type="search"]').fill("");
  await page.waitForFunction(() => document.querySelectorAll("#element-table tr[data-row]").length === 4);
  // A row selects its element; the selection marks its row.
  await table.locator("tr[data-row]", { hasText: "Muro en pies" }).click();
  await page.waitForFunction(() =>
    document.querySelector('#element-table tr[aria-selected="true"]')?.textContent.includes("Muro en pies"),
  );
  await page.waitForFunction(
    () => document.querySelector("#properties-panel .panel-header h3")?.textContent === "Muro en pies",
  );
  await page.screenshot({ path: path.join(outputDir(), "element-table.png") });

  const expected = await shown();
  const [csvDownload] = await Promise.all([page.waitForEvent("download"), table.locator("text=CSV").click()]);
  assert.equal(csvDownload.suggestedFilename(), "elementos.csv");
  const csv = readFileSync(await csvDownload.path(), "utf8");
  assert.ok(csv.startsWith("\uFEFF"), "UTF-8 with its mark, as spreadsheets want it");
  const parsed = csv
    .slice(1)
    .trimEnd()
    .split("\r\n")
    .map((line) => line.split(";"));
  assert.deepEqual(parsed, [expected.header, ...expected.rows]);

  const [xlsxDownload] = await Promise.all([page.waitForEvent("download"), table.locator("text=XLSX").click()]);
  assert.equal(xlsxDownload.suggestedFilename(), "elementos.xlsx");
  const ExcelJS = createRequire(path.join(here, "../../viewer/package.json"))("exceljs");
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.readFile(await xlsxDownload.path());
  const sheet = workbook.getWorksheet("Elementos");
  const cells = [];
  sheet.eachRow({ includeEmpty: true }, (row) => {
    cells.push(expected.header.map((_, i) => String(row.getCell(i + 1).value ?? "")));
  });
  assert.deepEqual(cells, [expected.header, ...expected.rows]);
  await page.click("#table-toggle");
});

test("/ and Ctrl+F bring the search field into focus", async () => {
  for (const key of ["/", "Control+f"]) {
    await page
      .locator("#viewer-container canvas")
      .focus()
      .catch(() => {});
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => document.activeElement?.id), "viewer-search", key);
  }
  assert.deepEqual(viewer.pageErrors, []);
  assert.deepEqual(viewer.unexpectedRequests(), []);
});
