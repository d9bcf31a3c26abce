// An IFC file's element data read straight from the file with web-ifc: the relations the viewer
// follows (property and quantity sets, types, classifications, materials, containment and
// aggregation), each element's complete record for the properties panel, and the rows the
// search index is built from. DOM-free: the model data worker runs it, and so do Node tests and
// the benches.
import { QUANTITY_MEASURES, attributeValue, plainValue, projectUnits, readUnit } from "./ifc-values.js";
import { valueText } from "./panel-values.js";

// Attributes that are references or bookkeeping, never shown as an element's own data.
const SKIPPED_ATTRIBUTES = new Set([
  "GlobalId",
  "OwnerHistory",
  "ObjectPlacement",
  "Representation",
  "expressID",
  "type",
]);

const REL = {
  properties: "IFCRELDEFINESBYPROPERTIES",
  type: "IFCRELDEFINESBYTYPE",
  classification: "IFCRELASSOCIATESCLASSIFICATION",
  material: "IFCRELASSOCIATESMATERIAL",
  contained: "IFCRELCONTAINEDINSPATIALSTRUCTURE",
  aggregates: "IFCRELAGGREGATES",
  nests: "IFCRELNESTS",
};

const refsOf = (member) =>
  (Array.isArray(member) ? member : member ? [member] : []).map((r) => r?.value).filter(Boolean);

function pushTo(map, key, value) {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

// Reads lines of an open web-ifc model, each marked with its class name in capitals.
export function lineReader(api, modelID, WEBIFC) {
  const line = (id) => {
    if (!id) return null;
    let read;
    try {
      read = api.GetLine(modelID, id, false);
    } catch {
      return null;
    }
    if (!read) return null;
    read.__class = api.GetNameFromTypeCode(read.type).toUpperCase();
    return read;
  };
  const ids = (className, inherited = false) => {
    const code = WEBIFC[className];
    if (code === undefined) return [];
    const vector = api.GetLineIDsWithType(modelID, code, inherited);
    const out = new Array(vector.size());
    for (let i = 0; i < out.length; i++) out[i] = vector.get(i);
    return out;
  };
  return { line, ids };
}

export class IfcData {
  // `reader` is what lineReader gives.
  constructor({ line, ids }) {
    this.line = line;
    this.ids = ids;
    const [projectId] = ids("IFCPROJECT");
    this.project = line(projectId);
    this.units = projectUnits(line, this.project);
    this.definedBy = new Map(); // object -> property/quantity set ids
    this.typeOf = new Map(); // object -> type id
    this.classifiedBy = new Map(); // object -> classification reference ids
    this.materialOf = new Map(); // object -> material definition ids
    this.containerOf = new Map(); // element -> spatial structure id
    this.parentOf = new Map(); // part -> whole id (aggregation, nesting)
    this.readRelations();
  }

  readRelations() {
    const { line, ids } = this;
    for (const id of ids(REL.properties)) {
      const rel = line(id);
      for (const definition of refsOf(rel?.RelatingPropertyDefinition))
        for (const object of refsOf(rel.RelatedObjects)) pushTo(this.definedBy, object, definition);
    }
    for (const id of ids(REL.type)) {
      const rel = line(id);
      const [type] = refsOf(rel?.RelatingType);
      for (const object of refsOf(rel?.RelatedObjects)) this.typeOf.set(object, type);
    }
    for (const id of ids(REL.classification)) {
      const rel = line(id);
      const [reference] = refsOf(rel?.RelatingClassification);
      for (const object of refsOf(rel?.RelatedObjects)) pushTo(this.classifiedBy, object, reference);
    }
    for (const id of ids(REL.material)) {
      const rel = line(id);
      const [material] = refsOf(rel?.RelatingMaterial);
      for (const object of refsOf(rel?.RelatedObjects)) pushTo(this.materialOf, object, material);
    }
    for (const id of ids(REL.contained)) {
      const rel = line(id);
      const [structure] = refsOf(rel?.RelatingStructure);
      for (const element of refsOf(rel?.RelatedElements)) this.containerOf.set(element, structure);
    }
    for (const name of [REL.aggregates, REL.nests]) {
      for (const id of ids(name)) {
        const rel = line(id);
        const [whole] = refsOf(rel?.RelatingObject);
        for (const part of refsOf(rel?.RelatedObjects)) if (!this.parentOf.has(part)) this.parentOf.set(part, whole);
      }
    }
    // A type object's own sets.
    this.typeSets = (type) => refsOf(type?.HasPropertySets);
  }

  text(item, attribute) {
    const v = item?.[attribute]?.value;
    return v === undefined || v === null ? "" : String(v);
  }

  // The element's attributes as rows, in schema order, without empty ones.
  attributeRows(item) {
    const rows = [];
    for (const [key, raw] of Object.entries(item)) {
      if (SKIPPED_ATTRIBUTES.has(key) || key.startsWith("_")) continue;
      if (raw === null || raw === undefined) continue;
      if (raw?.type === 5 || (Array.isArray(raw) && raw.some((r) => r?.type === 5))) continue; // references
      const value = attributeValue(key, raw, this.units);
      if (value.kind === "none" || (value.kind === "text" && value.value === "")) continue;
      rows.push({ name: key, value });
    }
    return rows;
  }

  // One property as a row (single, enumerated, list, bounded, table, complex, reference).
  propertyRow(property, depth = 0) {
    const kind = property.__class;
    const name = this.text(property, "Name");
    const ownUnit = property.Unit ? readUnit(this.line, property.Unit.value) : null;
    const options = { units: this.units, ownUnit };
    let value;
    if (kind === "IFCPROPERTYSINGLEVALUE") value = plainValue(property.NominalValue, options);
    else if (kind === "IFCPROPERTYENUMERATEDVALUE") value = plainValue(property.EnumerationValues ?? [], options);
    else if (kind === "IFCPROPERTYLISTVALUE") value = plainValue(property.ListValues ?? [], options);
    else if (kind === "IFCPROPERTYBOUNDEDVALUE") {
      value = {
        kind: "range",
        lower: plainValue(property.LowerBoundValue, options),
        upper: plainValue(property.UpperBoundValue, options),
        setPoint: plainValue(property.SetPointValue, options),
      };
    } else if (kind === "IFCPROPERTYTABLEVALUE") {
      const defining = plainValue(property.DefiningValues ?? [], options);
      const defined = plainValue(property.DefinedValues ?? [], options);
      value = { kind: "table", defining, defined };
    } else if (kind === "IFCPROPERTYREFERENCEVALUE") {
      const target = this.line(property.PropertyReference?.value);
      value = { kind: "text", value: target ? this.text(target, "Name") || target.__class : "" };
    } else if (kind === "IFCCOMPLEXPROPERTY" && depth < 3) {
      const parts = refsOf(property.HasProperties)
        .map((id) => this.line(id))
        .filter(Boolean)
        .map((p) => this.propertyRow(p, depth + 1));
      return { name, value: { kind: "complex", rows: parts } };
    } else if (QUANTITY_MEASURES[kind]) {
      const member = Object.keys(property).find(
        (k) => /Value$/.test(k) && property[k] && typeof property[k] === "object",
      );
      value = plainValue(property[member], { ...options, measure: QUANTITY_MEASURES[kind] });
      // IFC2X3 writes quantities as bare numbers; the quantity's class says what they measure.
      if (value.kind === "number" && !value.unit) {
        const fixed = plainValue({ ...property[member], name: QUANTITY_MEASURES[kind] }, options);
        value = fixed;
      }
    } else {
      value = { kind: "none", value: null };
    }
    return { name, value };
  }

  // A property or quantity set as { title, rows }; shared sets are read once while indexing.
  setSection(definition) {
    const kept = this.memo?.get(definition);
    if (kept !== undefined) return kept;
    const section = this.readSection(definition);
    this.memo?.set(definition, section);
    return section;
  }

  readSection(definition) {
    const set = this.line(definition);
    if (!set) return null;
    const members = set.__class === "IFCELEMENTQUANTITY" ? set.Quantities : set.HasProperties;
    const rows = refsOf(members)
      .map((id) => this.line(id))
      .filter(Boolean)
      .map((p) => this.propertyRow(p));
    if (set.__class !== "IFCELEMENTQUANTITY" && set.__class !== "IFCPROPERTYSET") {
      // Predefined sets (door lining, window panel...): their attributes are their properties.
      // Each attribute is a property of the set, listed even when the file leaves it unset, as
      // a property without a value is.
      for (const [key, raw] of Object.entries(set)) {
        if (SKIPPED_ATTRIBUTES.has(key) || key.startsWith("_") || key === "Name" || key === "Description") continue;
        if (raw?.type === 5 || (Array.isArray(raw) && raw.some((r) => r?.type === 5))) continue;
        if (key === "ShapeAspectStyle") continue;
        rows.push({ name: key, value: attributeValue(key, raw, this.units) });
      }
    }
    return { title: this.text(set, "Name") || set.__class, rows, setClass: set.__class };
  }

  // Every set the element has: its own, then its type's, each property listed once; an own
  // set's property takes the place of the type's of the same set and name.
  propertySets(id) {
    const own = [];
    for (const definition of this.definedBy.get(id) ?? []) {
      const line = this.line(definition);
      // IFC2X3 files may also relate the type through property definitions; sets only here.
      if (!line || !/PROPERTYSET|ELEMENTQUANTITY|^IFCDOOR|^IFCWINDOW|^IFCPERMEABLE/.test(line.__class)) continue;
      const section = this.setSection(definition);
      if (!section) continue;
      // Sets are known by name: two of one name (exporters write them) read as one.
      const same = own.find((s) => s.title === section.title);
      if (!same) own.push({ ...section, rows: [...section.rows] });
      else for (const row of section.rows) if (!same.rows.some((r) => r.name === row.name)) same.rows.push(row);
    }
    const type = this.line(this.typeOf.get(id));
    const inherited = [];
    if (type) {
      const typeName = this.text(type, "Name") || type.__class;
      for (const definition of this.typeSets(type)) {
        const section = this.setSection(definition);
        if (!section) continue;
        const overridden = new Set(
          own.filter((s) => s.title === section.title).flatMap((s) => s.rows.map((r) => r.name)),
        );
        const rows = section.rows.filter((r) => !overridden.has(r.name));
        if (rows.length > 0) inherited.push({ ...section, rows, inherited: typeName });
      }
    }
    return [...own, ...inherited];
  }

  // The classification references of the element, or of its type where the element has none.
  classificationRows(id) {
    let refs = this.classifiedBy.get(id) ?? [];
    if (refs.length === 0) refs = this.classifiedBy.get(this.typeOf.get(id)) ?? [];
    const rows = [];
    for (const ref of refs) {
      const chain = [];
      let item = this.line(ref);
      let system = "";
      for (let guard = 0; item && guard < 16; guard++) {
        if (item.__class === "IFCCLASSIFICATION") {
          system = this.text(item, "Name") || this.text(item, "Source");
          const edition = this.text(item, "Edition");
          if (edition) system = `${system} ${edition}`;
          break;
        }
        chain.unshift(item);
        item = this.line(item.ReferencedSource?.value);
      }
      const own = chain[chain.length - 1];
      if (!own && !system) continue;
      // IFC2X3 names the code ItemReference, IFC4 Identification.
      const code = own ? this.text(own, "Identification") || this.text(own, "ItemReference") : "";
      const name = own ? this.text(own, "Name") : "";
      const path = chain
        .slice(0, -1)
        .map((r) => this.text(r, "Identification") || this.text(r, "ItemReference"))
        .filter(Boolean);
      rows.push({
        name: system || "Clasificación",
        value: { kind: "text", value: [code, name].filter(Boolean).join(" ") || system },
        note: path.length > 0 ? path.join(" › ") : null,
        classification: { system, code, name, path },
      });
    }
    return rows;
  }

  materialName(id) {
    const material = this.line(id);
    return material ? this.text(material, "Name") : "";
  }

  materialCategory(id) {
    const material = this.line(id);
    return material ? this.text(material, "Category") : "";
  }

  // Layers with their thickness, profiles, constituents and plain materials, with categories.
  materialRowsOf(id, depth = 0) {
    const item = this.line(id);
    if (!item || depth > 4) return [];
    const rows = [];
    const category = (own, materialId) => own || this.materialCategory(materialId);
    switch (item.__class) {
      case "IFCMATERIAL":
        rows.push({
          name: "Material",
          value: { kind: "text", value: this.text(item, "Name") },
          note: this.text(item, "Category") || null,
        });
        break;
      case "IFCMATERIALLIST":
        for (const m of refsOf(item.Materials)) rows.push(...this.materialRowsOf(m, depth + 1));
        break;
      case "IFCMATERIALLAYERSETUSAGE":
        rows.push(...this.materialRowsOf(item.ForLayerSet?.value, depth + 1));
        break;
      case "IFCMATERIALLAYERSET":
        for (const layer of refsOf(item.MaterialLayers)) rows.push(...this.materialRowsOf(layer, depth + 1));
        break;
      case "IFCMATERIALLAYER":
      case "IFCMATERIALLAYERWITHOFFSETS": {
        const material = item.Material?.value;
        const label = [this.materialName(material), this.text(item, "Name")].filter(Boolean);
        rows.push({
          name: label[0] ?? "Capa",
          value: plainValue(item.LayerThickness, { units: this.units, measure: "IFCLENGTHMEASURE" }),
          note: [label[1], category(this.text(item, "Category"), material)].filter(Boolean).join(" · ") || null,
          layer: true,
        });
        break;
      }
      case "IFCMATERIALPROFILESETUSAGE":
      case "IFCMATERIALPROFILESETUSAGETAPERING":
        rows.push(...this.materialRowsOf(item.ForProfileSet?.value, depth + 1));
        break;
      case "IFCMATERIALPROFILESET":
        for (const p of refsOf(item.MaterialProfiles)) rows.push(...this.materialRowsOf(p, depth + 1));
        break;
      case "IFCMATERIALPROFILE":
      case "IFCMATERIALPROFILEWITHOFFSETS": {
        const material = item.Material?.value;
        const profile = this.line(item.Profile?.value);
        rows.push({
          name: this.text(item, "Name") || "Perfil",
          value: { kind: "text", value: this.materialName(material) },
          note:
            [profile ? this.text(profile, "ProfileName") : "", category(this.text(item, "Category"), material)]
              .filter(Boolean)
              .join(" · ") || null,
        });
        break;
      }
      case "IFCMATERIALCONSTITUENTSET":
        for (const c of refsOf(item.MaterialConstituents)) rows.push(...this.materialRowsOf(c, depth + 1));
        break;
      case "IFCMATERIALCONSTITUENT": {
        const material = item.Material?.value;
        rows.push({
          name: this.text(item, "Name") || "Componente",
          value: { kind: "text", value: this.materialName(material) },
          note: category(this.text(item, "Category"), material) || null,
        });
        break;
      }
      default:
        break;
    }
    return rows;
  }

  materialRows(id) {
    const own = (this.materialOf.get(id) ?? []).flatMap((m) => this.materialRowsOf(m));
    if (own.length > 0) return own;
    return (this.materialOf.get(this.typeOf.get(id)) ?? []).flatMap((m) => this.materialRowsOf(m));
  }

  // A spatial element or whole as a person names it: a room's number with its name.
  labelOf(item) {
    if (!item) return "";
    const name = this.text(item, "Name");
    const longName = this.text(item, "LongName");
    if (longName && longName !== name) return name ? `${name} ${longName}` : longName;
    return name || item.__class;
  }

  placeRows(id) {
    const rows = [];
    const container = this.line(this.containerOf.get(id));
    if (container)
      rows.push({
        name: "Contenido en",
        value: { kind: "text", value: this.labelOf(container) },
        note: container.__class,
      });
    let parentId = this.parentOf.get(id);
    for (let guard = 0; parentId && guard < 16; guard++) {
      const parent = this.line(parentId);
      if (!parent) break;
      rows.push({
        name: guard === 0 ? "Parte de" : "En",
        value: { kind: "text", value: this.labelOf(parent) },
        note: parent.__class,
      });
      parentId = this.parentOf.get(parentId) ?? this.containerOf.get(parentId);
    }
    return rows;
  }

  // The storey (or nearest spatial structure) holding the element, climbing aggregation.
  storeyOf(id) {
    let at = id;
    for (let guard = 0; at && guard < 16; guard++) {
      const holder = this.containerOf.get(at) ?? this.parentOf.get(at);
      if (!holder) return null;
      const line = this.line(holder);
      if (line?.__class === "IFCBUILDINGSTOREY") return line;
      at = holder;
    }
    return null;
  }

  // Everything the panel shows for one element, or null when the file has no such line.
  element(id) {
    const item = this.line(id);
    if (!item) return null;
    const type = this.line(this.typeOf.get(id));
    const sections = [];
    const attributes = this.attributeRows(item);
    if (attributes.length > 0) sections.push({ kind: "attributes", title: "Atributos", rows: attributes });
    for (const set of this.propertySets(id)) sections.push({ kind: "set", ...set });
    const classification = this.classificationRows(id);
    if (classification.length > 0)
      sections.push({ kind: "classification", title: "Clasificación", rows: classification });
    const materials = this.materialRows(id);
    if (materials.length > 0) sections.push({ kind: "materials", title: "Materiales", rows: materials });
    if (type) {
      const rows = [
        { name: "Nombre", value: { kind: "text", value: this.text(type, "Name") || type.__class }, note: type.__class },
      ];
      for (const attribute of ["PredefinedType", "ElementType", "Tag"]) {
        const v = this.text(type, attribute);
        if (v) rows.push({ name: attribute, value: { kind: "text", value: v } });
      }
      sections.push({ kind: "type", title: "Tipo", rows });
    }
    const place = this.placeRows(id);
    if (place.length > 0) sections.push({ kind: "place", title: "Ubicación", rows: place });
    return {
      localId: id,
      category: item.__class,
      guid: this.text(item, "GlobalId") || null,
      name: this.text(item, "Name"),
      title: this.labelOf(item) === item.__class ? this.text(item, "Name") : this.labelOf(item),
      sections,
    };
  }

  // Fills a SearchIndex with every product of the file: identity, type, storey, properties.
  fillIndex(index) {
    this.memo = new Map();
    const storeyNames = new Map();
    try {
      for (const id of this.ids("IFCPRODUCT", true)) {
        const item = this.line(id);
        if (!item?.GlobalId) continue;
        const type = this.line(this.typeOf.get(id));
        const storey = this.storeyOf(id);
        if (storey && !storeyNames.has(storey.expressID)) storeyNames.set(storey.expressID, this.labelOf(storey));
        const properties = [];
        for (const set of this.propertySets(id)) {
          for (const row of set.rows) {
            const { text } = valueText(row.value);
            const v = row.value;
            properties.push([
              set.title,
              row.name,
              text,
              v.kind === "number" ? v.value : null,
              v.kind === "boolean" ? v.value : null,
            ]);
          }
        }
        index.add(
          {
            id,
            guid: this.text(item, "GlobalId"),
            name: this.labelOf(item) === item.__class ? "" : this.labelOf(item),
            category: item.__class,
            type: type ? this.text(type, "Name") : "",
            storey: storey ? storeyNames.get(storey.expressID) : "",
          },
          properties,
        );
      }
    } finally {
      this.memo = null;
    }
    return index;
  }

  // The storeys with their elevations in the file's length unit, lowest first.
  storeys() {
    return this.ids("IFCBUILDINGSTOREY")
      .map((id) => this.line(id))
      .filter(Boolean)
      .map((s) => ({
        id: s.expressID,
        name: this.labelOf(s),
        elevation: attributeValue("Elevation", s.Elevation, this.units),
      }))
      .sort((a, b) => (a.elevation.value ?? 0) - (b.elevation.value ?? 0));
  }

  // The type objects that type some element, with those elements.
  types() {
    const byType = new Map();
    for (const [object, type] of this.typeOf) pushTo(byType, type, object);
    const out = [];
    for (const [id, ids] of byType) {
      const type = this.line(id);
      if (type) out.push({ id, name: this.text(type, "Name"), category: type.__class, ids });
    }
    return out;
  }

  // Rows of the element table: each element's identity and the value of every "Set.Property"
  // column (the texts the panel shows, and numbers for sorting); with the property columns the
  // elements offer, in the order met.
  tableRows(ids, columns) {
    const offered = new Set();
    const rows = [];
    for (const id of ids) {
      const item = this.line(id);
      if (!item) continue;
      const type = this.line(this.typeOf.get(id));
      const storey = this.storeyOf(id);
      const values = new Map();
      for (const set of this.propertySets(id)) {
        for (const row of set.rows) {
          const key = `${set.title}.${row.name}`;
          offered.add(key);
          if (!values.has(key)) values.set(key, row.value);
        }
      }
      const cells = columns.map((key) => {
        const value = values.get(key);
        if (!value) return { text: "", number: null };
        const { text, unit } = valueText(value);
        return { text: unit ? `${text} ${unit}` : text, number: value.kind === "number" ? value.value : null };
      });
      rows.push({
        id,
        guid: this.text(item, "GlobalId"),
        name: this.labelOf(item) === item.__class ? "" : this.labelOf(item),
        category: item.__class,
        type: type ? this.text(type, "Name") : "",
        storey: storey ? this.labelOf(storey) : "",
        cells,
      });
    }
    return { rows, offered: [...offered] };
  }
}
