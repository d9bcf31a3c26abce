// What the panel adds after the element's own sections: the property sets its type gives it,
// its materials and the storey that holds it. Worked out from item data fetched with
// DETAIL_SETTINGS; kept free of the DOM like panel-data.js.
import { formatValue, valueOf } from "./panel-data.js";

// Follows the element's types and their property sets and materials, never back up to the other
// elements that share them.
export const DETAIL_SETTINGS = {
  attributesDefault: true,
  relations: {
    IsDefinedBy: { attributes: true, relations: true },
    DefinesOccurrence: { attributes: false, relations: false },
    ObjectTypeOf: { attributes: false, relations: false },
    HasPropertySets: { attributes: true, relations: true },
    HasAssociations: { attributes: true, relations: true },
    AssociatedTo: { attributes: false, relations: false },
    // The material definitions reach their layers, constituents and materials through these.
    ForLayerSet: { attributes: true, relations: true },
    ForProfileSet: { attributes: true, relations: true },
    MaterialLayers: { attributes: true, relations: true },
    MaterialConstituents: { attributes: true, relations: true },
    MaterialProfiles: { attributes: true, relations: true },
    Materials: { attributes: true, relations: true },
    Material: { attributes: true, relations: false },
  },
};

export const INHERITED_MARK = "heredado del tipo";
export const MATERIALS_TITLE = "Materiales";
export const PLACE_TITLE = "Ubicación";
export const STOREY_LABEL = "Planta";

const MAX_DEPTH = 6;
const category = (item) => String(valueOf(item, "_category") ?? "");
const arrayOf = (member) => (Array.isArray(member) ? member : member && typeof member === "object" ? [member] : []);

function propertyRows(set) {
  const rows = [];
  for (const prop of arrayOf(set.HasProperties ?? set.Quantities)) {
    const name = valueOf(prop, "Name");
    if (!name) continue;
    const entry = Object.entries(prop).find(
      ([key, m]) =>
        key !== "Name" && !key.startsWith("_") && m && typeof m === "object" && !Array.isArray(m) && "value" in m,
    );
    if (!entry) continue;
    rows.push({
      name: formatValue(name),
      value: formatValue(entry[1].value),
      measure: { type: entry[1].type, holder: category(prop) },
    });
  }
  return rows;
}

const isTypeObject = (item) => Array.isArray(item?.HasPropertySets) || /TYPE$|STYLE$/.test(category(item));
const isSet = (item) => /^IFC(PROPERTYSET|ELEMENTQUANTITY)$/.test(category(item));

// The type's property sets, without the properties the element sets itself (its own values win).
export function inheritedSets(data) {
  if (!data) return [];
  const own = new Map();
  for (const set of arrayOf(data.IsDefinedBy).filter(isSet)) {
    const names = own.get(valueOf(set, "Name")) ?? new Set();
    for (const row of propertyRows(set)) names.add(row.name);
    own.set(valueOf(set, "Name"), names);
  }
  const sections = [];
  for (const type of arrayOf(data.IsDefinedBy).filter(isTypeObject)) {
    const typeName = String(valueOf(type, "Name") || category(type));
    for (const set of arrayOf(type.HasPropertySets).filter(isSet)) {
      const title = String(valueOf(set, "Name") || category(set));
      const overridden = own.get(valueOf(set, "Name"));
      const rows = propertyRows(set).filter((row) => !overridden?.has(row.name));
      if (rows.length > 0) sections.push({ title, typeName, rows });
    }
  }
  return sections;
}

function materialName(material) {
  for (const m of arrayOf(material)) {
    const name = valueOf(m, "Name");
    if (name) return String(name);
  }
  return null;
}

// The element's materials, or its type's when it has none of its own: one row per layer (with
// its thickness), constituent, profile or plain material, in the order the file gives them.
export function materialRows(data) {
  const collect = (holder) => {
    const rows = [];
    const walk = (item, depth) => {
      if (!item || typeof item !== "object" || depth > MAX_DEPTH) return;
      const kind = category(item);
      if (kind === "IFCMATERIALLAYER") {
        const name = materialName(item.Material) ?? valueOf(item, "Name") ?? "—";
        const thickness = item.LayerThickness;
        rows.push({
          name: String(name),
          value: thickness && "value" in thickness ? formatValue(thickness.value) : "—",
          measure: thickness ? { type: thickness.type ?? "IFCLENGTHMEASURE" } : null,
        });
        return;
      }
      if (kind === "IFCMATERIALCONSTITUENT" || kind === "IFCMATERIALPROFILE") {
        const name = materialName(item.Material) ?? valueOf(item, "Name") ?? "—";
        rows.push({ name: String(valueOf(item, "Name") ?? name), value: name, measure: null });
        return;
      }
      if (kind === "IFCMATERIAL") {
        rows.push({ name: "Material", value: String(valueOf(item, "Name") ?? "—"), measure: null });
        return;
      }
      for (const [key, member] of Object.entries(item)) {
        if (key.startsWith("_") || key === "AssociatedTo") continue;
        for (const child of arrayOf(member)) if (!("value" in child)) walk(child, depth + 1);
      }
    };
    for (const association of arrayOf(holder?.HasAssociations)) walk(association, 0);
    return rows;
  };
  const own = collect(data);
  if (own.length > 0) return own;
  for (const type of arrayOf(data?.IsDefinedBy).filter(isTypeObject)) {
    const rows = collect(type);
    if (rows.length > 0) return rows;
  }
  return [];
}
