// The viewer's one way of writing numbers: the Spanish convention (decimal comma, no grouping, so
// that a value reads the same in the panel, the measurements, the plans, the storey list and the
// tables), rounded as finely as each kind of quantity is worth reading. DOM-free.

const formatters = new Map();
function formatter(decimals) {
  let f = formatters.get(decimals);
  if (!f) {
    f = new Intl.NumberFormat("es-ES", {
      maximumFractionDigits: decimals,
      minimumFractionDigits: 0,
      useGrouping: false,
    });
    formatters.set(decimals, f);
  }
  return f;
}

// Decimals that keep about a millimetre in a unit of `metresPerUnit` metres.
export function lengthDecimals(metresPerUnit) {
  const per = metresPerUnit > 0 ? metresPerUnit : 1;
  return Math.min(6, Math.max(0, Math.ceil(Math.log10(per / 0.001) - 1e-9)));
}

// How finely each kind is shown, given the factor of its unit to SI (null when unknown).
function decimalsFor(quantity, factor) {
  switch (quantity) {
    case "length":
      return lengthDecimals(factor ?? 1);
    case "area":
      // A hundredth of a square metre.
      return Math.max(0, lengthDecimals(Math.sqrt(factor ?? 1)) - 1);
    case "volume":
      // A litre.
      return Math.max(0, lengthDecimals(Math.cbrt(factor ?? 1)));
    case "angle":
      return factor && factor > 0.1 ? 4 : 2; // radians finer than degrees
    case "mass":
      return 2;
    case "count":
      return 0;
    case "ratio":
      return 3;
    default:
      return 4;
  }
}

// `value` written for reading. Integers stay whole, long decimals are rounded for their kind.
export function formatNumber(value, { quantity = "other", factor = null } = {}) {
  if (typeof value !== "number" || !Number.isFinite(value)) return String(value);
  const text = formatter(decimalsFor(quantity, factor)).format(value);
  return text === "-0" ? "0" : text;
}

// A number with every digit it has, in the same convention (what a copy gives besides the file's
// own literal).
export function formatExact(value) {
  if (typeof value !== "number" || !Number.isFinite(value)) return String(value);
  return String(value).replace(".", ",");
}

// A length of `metres` in a unit of `metresPerUnit` metres, with its symbol.
export function formatLength(metres, { symbol = "m", metresPerUnit = 1 } = {}) {
  return `${formatNumber(metres / metresPerUnit, { quantity: "length", factor: metresPerUnit })} ${symbol}`;
}

// Degrees, minutes, seconds (and millionths of a second) as a latitude is written: 49° 6′ 1,566″.
export function formatCompoundAngle(parts) {
  const [d = 0, m = 0, s = 0, micro = 0] = parts;
  const negative = [d, m, s, micro].some((n) => n < 0);
  const seconds = Math.abs(s) + Math.abs(micro) / 1e6;
  const text = `${Math.abs(d)}° ${Math.abs(m)}′ ${formatter(6).format(seconds)}″`;
  return negative ? `-${text}` : text;
}
