// The properties panel held against the engine's own reading of the same files: for elements of
// the samples and of hand-written models (sets with descriptions, quantities, a classification
// through a referenced source, conversion-based units), every property and quantity the engine
// finds is in the panel under its set with the same value, and the panel lists no other. Numbers
// are compared in SI: the panel's exact value in its shown unit against the engine's conversion.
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
const TOOL = process.env.TARVELA_ELEMENT_SETS_BIN;
const FILES = [
  path.join(here, "fixtures", "documented-wall-ft.ifc"),
  path.join(here, "fixtures", "typed-wall-mm.ifc"),
  path.join(SAMPLES, "Ifc4_SampleHouse.ifc"),
  path.join(SAMPLES, "Ifc2x3_Duplex_Architecture.ifc"),
].filter(existsSync);
// Elements per file: the first of each class, this many classes at most.
const PREFERRED = ["IFCWALL", "IFCDOOR", "IFCWINDOW", "IFCSLAB"];
const CLASSES_PER_FILE = 8;

// SI units per unit the panel shows.
const FACTORS = {
  m: 1,
  cm: 0.01,
  mm: 0.001,
  ft: 0.3048,
  in: 0.0254,
  "m²": 1,
  "cm²": 1e-4,
  "mm²": 1e-6,
  "ft²": 0.09290304,
  "m³": 1,
  "mm³": 1e-9,
  "ft³": 0.028316846592,
  "°": Math.PI / 180,
  rad: 1,
  s: 1,
  kg: 1,
  g: 0.001,
  W: 1,
  kW: 1000,
  Pa: 1,
  kPa: 1000,
  N: 1,
  kN: 1000,
  J: 1,
  K: 1,
  A: 1,
  V: 1,
  Hz: 1,
  lx: 1,
  lm: 1,
  cd: 1,
};

const SUPERSCRIPT_DIGITS = {
  "⁻": "-",
  "⁰": "0",
  "¹": "1",
  "²": "2",
  "³": "3",
  "⁴": "4",
  "⁵": "5",
  "⁶": "6",
  "⁷": "7",
  "⁸": "8",
  "⁹": "9",
};
// The factor of a shown unit, derived ones ("kg·K⁻¹·s⁻³") from their parts.
function factorOf(unit) {
  if (FACTORS[unit] !== undefined) return FACTORS[unit];
  let factor = 1;
  for (const part of unit.split("·")) {
    const match = /^(.*?)([⁻⁰¹²³⁴⁵⁶⁷⁸⁹]*)$/u.exec(part);
    const base = FACTORS[match[1]];
    if (base === undefined) return undefined;
    const exponent = match[2] ? Number([...match[2]].map((c) => SUPERSCRIPT_DIGITS[c]).join("")) : 1;
    factor *= base ** exponent;
  }
  return factor;
}

let viewer;
before(async () => {
  viewer = await ViewerPage.open({ viewport: { width: 1400, height: 900 } });
});
after(async () => {
  await viewer?.close();
});

async function panelOf(guid) {
  const { page } = viewer;
  await page.fill("#viewer-search", guid);
  await page.waitForFunction((q) => window.__lumbra.state().search?.query === q, guid, { timeout: 10000 });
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
  return page.evaluate(() => ({
    guid: document.querySelector("#properties-panel .panel-guid")?.textContent ?? null,
    sets: [...document.querySelectorAll('#properties-panel .panel-section[data-kind="set"]')].map((s) => ({
      title: s.querySelector("h4").firstChild.textContent,
      rows: [...s.querySelectorAll(".panel-row")].map((r) => ({
        name: r.querySelector(".panel-row-name").textContent,
        text: r.querySelector(".panel-row-value").textContent,
        unit: r.querySelector(".panel-row-unit")?.textContent ?? null,
        exact: r.querySelector(".panel-copy")?.dataset.value ?? null,
      })),
    })),
    classification: [
      ...document.querySelectorAll('#properties-panel .panel-section[data-kind="classification"] .panel-row'),
    ].map((r) => [r.querySelector(".panel-row-name").textContent, r.querySelector(".panel-row-value").textContent]),
  }));
}

// The engine's value as the panel must show it, checked against one panel row.
function checkValue(where, row, values) {
  if (values.length === 0) {
    assert.equal(row.text, "—", `${where}: empty`);
    return;
  }
  let parts = values.length === 1 ? [row.exact ?? ""] : String(row.exact).split(/; | – /);
  assert.equal(parts.length, values.length, `${where}: ${values.length} values in "${row.exact}"`);
  // A bounded value reads lower to upper; the engine lists the upper bound first.
  if (values.length > 1 && values.every((v) => v.kind === "number")) {
    parts = parts.map(Number).sort((a, b) => a - b);
    values = [...values].sort((a, b) => a.number - b.number);
  }
  values.forEach((value, i) => {
    const shown = parts[i];
    if (value.kind === "number") {
      const factor = row.unit ? factorOf(row.unit) : 1;
      assert.ok(factor !== undefined, `${where}: a known unit (${row.unit})`);
      const si = Number(shown) * factor;
      const tolerance = 1e-9 * Math.max(1, Math.abs(value.number));
      assert.ok(
        Math.abs(si - value.number) <= tolerance,
        `${where}: ${shown} ${row.unit ?? ""} is ${value.number} in SI`,
      );
    } else if (value.kind === "boolean") {
      assert.equal(shown, value.text === "true" ? "Sí" : "No", `${where}: boolean in words`);
    } else if (value.kind === "unknown") {
      assert.equal(shown, "Desconocido", `${where}: unknown`);
    } else {
      assert.equal(shown, value.text, `${where}: text`);
    }
  });
}

test(
  "panel rows equal what the engine reads from the file",
  { skip: !TOOL && "no TARVELA_ELEMENT_SETS_BIN" },
  async (t) => {
    for (const file of FILES) {
      const name = path.basename(file);
      await t.test(name, async () => {
        const reference = JSON.parse(execFileSync(TOOL, [file], { maxBuffer: 256 * 1024 * 1024 }).toString());
        await viewer.choose(file);
        assert.equal(await viewer.loadEnd(name), `${name} cargado.`);
        await viewer.page.waitForFunction(() => window.__lumbra.models().every((m) => m.elements !== null), null, {
          timeout: 120000,
        });
        const chosen = new Map();
        // Building elements first: walls, doors, windows and slabs are what the panel is read for.
        const rank = (entry) => {
          const at = PREFERRED.findIndex((p) => entry.class.startsWith(p));
          return at < 0 ? PREFERRED.length : at;
        };
        const ordered = Object.entries(reference).sort(([, a], [, b]) => rank(a) - rank(b));
        for (const [guid, entry] of ordered) {
          if (entry.class.endsWith("TYPE") || entry.class.endsWith("STYLE") || entry.class === "IFCPROJECT") continue;
          if (entry.sets.length === 0 || chosen.has(entry.class) || chosen.size >= CLASSES_PER_FILE) continue;
          chosen.set(entry.class, guid);
        }
        assert.ok(chosen.size > 0, "elements with sets to compare");
        let wallShot = null;
        for (const [category, guid] of chosen) {
          const entry = reference[guid];
          const panel = await panelOf(guid);
          if (!wallShot && category.startsWith("IFCWALL")) {
            wallShot = path.join(outputDir(), `panel-wall-${path.basename(name, ".ifc")}.png`);
            await viewer.page.locator("#properties-panel").screenshot({ path: wallShot });
          }
          assert.equal(panel.guid, `GlobalId: ${guid}`, `${category} selected`);
          // The panel's own and inherited sections of one name together are the set as it applies.
          const shown = new Map();
          for (const set of panel.sets) {
            for (const row of set.rows) {
              const key = `${set.title}.${row.name}`;
              assert.ok(!shown.has(key), `${guid}: ${key} listed once`);
              shown.set(key, row);
            }
          }
          const expected = new Set();
          for (const set of entry.sets) {
            for (const property of set.properties) {
              if (!property.supported) continue;
              const key = `${set.name}.${property.name}`;
              expected.add(key);
              const row = shown.get(key);
              assert.ok(row, `${category} ${guid}: ${key} is in the panel`);
              checkValue(`${category} ${guid} ${key}`, row, property.values);
            }
          }
          for (const key of shown.keys())
            assert.ok(expected.has(key), `${category} ${guid}: ${key} is data of the element`);
          for (const c of entry.classifications) {
            const row = panel.classification.find(([system]) => system.startsWith(c.system));
            assert.ok(row, `${guid}: classification ${c.system}`);
            assert.ok(row[1].startsWith(c.values[0]), `${guid}: ${c.system} code ${c.values[0]}`);
          }
        }
        t.diagnostic(`${name}: ${[...chosen.keys()].join(", ")}; a wall's panel in ${wallShot}`);
      });
    }
    assert.deepEqual(viewer.pageErrors, []);
  },
);
