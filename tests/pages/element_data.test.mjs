// The element data the panel and the search read from a file, without a browser: units worked
// out from the unit assignment (prefixes, conversion-based units), values in the viewer's number
// format, and the search's conditions, on the hand-written fixtures read by web-ifc.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { formatCompoundAngle, formatNumber } from "../../viewer/src/number-format.js";
import { IfcData, lineReader } from "../../viewer/src/ifc-data.js";
import { SearchIndex } from "../../viewer/src/search-index.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const viewerRequire = createRequire(path.join(here, "../../viewer/package.json"));
const WEBIFC = await import(viewerRequire.resolve("web-ifc"));

const api = new WEBIFC.IfcAPI();
api.SetWasmPath(path.dirname(viewerRequire.resolve("web-ifc/web-ifc.wasm")) + "/", true);
await api.Init();
const read = (name) =>
  new IfcData(lineReader(api, api.OpenModel(new Uint8Array(readFileSync(path.join(here, "fixtures", name)))), WEBIFC));

test("units of the unit assignment, with their factor to SI", () => {
  const cases = [
    ["wall.ifc", { LENGTHUNIT: ["m", 1], AREAUNIT: ["m²", 1], PLANEANGLEUNIT: ["rad", 1] }],
    ["typed-wall-mm.ifc", { LENGTHUNIT: ["mm", 0.001] }],
    [
      "documented-wall-ft.ifc",
      {
        LENGTHUNIT: ["ft", 0.3048],
        AREAUNIT: ["ft²", 0.09290304],
        VOLUMEUNIT: ["ft³", 0.028316846592],
        PLANEANGLEUNIT: ["°", 0.0174532925199433],
      },
    ],
  ];
  for (const [file, want] of cases) {
    const { units } = read(file);
    for (const [type, [symbol, factor]] of Object.entries(want)) {
      assert.equal(units[type]?.symbol, symbol, `${file} ${type}`);
      assert.ok(Math.abs(units[type].factor - factor) < 1e-12, `${file} ${type} factor ${units[type].factor}`);
    }
  }
});

test("numbers in the viewer's format, rounded for their kind", () => {
  const cases = [
    [0.4, {}, "0,4"],
    [10.86912, { quantity: "length", factor: 1 }, "10,869"],
    [2750.123456789, { quantity: "length", factor: 0.001 }, "2750"],
    [38.38512, { quantity: "length", factor: 0.3048 }, "38,385"],
    [26.4828947113889, { quantity: "area", factor: 1 }, "26,48"],
    [7.69014560122734, { quantity: "volume", factor: 1 }, "7,69"],
    [0.235926059936681, {}, "0,2359"],
    [12500, {}, "12500"],
    [-0.0001, { quantity: "length", factor: 1 }, "0"],
  ];
  for (const [value, kind, want] of cases)
    assert.equal(formatNumber(value, kind), want, `${value} ${JSON.stringify(kind)}`);
  assert.equal(formatCompoundAngle([49, 6, 1, 566000]), "49° 6′ 1,566″");
  assert.equal(formatCompoundAngle([0, -7, -34, -450321]), "-0° 7′ 34,450321″");
  assert.equal(formatCompoundAngle([51, 30, 0]), "51° 30′ 0″");
});

test("the search's conditions on the model in feet", () => {
  const data = read("documented-wall-ft.ifc");
  const index = data.fillIndex(new SearchIndex());
  const cases = [
    ["Pset_WallCommon.FireRating = EI60", 1],
    ["pset_wallcommon.firerating = ei60", 1],
    ["Pset_WallCommon.FireRating != EI60", 0],
    ["Pset_Otro.FireRating = EI60", 0],
    ["Width > 0,5", 1],
    ["Width > 1", 0],
    ["NetSideArea = 237,03", 1],
    ["IsExternal", 1],
    ["IsExternal = No", 0],
    ["LoadBearing", 0],
    ["planta", 4],
  ];
  for (const [query, total] of cases) assert.equal(index.search(query).total, total, query);
});
