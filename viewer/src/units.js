// The units a model states in its unit assignment, read from the IFC file's text, and the unit
// each measure of the panel is given in. The converted model keeps the units but not which of
// them the project assigns (a file may define a millimetre and a metre), so the file decides.

const PREFIXES = {
  EXA: "E",
  PETA: "P",
  TERA: "T",
  GIGA: "G",
  MEGA: "M",
  KILO: "k",
  HECTO: "h",
  DECA: "da",
  DECI: "d",
  CENTI: "c",
  MILLI: "m",
  MICRO: "µ",
  NANO: "n",
  PICO: "p",
  FEMTO: "f",
  ATTO: "a",
};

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

// Names of conversion-based units as files spell them.
const CONVERTED_SYMBOLS = {
  DEGREE: "°",
  FOOT: "ft",
  INCH: "in",
  YARD: "yd",
  MILE: "mi",
  "SQUARE FOOT": "ft²",
  "SQUARE INCH": "in²",
  "SQUARE YARD": "yd²",
  ACRE: "ac",
  "CUBIC FOOT": "ft³",
  "CUBIC INCH": "in³",
  "CUBIC YARD": "yd³",
  GALLON: "gal",
  LITRE: "l",
  POUND: "lb",
  TON: "t",
  "METRIC TON": "t",
  TONNE: "t",
  MINUTE: "min",
  HOUR: "h",
  DAY: "d",
};

// The unit type each measure is given in: by the value's own type, or by the quantity that holds it.
const MEASURE_UNIT_TYPES = {
  IFCLENGTHMEASURE: "LENGTHUNIT",
  IFCPOSITIVELENGTHMEASURE: "LENGTHUNIT",
  IFCNONNEGATIVELENGTHMEASURE: "LENGTHUNIT",
  IFCQUANTITYLENGTH: "LENGTHUNIT",
  IFCAREAMEASURE: "AREAUNIT",
  IFCQUANTITYAREA: "AREAUNIT",
  IFCVOLUMEMEASURE: "VOLUMEUNIT",
  IFCQUANTITYVOLUME: "VOLUMEUNIT",
  IFCPLANEANGLEMEASURE: "PLANEANGLEUNIT",
  IFCPOSITIVEPLANEANGLEMEASURE: "PLANEANGLEUNIT",
  IFCMASSMEASURE: "MASSUNIT",
  IFCQUANTITYWEIGHT: "MASSUNIT",
  IFCTIMEMEASURE: "TIMEUNIT",
  IFCQUANTITYTIME: "TIMEUNIT",
  IFCTHERMODYNAMICTEMPERATUREMEASURE: "THERMODYNAMICTEMPERATUREUNIT",
  IFCPOWERMEASURE: "POWERUNIT",
  IFCPRESSUREMEASURE: "PRESSUREUNIT",
  IFCFORCEMEASURE: "FORCEUNIT",
  IFCFREQUENCYMEASURE: "FREQUENCYUNIT",
  IFCELECTRICCURRENTMEASURE: "ELECTRICCURRENTUNIT",
  IFCELECTRICVOLTAGEMEASURE: "ELECTRICVOLTAGEUNIT",
  IFCILLUMINANCEMEASURE: "ILLUMINANCEUNIT",
  IFCLUMINOUSFLUXMEASURE: "LUMINOUSFLUXUNIT",
  IFCLUMINOUSINTENSITYMEASURE: "LUMINOUSINTENSITYUNIT",
};

// Attributes the importer rewrites as absolute heights in metres, whatever the file's unit.
const METRE_ATTRIBUTES = new Set(["IFCBUILDINGSTOREY.Elevation", "IFCSITE.RefElevation"]);

function siSymbol(prefix, name) {
  const base = SI_SYMBOLS[name];
  if (!base) return null;
  const p = prefix ? (PREFIXES[prefix] ?? "") : "";
  return p + base;
}

// The text of one entity instance by its id: "#12=IFCSIUNIT(...);" gives ["IFCSIUNIT", "..."].
function entityById(text, id) {
  const match = new RegExp(`(?:^|[;\\n\\r])\\s*#${id}\\s*=\\s*([A-Z0-9_]+)\\s*\\(([\\s\\S]*?)\\)\\s*;`).exec(text);
  return match ? [match[1].toUpperCase(), match[2]] : null;
}

// The arguments of an entity, split at top-level commas (lists and strings kept whole).
function splitArguments(args) {
  const parts = [];
  let depth = 0;
  let quoted = false;
  let start = 0;
  for (let i = 0; i < args.length; i++) {
    const c = args[i];
    if (c === "'") quoted = !quoted;
    else if (quoted) continue;
    else if (c === "(") depth++;
    else if (c === ")") depth--;
    else if (c === "," && depth === 0) {
      parts.push(args.slice(start, i).trim());
      start = i + 1;
    }
  }
  parts.push(args.slice(start).trim());
  return parts;
}

const enumeration = (arg) => /^\.([A-Z0-9_]+)\.$/.exec(arg ?? "")?.[1] ?? null;
const stringOf = (arg) => /^'(.*)'$/s.exec(arg ?? "")?.[1] ?? null;

function unitOf(text, id) {
  const entity = entityById(text, id);
  if (!entity) return null;
  const [type, args] = entity;
  const parts = splitArguments(args);
  if (type === "IFCSIUNIT") {
    const symbol = siSymbol(enumeration(parts[2]), enumeration(parts[3]));
    return symbol ? { unitType: enumeration(parts[1]), symbol } : null;
  }
  if (type === "IFCCONVERSIONBASEDUNIT" || type === "IFCCONVERSIONBASEDUNITWITHOFFSET") {
    const name = stringOf(parts[2]);
    if (!name) return null;
    return { unitType: enumeration(parts[1]), symbol: CONVERTED_SYMBOLS[name.toUpperCase()] ?? name.toLowerCase() };
  }
  return null;
}

// Reads the project's GlobalId and its unit per unit type ({ LENGTHUNIT: "mm", ... }) from the
// text of an IFC file. Returns null when the file has no project with a unit assignment.
export function readUnitAssignment(text) {
  const project = /(?:^|[;\n\r])\s*#\d+\s*=\s*IFCPROJECT\s*\(([\s\S]*?)\)\s*;/.exec(text);
  if (!project) return null;
  const parts = splitArguments(project[1]);
  const guid = stringOf(parts[0]);
  const assignmentId = /^#(\d+)$/.exec(parts[8] ?? "")?.[1];
  if (!guid || !assignmentId) return null;
  const assignment = entityById(text, assignmentId);
  if (!assignment || assignment[0] !== "IFCUNITASSIGNMENT") return null;
  const units = {};
  for (const ref of assignment[1].matchAll(/#(\d+)/g)) {
    const unit = unitOf(text, ref[1]);
    if (unit?.unitType && !units[unit.unitType]) units[unit.unitType] = unit.symbol;
  }
  return { projectGuid: guid, units };
}

// The unit to show beside a value, or null: `measure` is what the panel knows of the value (its
// type, the category of the entry holding it, and for attributes the owner's category and name).
export function unitFor(measure, units) {
  if (!measure) return null;
  if (measure.attribute && METRE_ATTRIBUTES.has(`${measure.owner}.${measure.attribute}`)) return "m";
  const unitType = MEASURE_UNIT_TYPES[measure.type] ?? MEASURE_UNIT_TYPES[measure.holder];
  return (unitType && units?.[unitType]) || null;
}

// Long decimals shortened for reading; the full text stays available to the caller.
const LONG_DECIMAL = /^-?\d+\.\d{4,}$/;
export function readableNumber(text) {
  if (!LONG_DECIMAL.test(text)) return text;
  return String(Number(Number(text).toFixed(3)));
}
