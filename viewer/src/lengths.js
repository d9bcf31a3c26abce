// Lengths and areas of the 3D world (always metres once converted) told in the units the file
// assigns. DOM-free, so that Node checks it on its own.

import { lengthDecimals, formatNumber } from "./number-format.js";

// Metres per unit, by the symbols the model data gives.
const LENGTH_METRES = {
  km: 1000,
  m: 1,
  dm: 0.1,
  cm: 0.01,
  mm: 0.001,
  µm: 1e-6,
  in: 0.0254,
  ft: 0.3048,
  yd: 0.9144,
  mi: 1609.344,
};

const AREA_SQUARE_METRES = {
  "m²": 1,
  "cm²": 1e-4,
  "mm²": 1e-6,
  "km²": 1e6,
  "in²": 0.0254 ** 2,
  "ft²": 0.3048 ** 2,
  "yd²": 0.9144 ** 2,
  ac: 4046.8564224,
};

// How many metres one unit of `symbol` is; unknown or missing units are read as metres.
export function metresPer(symbol) {
  return LENGTH_METRES[symbol] ?? 1;
}

// Decimals that keep about a millimetre of resolution in the given unit.
const decimalsFor = (metresPerUnit) => Math.min(4, lengthDecimals(metresPerUnit));

// `{ value, text }` for a distance of `metres` in the file's length unit (metres when it has none).
export function lengthIn(metres, symbol) {
  const unit = symbol && LENGTH_METRES[symbol] ? symbol : "m";
  const per = metresPer(unit);
  const decimals = decimalsFor(per);
  const value = Number((metres / per).toFixed(decimals));
  return { value, unit, text: `${formatNumber(value, { quantity: "length", factor: per })} ${unit}` };
}

// `{ value, text }` for an area of `squareMetres`: in the file's area unit when it states a known
// one, else in its length unit squared.
export function areaIn(squareMetres, { area, length } = {}) {
  let unit = area && AREA_SQUARE_METRES[area] ? area : null;
  let per = unit ? AREA_SQUARE_METRES[unit] : null;
  if (!unit) {
    const lengthUnit = length && LENGTH_METRES[length] ? length : "m";
    unit = `${lengthUnit}²`;
    per = metresPer(lengthUnit) ** 2;
  }
  // A hundredth of a square metre is as fine as a face's area is worth reading.
  const decimals = Math.max(0, decimalsFor(Math.sqrt(per)) - 1);
  const value = Number((squareMetres / per).toFixed(decimals));
  return { value, unit, text: `${formatNumber(value, { quantity: "area", factor: per })} ${unit}` };
}

// The area of triangles given as flat xyz `points` and `indices` (three per triangle).
export function trianglesArea(points, indices) {
  let total = 0;
  for (let i = 0; i + 2 < indices.length; i += 3) {
    const [a, b, c] = [indices[i] * 3, indices[i + 1] * 3, indices[i + 2] * 3];
    const ux = points[b] - points[a];
    const uy = points[b + 1] - points[a + 1];
    const uz = points[b + 2] - points[a + 2];
    const vx = points[c] - points[a];
    const vy = points[c + 1] - points[a + 1];
    const vz = points[c + 2] - points[a + 2];
    total += Math.hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx) / 2;
  }
  return total;
}
