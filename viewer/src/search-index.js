// The search over a model's elements: an index built once from each element's identity (GlobalId,
// name, class, type, storey) and its property values, and the queries the "Buscar" field takes:
//   text                      GlobalId, name, class, type or storey containing the text
//   IsExternal                elements whose property of that name is true
//   FireRating = EI60         a property's value (a set may be named: Pset_WallCommon.FireRating)
//   Width > 0,2   Width <= 3  numeric comparisons (=, !=, <, <=, >, >=; comma or point decimals)
// DOM-free, so that Node tests and benches time it on its own.

const OPERATORS = ["<=", ">=", "!=", "=", "<", ">"];
const CONDITION = /^\s*([^=<>!]+?)\s*(<=|>=|!=|=|<|>)\s*(.*?)\s*$/;
const IDENTIFIER = /^[A-Za-z_][\w]*(\.[A-Za-z_][\w ]*)?$/;

const fold = (text) =>
  String(text ?? "")
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase();

export class SearchIndex {
  constructor() {
    this.ids = [];
    this.categories = [];
    this.labels = [];
    this.haystacks = [];
    // folded property name -> { element positions, set names, folded texts, numbers, booleans }
    this.properties = new Map();
  }

  get size() {
    return this.ids.length;
  }

  // `element`: { id, guid, name, category, type, storey }; `properties`: [set, name, text, number, bool].
  add(element, properties = []) {
    const at = this.ids.length;
    this.ids.push(element.id);
    this.categories.push(element.category);
    this.labels.push(element.name || element.category);
    this.haystacks.push(
      fold([element.guid, element.name, element.category, element.type, element.storey].filter(Boolean).join("\n")),
    );
    for (const [set, name, text, number, bool] of properties) {
      const key = fold(name);
      let column = this.properties.get(key);
      if (!column) {
        column = { at: [], sets: [], setNames: [], texts: [], raw: [], numbers: [], bools: [] };
        this.properties.set(key, column);
      }
      column.name ??= name;
      column.at.push(at);
      column.sets.push(fold(set));
      column.setNames.push(set);
      column.texts.push(fold(text));
      column.raw.push(text);
      column.numbers.push(typeof number === "number" ? number : NaN);
      column.bools.push(bool === true ? 1 : bool === false ? 0 : -1);
    }
  }

  // Positions of the matching elements, in index order.
  match(query) {
    const text = String(query ?? "").trim();
    if (text === "") return [];
    const condition = parseCondition(text);
    if (condition) return this.matchCondition(condition);
    const needle = fold(text);
    const found = new Uint8Array(this.ids.length);
    for (let i = 0; i < this.haystacks.length; i++) if (this.haystacks[i].includes(needle)) found[i] = 1;
    // A bare property name also finds the elements for which it is true.
    if (IDENTIFIER.test(text)) for (const i of this.matchCondition({ ...splitName(text), truthy: true })) found[i] = 1;
    return positions(found);
  }

  matchCondition({ set, name, op, value, truthy }) {
    const column = this.properties.get(fold(name));
    if (!column) return [];
    const wantSet = set ? fold(set) : null;
    const number = value === undefined ? NaN : parseNumber(value);
    const folded = value === undefined ? null : fold(value);
    const boolean =
      folded === "si" || folded === "true" || folded === "verdadero"
        ? 1
        : folded === "no" || folded === "false" || folded === "falso"
          ? 0
          : -1;
    const hits = new Uint8Array(this.ids.length);
    for (let k = 0; k < column.at.length; k++) {
      if (wantSet && column.sets[k] !== wantSet) continue;
      if (truthy ? column.bools[k] === 1 : compare(column, k, op, number, folded, boolean)) hits[column.at[k]] = 1;
    }
    return positions(hits);
  }

  // The classes of the indexed elements, with their counts.
  classes() {
    const counts = {};
    for (const c of this.categories) counts[c] = (counts[c] ?? 0) + 1;
    return counts;
  }

  // "Set.Property" names that elements of `category` (any class when empty) carry.
  propertyNames(category) {
    const names = new Set();
    for (const column of this.properties.values()) {
      for (let k = 0; k < column.at.length; k++) {
        if (category && this.categories[column.at[k]] !== category) continue;
        names.add(`${column.setNames[k]}.${this.propertyOf(column, k)}`);
      }
    }
    return [...names].sort((a, b) => a.localeCompare(b));
  }

  propertyOf(column, k) {
    return column.names?.[k] ?? column.name;
  }

  // Elements of `category` grouped by their value of `property` ("Set.Property" or a bare name):
  // { groups: [{ value, ids }] by falling count, without: ids of every other element }.
  colourBy(category, property) {
    const { set, name } = splitName(property);
    const column = this.properties.get(fold(name));
    const wantSet = set ? fold(set) : null;
    const valueOf = new Array(this.ids.length);
    if (column) {
      for (let k = 0; k < column.at.length; k++) {
        const at = column.at[k];
        if (wantSet && column.sets[k] !== wantSet) continue;
        if (category && this.categories[at] !== category) continue;
        if (valueOf[at] === undefined) valueOf[at] = column.raw[k];
      }
    }
    const groups = new Map();
    const without = [];
    for (let i = 0; i < this.ids.length; i++) {
      const value = valueOf[i];
      if (value === undefined) {
        without.push(this.ids[i]);
        continue;
      }
      let ids = groups.get(value);
      if (!ids) groups.set(value, (ids = []));
      ids.push(this.ids[i]);
    }
    const sorted = [...groups].map(([value, ids]) => ({ value, ids }));
    sorted.sort((a, b) => b.ids.length - a.ids.length || a.value.localeCompare(b.value, "es", { numeric: true }));
    return { groups: sorted, without };
  }

  // The answer the field shows: the first `limit` hits, the total and the count per class.
  search(query, limit = 200) {
    const hits = this.match(query);
    const byClass = {};
    for (const i of hits) byClass[this.categories[i]] = (byClass[this.categories[i]] ?? 0) + 1;
    return {
      total: hits.length,
      byClass,
      ids: hits.map((i) => this.ids[i]),
      results: hits
        .slice(0, limit)
        .map((i) => ({ id: this.ids[i], label: this.labels[i], category: this.categories[i] })),
    };
  }
}

// The marked positions, in index order.
function positions(marks) {
  const out = [];
  for (let i = 0; i < marks.length; i++) if (marks[i]) out.push(i);
  return out;
}

function compare(column, k, op, number, folded, boolean) {
  if (!Number.isNaN(number) && !Number.isNaN(column.numbers[k])) {
    const v = column.numbers[k];
    // Values compare at the precision the user typed them with, as they read them.
    const equal = Math.abs(v - number) <= 1e-9 * Math.max(1, Math.abs(number));
    switch (op) {
      case "=":
        return equal;
      case "!=":
        return !equal;
      case "<":
        return v < number && !equal;
      case "<=":
        return v < number || equal;
      case ">":
        return v > number && !equal;
      case ">=":
        return v > number || equal;
    }
  }
  if (boolean !== -1 && column.bools[k] !== -1) {
    if (op === "=") return column.bools[k] === boolean;
    if (op === "!=") return column.bools[k] !== boolean;
  }
  if (op === "=") return column.texts[k] === folded;
  if (op === "!=") return column.texts[k] !== folded;
  return false;
}

function parseNumber(text) {
  const cleaned = String(text).trim().replace(",", ".");
  return /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(cleaned) ? Number(cleaned) : NaN;
}

function splitName(text) {
  const dot = text.lastIndexOf(".");
  return dot > 0
    ? { set: text.slice(0, dot).trim(), name: text.slice(dot + 1).trim() }
    : { set: null, name: text.trim() };
}

export function parseCondition(text) {
  if (!OPERATORS.some((op) => text.includes(op))) return null;
  const match = CONDITION.exec(text);
  if (!match) return null;
  const [, left, op, value] = match;
  return { ...splitName(left), op, value: value.replace(/^["']|["']$/g, "") };
}
