// How one value of an element's record (ifc-values.js) reads in the panel, the search and the
// tables: its text in the viewer's number format, the unit beside it, and the exact value a copy
// gives. DOM-free.
import { formatCompoundAngle, formatNumber } from "./number-format.js";

const DASH = "—";

// { text, unit, exact } for a value; `unit` and `exact` may be null.
export function valueText(value) {
  if (!value) return { text: DASH, unit: null, exact: null };
  switch (value.kind) {
    case "none":
      return { text: DASH, unit: null, exact: null };
    case "boolean":
      return { text: value.value ? "Sí" : "No", unit: null, exact: value.value ? "Sí" : "No" };
    case "logical":
      return { text: "Desconocido", unit: null, exact: "Desconocido" };
    case "text":
    case "enum":
      return { text: value.value === "" ? DASH : value.value, unit: null, exact: value.value };
    case "number": {
      const text = formatNumber(value.value, { quantity: value.quantity, factor: value.unit?.factor ?? null });
      return { text, unit: value.unit?.symbol ?? null, exact: value.exact ?? String(value.value) };
    }
    case "angle": {
      const text = formatCompoundAngle(value.value);
      return { text, unit: null, exact: text };
    }
    case "list": {
      const items = value.value.map(valueText);
      if (items.length === 0) return { text: DASH, unit: null, exact: null };
      const units = new Set(items.map((i) => i.unit));
      const unit = units.size === 1 ? items[0].unit : null;
      const text = items.map((i) => (unit || !i.unit ? i.text : `${i.text} ${i.unit}`)).join("; ");
      return { text, unit, exact: items.map((i) => i.exact ?? i.text).join("; ") };
    }
    case "range": {
      const lower = valueText(value.lower);
      const upper = valueText(value.upper);
      const unit = upper.unit ?? lower.unit;
      let text = `${lower.text} – ${upper.text}`;
      if (value.setPoint && value.setPoint.kind !== "none") text += ` (consigna ${valueText(value.setPoint).text})`;
      return { text, unit, exact: `${lower.exact ?? lower.text} – ${upper.exact ?? upper.text}` };
    }
    case "table": {
      const defining = value.defining.kind === "list" ? value.defining.value : [];
      const defined = value.defined.kind === "list" ? value.defined.value : [];
      const pairs = defining.map((d, i) => `${valueText(d).text} → ${valueText(defined[i]).text}`);
      const text = pairs.length > 0 ? pairs.join("; ") : DASH;
      return { text, unit: null, exact: text };
    }
    case "complex": {
      const text = value.rows.map((r) => `${r.name}: ${rowText(r)}`).join("; ") || DASH;
      return { text, unit: null, exact: text };
    }
    default:
      return { text: DASH, unit: null, exact: null };
  }
}

// A row's value with its unit, as one text.
export function rowText(row) {
  const { text, unit } = valueText(row.value);
  return unit ? `${text} ${unit}` : text;
}
