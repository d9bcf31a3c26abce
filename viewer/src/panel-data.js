// What the properties panel shows for one element, worked out from the item data that the
// fragments kit returns. Kept free of the DOM so that it can be checked on its own.

export const PROMPT_TEXT = "Selecciona un elemento del modelo para ver sus propiedades.";
export const NO_PROPERTIES_TEXT = "Este elemento no tiene propiedades adicionales.";

// Set entries nested deeper than this below the clicked element are not looked for; the limit
// also ends the walk where the data leads back to itself (a type object lists its elements).
const MAX_DEPTH = 5;

const isHidden = (key) => key.startsWith("_");

function isValueEntry(member) {
  return member !== null && typeof member === "object" && !Array.isArray(member) && "value" in member;
}

export function valueOf(item, key) {
  const member = item?.[key];
  return isValueEntry(member) ? member.value : undefined;
}

// "Non-empty" follows the data's own notion of a missing text: null, absent, "", 0 and false.
const filled = (v) => Boolean(v);

function firstOtherValueEntry(entry) {
  for (const [key, member] of Object.entries(entry)) {
    if (key === "Name" || isHidden(key)) continue;
    if (isValueEntry(member)) return member;
  }
  return undefined;
}

function isSetEntry(entry) {
  return (
    entry !== null &&
    typeof entry === "object" &&
    !Array.isArray(entry) &&
    filled(valueOf(entry, "Name")) &&
    firstOtherValueEntry(entry) !== undefined
  );
}

export function formatValue(v) {
  if (v === null || v === undefined) return "—";
  if (v === true) return "Sí";
  if (v === false) return "No";
  if (typeof v === "object") return JSON.stringify(v);
  return String(v);
}

// With `withMeasures`, each row also carries what tells its unit: the value's type, the category
// of the entry that holds it, and for attributes their owner's category and name.
export function collectAttributes(item, { withMeasures = false } = {}) {
  const rows = [];
  for (const [key, member] of Object.entries(item)) {
    if (isHidden(key) || !isValueEntry(member)) continue;
    const v = member.value;
    if (v === null || v === undefined || v === "") continue;
    const row = { name: key, value: formatValue(v) };
    if (withMeasures) row.measure = { type: member.type, owner: valueOf(item, "_category"), attribute: key };
    rows.push(row);
  }
  return rows;
}

export function collectSections(item, depth = 0, sections = [], { withMeasures = false } = {}) {
  if (!item || typeof item !== "object" || depth > MAX_DEPTH) return sections;
  for (const [key, member] of Object.entries(item)) {
    if (isHidden(key) || !Array.isArray(member)) continue;
    const entries = member.filter(isSetEntry);
    if (entries.length > 0) {
      const title = valueOf(item, "Name") || valueOf(item, "_category") || key;
      const rows = entries.map((entry) => {
        const shown = firstOtherValueEntry(entry);
        const row = { name: formatValue(valueOf(entry, "Name")), value: formatValue(shown.value) };
        if (withMeasures) row.measure = { type: shown.type, holder: valueOf(entry, "_category") };
        return row;
      });
      sections.push({ title: String(title), rows });
    }
    for (const child of member) {
      if (!isSetEntry(child)) collectSections(child, depth + 1, sections, { withMeasures });
    }
  }
  return sections;
}

// Returns { prompt } when there is nothing to describe, otherwise the header texts and the
// sections in display order, with `notice` set when the element has nothing beyond its header.
export function describeItem(data, { withMeasures = false } = {}) {
  if (data === null || data === undefined) return { prompt: PROMPT_TEXT };
  const category = String(valueOf(data, "_category") || "Elemento");
  const title = String(valueOf(data, "Name") || category);
  const guid = valueOf(data, "_guid");
  const attributes = collectAttributes(data, { withMeasures });
  const walked = collectSections(data, 0, [], { withMeasures });
  const sections = attributes.length > 0 ? [{ title: "Atributos", rows: attributes }, ...walked] : walked;
  return {
    title,
    category,
    guidLine: filled(guid) ? `GlobalId: ${guid}` : null,
    sections,
    notice: sections.length === 0 ? NO_PROPERTIES_TEXT : null,
  };
}
