// The measuring's readings in Node: world metres told in the file's units, and a face's area
// from its triangles.
import { test } from "node:test";
import assert from "node:assert/strict";
import { areaIn, lengthIn, trianglesArea } from "../../viewer/src/lengths.js";

test("a length in the file's unit, to about a millimetre", () => {
  const cases = [
    [5, "mm", "5000 mm", 5000],
    [0.12345, "mm", "123 mm", 123],
    [5, "m", "5 m", 5],
    [2.34567, "m", "2,346 m", 2.346],
    [1.2346, "cm", "123,5 cm", 123.5],
    [3.048, "ft", "10 ft", 10],
    [1, "in", "39,37 in", 39.37],
    // A unit the measuring does not know reads in metres rather than in a wrong number.
    [1.5, "furlong", "1,5 m", 1.5],
    [1.5, undefined, "1,5 m", 1.5],
    [12345.678, "mm", "12345678 mm", 12345678],
  ];
  for (const [metres, unit, text, value] of cases) {
    assert.deepEqual(
      [lengthIn(metres, unit).text, lengthIn(metres, unit).value],
      [text, value],
      `${metres} m in ${unit}`,
    );
  }
});

test("an area in the file's area unit, else its length unit squared", () => {
  const cases = [
    [15, { area: "m²", length: "mm" }, "15 m²"],
    [0.123456, { area: "m²" }, "0,12 m²"],
    [15, { length: "mm" }, "15000000 mm²"],
    [0.092903, { area: "ft²", length: "ft" }, "1 ft²"],
    [2, {}, "2 m²"],
  ];
  for (const [squareMetres, units, text] of cases) assert.equal(areaIn(squareMetres, units).text, text, text);
});

test("a face's area sums its triangles, whatever their winding", () => {
  // A 5 × 3 rectangle in the XY plane as two triangles, the second wound the other way, and an
  // L-shaped face of three unit squares.
  const rectangle = [0, 0, 0, 5, 0, 0, 5, 3, 0, 0, 3, 0];
  assert.equal(trianglesArea(rectangle, [0, 1, 2, 0, 3, 2]), 15);
  const ell = [0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0];
  assert.equal(trianglesArea(ell, [0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5]), 3);
  assert.equal(trianglesArea(rectangle, []), 0);
});
