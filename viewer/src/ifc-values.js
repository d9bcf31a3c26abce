// Values of an IFC file as web-ifc reads them ({ type, value, name } objects, lists, references),
// turned into the plain values the viewer shows: texts, numbers that keep the file's own literal,
// booleans, enumerations and lists. Units are worked out from the project's unit assignment and
// from a property's own unit. DOM-free: it runs in the model data worker, in Node and in benches.

// web-ifc's value kinds.
const STRING = 1;
const LABEL = 2;
const ENUM = 3;
const REAL = 4;
const REF = 5;
const EMPTY = 6;
const INTEGER = 10;

const SI_SYMBOLS = {
  METRE: "m",
  SQUARE_METRE: "m²",
  CUBIC_METRE: "m³",
  GRAM: "g",
  SECOND: "s",
  RADIAN: "rad",
  STERADIAN: "sr",
  KELVIN: "K",
  DEGREE_CELSIUS: "°C",
  WATT: "W",
  JOULE: "J",
  NEWTON: "N",
  PASCAL: "Pa",
  HERTZ: "Hz",
  AMPERE: "A",
  VOLT: "V",
  OHM: "Ω",
  LUX: "lx",
  LUMEN: "lm",
  CANDELA: "cd",
  MOLE: "mol",
  COULOMB: "C",
  FARAD: "F",
  HENRY: "H",
  SIEMENS: "S",
  TESLA: "T",
  WEBER: "Wb",
  BECQUEREL: "Bq",
  GRAY: "Gy",
  SIEVERT: "Sv",
};

const PREFIXES = {
  EXA: ["E", 1e18],
  PETA: ["P", 1e15],
  TERA: ["T", 1e12],
  GIGA: ["G", 1e9],
  MEGA: ["M", 1e6],
  KILO: ["k", 1e3],
  HECTO: ["h", 1e2],
  DECA: ["da", 1e1],
  DECI: ["d", 1e-1],
  CENTI: ["c", 1e-2],
  MILLI: ["m", 1e-3],
  MICRO: ["µ", 1e-6],
  NANO: ["n", 1e-9],
  PICO: ["p", 1e-12],
  FEMTO: ["f", 1e-15],
  ATTO: ["a", 1e-18],
};

// How files name their conversion-based units, and the symbol a reader expects.
const CONVERTED_SYMBOLS = {
  DEGREE: "°",
  FOOT: "ft",
  "US SURVEY FOOT": "ft",
  INCH: "in",
  YARD: "yd",
  MILE: "mi",
  "SQUARE FOOT": "ft²",
  "SQUARE INCH": "in²",
  "SQUARE YARD": "yd²",
  "SQUARE MILE": "mi²",
  ACRE: "ac",
  "CUBIC FOOT": "ft³",
  "CUBIC INCH": "in³",
  "CUBIC YARD": "yd³",
  GALLON: "gal",
  "GALLON US": "gal",
  "GALLON UK": "gal",
  LITRE: "l",
  POUND: "lb",
  TON: "t",
  "TON US": "t",
  "TON UK": "t",
  "METRIC TON": "t",
  TONNE: "t",
  OUNCE: "oz",
  MINUTE: "min",
  HOUR: "h",
  DAY: "d",
  FAHRENHEIT: "°F",
};

// The unit type each measure type is given in. The quantity kind says how finely it is rounded.
export const MEASURES = {
  IFCLENGTHMEASURE: ["LENGTHUNIT", "length"],
  IFCPOSITIVELENGTHMEASURE: ["LENGTHUNIT", "length"],
  IFCNONNEGATIVELENGTHMEASURE: ["LENGTHUNIT", "length"],
  IFCAREAMEASURE: ["AREAUNIT", "area"],
  IFCVOLUMEMEASURE: ["VOLUMEUNIT", "volume"],
  IFCPLANEANGLEMEASURE: ["PLANEANGLEUNIT", "angle"],
  IFCPOSITIVEPLANEANGLEMEASURE: ["PLANEANGLEUNIT", "angle"],
  IFCMASSMEASURE: ["MASSUNIT", "mass"],
  IFCTIMEMEASURE: ["TIMEUNIT", "time"],
  IFCTHERMODYNAMICTEMPERATUREMEASURE: ["THERMODYNAMICTEMPERATUREUNIT", "temperature"],
  IFCPOWERMEASURE: ["POWERUNIT", "other"],
  IFCPRESSUREMEASURE: ["PRESSUREUNIT", "other"],
  IFCFORCEMEASURE: ["FORCEUNIT", "other"],
  IFCFREQUENCYMEASURE: ["FREQUENCYUNIT", "other"],
  IFCENERGYMEASURE: ["ENERGYUNIT", "other"],
  IFCELECTRICCURRENTMEASURE: ["ELECTRICCURRENTUNIT", "other"],
  IFCELECTRICVOLTAGEMEASURE: ["ELECTRICVOLTAGEUNIT", "other"],
  IFCILLUMINANCEMEASURE: ["ILLUMINANCEUNIT", "other"],
  IFCLUMINOUSFLUXMEASURE: ["LUMINOUSFLUXUNIT", "other"],
  IFCLUMINOUSINTENSITYMEASURE: ["LUMINOUSINTENSITYUNIT", "other"],
  IFCTHERMALTRANSMITTANCEMEASURE: ["THERMALTRANSMITTANCEUNIT", "other"],
  IFCTHERMALCONDUCTIVITYMEASURE: ["THERMALCONDUCTANCEUNIT", "other"],
  IFCMASSDENSITYMEASURE: ["MASSDENSITYUNIT", "other"],
  IFCVOLUMETRICFLOWRATEMEASURE: ["VOLUMETRICFLOWRATEUNIT", "other"],
  IFCCOUNTMEASURE: [null, "count"],
  IFCRATIOMEASURE: [null, "ratio"],
  IFCPOSITIVERATIOMEASURE: [null, "ratio"],
  IFCNORMALISEDRATIOMEASURE: [null, "ratio"],
};

// What a quantity holds, when its value's type is not written (IFC2X3 quantities).
export const QUANTITY_MEASURES = {
  IFCQUANTITYLENGTH: "IFCLENGTHMEASURE",
  IFCQUANTITYAREA: "IFCAREAMEASURE",
  IFCQUANTITYVOLUME: "IFCVOLUMEMEASURE",
  IFCQUANTITYWEIGHT: "IFCMASSMEASURE",
  IFCQUANTITYTIME: "IFCTIMEMEASURE",
  IFCQUANTITYCOUNT: "IFCCOUNTMEASURE",
};

// Attributes whose value is a length although the schema writes them as plain numbers.
const LENGTH_ATTRIBUTES = new Set([
  "Elevation",
  "RefElevation",
  "ElevationWithFlooring",
  "OverallHeight",
  "OverallWidth",
]);

const SUPERSCRIPTS = { "-": "⁻", 0: "⁰", 1: "¹", 2: "²", 3: "³", 4: "⁴", 5: "⁵", 6: "⁶", 7: "⁷", 8: "⁸", 9: "⁹" };
const superscript = (n) => [...String(n)].map((c) => SUPERSCRIPTS[c] ?? c).join("");

// A unit instance read through `line(id)`: { symbol, factor } (factor to SI), or null.
export function readUnit(line, id, depth = 0) {
  const unit = id ? line(id) : null;
  if (!unit || depth > 4) return null;
  const kind = unit.__class;
  if (kind === "IFCSIUNIT") {
    const name = unit.Name?.value;
    const base = SI_SYMBOLS[name];
    if (!base) return null;
    const [p, f] = PREFIXES[unit.Prefix?.value] ?? ["", 1];
    // A prefix scales the whole unit: a square millimetre is (1e-3 m)².
    const power = name === "SQUARE_METRE" ? 2 : name === "CUBIC_METRE" ? 3 : 1;
    // The gram is no SI base: a kilogram is the unit of mass.
    const grams = name === "GRAM" ? 1e-3 : 1;
    return { symbol: p + base, factor: f ** power * grams, unitType: unit.UnitType?.value };
  }
  if (kind === "IFCCONVERSIONBASEDUNIT" || kind === "IFCCONVERSIONBASEDUNITWITHOFFSET") {
    const name = String(unit.Name?.value ?? "");
    const measure = line(unit.ConversionFactor?.value);
    const inner = measure ? readUnit(line, measure.UnitComponent?.value, depth + 1) : null;
    const component = measure?.ValueComponent;
    const amount = Number(component?._representationValue ?? component?.value);
    const factor = Number.isFinite(amount) && inner ? amount * inner.factor : null;
    return {
      symbol: CONVERTED_SYMBOLS[name.toUpperCase()] ?? name.toLowerCase(),
      factor,
      unitType: unit.UnitType?.value,
    };
  }
  if (kind === "IFCDERIVEDUNIT") {
    const parts = [];
    let factor = 1;
    for (const ref of unit.Elements ?? []) {
      const element = line(ref.value);
      const inner = element && readUnit(line, element.Unit?.value, depth + 1);
      const exponent = Number(element?.Exponent?.value ?? element?.Exponent);
      if (!inner || !Number.isFinite(exponent)) return null;
      parts.push(exponent === 1 ? inner.symbol : inner.symbol + superscript(exponent));
      factor = factor === null || inner.factor === null ? null : factor * inner.factor ** exponent;
    }
    return parts.length > 0 ? { symbol: parts.join("·"), factor, unitType: unit.UnitType?.value } : null;
  }
  if (kind === "IFCMONETARYUNIT") {
    return { symbol: String(unit.Currency?.value ?? ""), factor: null, unitType: "MONETARYUNIT" };
  }
  return null;
}

// The project's units by unit type: { LENGTHUNIT: { symbol, factor }, ... }.
export function projectUnits(line, project) {
  const units = {};
  const assignment = project ? line(project.UnitsInContext?.value) : null;
  for (const ref of assignment?.Units ?? []) {
    const unit = readUnit(line, ref.value);
    if (unit?.unitType && !units[unit.unitType]) units[unit.unitType] = { symbol: unit.symbol, factor: unit.factor };
  }
  return units;
}

// Degrees, minutes, seconds and millionths of a second, as a latitude or longitude is written.
export function isCompoundAngle(list) {
  return (
    Array.isArray(list) &&
    list.length >= 3 &&
    list.length <= 4 &&
    list.every((n) => typeof n === "number" && Number.isInteger(n))
  );
}

function literalOf(raw) {
  if (raw && typeof raw === "object" && "_internalValue" in raw) return String(raw._internalValue);
  return null;
}

// A number's literal without the trailing point files write ("110." reads "110").
const cleanLiteral = (text) => text.replace(/\.$/, "").replace(/\.(?=[eE])/, "");

// One plain value from what web-ifc gives for an attribute or a property's value.
//   { kind: "text" | "number" | "boolean" | "logical" | "enum" | "list" | "angle" | "none",
//     value, exact, measure, unit }
// `measure` names the IFC type (IFCLENGTHMEASURE...), `unit` the unit it is written in.
export function plainValue(raw, { units = {}, ownUnit = null, measure = null } = {}) {
  if (raw === null || raw === undefined) return { kind: "none", value: null };
  if (Array.isArray(raw)) {
    const items = raw.map((item) => plainValue(item, { units, ownUnit, measure }));
    return { kind: "list", value: items };
  }
  if (typeof raw !== "object") return plainValue({ type: typeof raw === "number" ? REAL : STRING, value: raw });
  const type = raw.name ? String(raw.name).toUpperCase() : measure;
  const value = "_representationValue" in raw ? raw._representationValue : raw.value;
  if (raw.type === ENUM && typeof value !== "boolean" && type !== "IFCBOOLEAN" && type !== "IFCLOGICAL") {
    if (value === "T" || value === "F") return { kind: "boolean", value: value === "T", measure: type };
    if (value === "U" || value === "UNKNOWN") return { kind: "logical", value: null, measure: type };
    return { kind: "enum", value: String(value), measure: type };
  }
  if (type === "IFCBOOLEAN" || type === "IFCLOGICAL" || typeof value === "boolean") {
    if (value === true || value === "T" || value === "true") return { kind: "boolean", value: true, measure: type };
    if (value === false || value === "F" || value === "false") return { kind: "boolean", value: false, measure: type };
    return { kind: "logical", value: null, measure: type };
  }
  if (raw.type === REF) return { kind: "none", value: null };
  if (Array.isArray(value)) {
    if (type === "IFCCOMPOUNDPLANEANGLEMEASURE" || isCompoundAngle(value)) return { kind: "angle", value };
    return plainValue(value, { units, ownUnit, measure: type });
  }
  if (typeof value === "number" || raw.type === REAL || raw.type === INTEGER) {
    const number = Number(value);
    const literal = literalOf(raw);
    const exact = literal !== null ? cleanLiteral(literal) : String(number);
    const [unitType, quantity] = MEASURES[type] ?? [null, type ? "other" : "plain"];
    const unit = ownUnit ?? (unitType ? (units[unitType] ?? null) : null);
    return { kind: "number", value: number, exact, measure: type, quantity, unit };
  }
  if (raw.type === STRING || raw.type === LABEL || typeof value === "string") {
    return { kind: "text", value: String(value), measure: type };
  }
  if (raw.type === EMPTY) return { kind: "none", value: null };
  return { kind: "text", value: String(value), measure: type };
}

// An attribute's value; lengths the schema writes without a measure type take the length unit.
export function attributeValue(name, raw, units) {
  const measure = LENGTH_ATTRIBUTES.has(name) ? "IFCLENGTHMEASURE" : null;
  return plainValue(raw, { units, measure });
}
