// The model tree's data: the spatial structure the fragments kit reports for each model, turned
// into nodes that can be expanded, counted and hidden, and the list of classes. Kept free of the
// DOM so that it can be checked, and timed on large models, on its own.

// Containers of the spatial structure: their children are listed one by one, while the elements
// below them are grouped by class.
const CONTAINERS = new Set([
  "IFCPROJECT",
  "IFCSITE",
  "IFCBUILDING",
  "IFCBUILDINGSTOREY",
  "IFCFACILITY",
  "IFCBUILDINGPART",
]);
export const STOREY = "IFCBUILDINGSTOREY";

export const isContainer = (category) => CONTAINERS.has(category);

function makeNode(id, kind, fields) {
  return { id, kind, children: [], parent: null, count: 0, ...fields };
}

function adopt(parent, child) {
  child.parent = parent;
  parent.children.push(child);
}

// The kit's structure alternates class entries (a category, no id) and item entries (an id,
// no category). Returns the model's root node and an index from local id to item node.
export function buildModelTree(modelKey, label, spatial) {
  const root = makeNode(`m${modelKey}`, "model", { modelKey, label });
  const index = new Map();

  const addItem = (parent, entry, category) => {
    const node = makeNode(`m${modelKey}:${entry.localId}`, "item", { modelKey, localId: entry.localId, category });
    index.set(entry.localId, node);
    adopt(parent, node);
    addChildren(node, entry.children ?? []);
    return node;
  };

  const addChildren = (parent, entries) => {
    for (const entry of entries) {
      if (entry.localId === null || entry.localId === undefined) {
        const category = entry.category ?? "";
        const items = entry.children ?? [];
        if (isContainer(category) || parent.kind === "model") {
          for (const item of items) addItem(parent, item, category);
        } else {
          const group = makeNode(`${parent.id}/${category}`, "group", { modelKey, category });
          adopt(parent, group);
          for (const item of items) addItem(group, item, category);
        }
      } else {
        addItem(parent, entry, entry.category ?? parent.category ?? "");
      }
    }
  };

  if (spatial) addChildren(root, [spatial]);
  countItems(root);
  return { root, index };
}

// A class group counts its elements; any other node the items at and below it, itself
// included when it is one.
function countItems(node) {
  let count = node.kind === "item" ? 1 : 0;
  for (const child of node.children) count += countItems(child);
  node.count = node.kind === "group" ? node.children.length : count;
  return count;
}

// One node per class across the given model trees, with its items as children (in the order of
// the structure), sorted by class name. Containers are left out: they are the tree's own levels.
export function buildClassList(modelTrees) {
  const byClass = new Map();
  const walk = (node) => {
    if (node.kind === "item" && !isContainer(node.category)) {
      let group = byClass.get(node.category);
      if (!group) {
        group = makeNode(`c:${node.category}`, "group", { category: node.category });
        byClass.set(node.category, group);
      }
      group.children.push(
        makeNode(`c:${node.id}`, "item", {
          modelKey: node.modelKey,
          localId: node.localId,
          category: node.category,
          count: 1,
          source: node,
        }),
      );
    }
    for (const child of node.children) walk(child);
  };
  for (const tree of modelTrees) walk(tree.root);
  const classes = [...byClass.values()].sort((a, b) => a.category.localeCompare(b.category));
  for (const group of classes) {
    group.count = group.children.length;
    for (const child of group.children) child.parent = group;
  }
  return classes;
}

// One node per type object across the given model trees, with the elements of that type as
// children, sorted by type name; `typesOf(modelKey)` gives a model's types as
// [{ id, name, category, ids }]. A type's own row counts its elements.
export function buildTypeList(modelTrees, typesOf) {
  const groups = [];
  for (const tree of modelTrees) {
    const key = tree.root.modelKey;
    for (const type of typesOf(key) ?? []) {
      const group = makeNode(`t:m${key}:${type.id}`, "group", {
        category: type.category,
        label: type.name || type.category,
        modelKey: key,
      });
      for (const id of type.ids) {
        const source = tree.index.get(id);
        if (!source) continue;
        const child = makeNode(`t:${source.id}`, "item", {
          modelKey: key,
          localId: id,
          category: source.category,
          count: 1,
          source,
        });
        child.parent = group;
        group.children.push(child);
      }
      group.count = group.children.length;
      if (group.count > 0) groups.push(group);
    }
  }
  return groups.sort((a, b) => a.label.localeCompare(b.label) || a.id.localeCompare(b.id));
}

// Storeys listed by elevation, lowest first, wherever they sit among their siblings;
// `elevationOf(node)` gives a storey's elevation or undefined when it is not known.
export function orderStoreys(root, elevationOf) {
  const walk = (node) => {
    const at = [];
    node.children.forEach((child, i) => {
      if (child.kind === "item" && child.category === STOREY) at.push(i);
    });
    if (at.length > 1) {
      const storeys = at.map((i) => node.children[i]);
      const height = (n) => elevationOf(n) ?? Number.POSITIVE_INFINITY;
      storeys.sort((a, b) => height(a) - height(b));
      at.forEach((i, k) => {
        node.children[i] = storeys[k];
      });
    }
    for (const child of node.children) walk(child);
  };
  walk(root);
  return root;
}

// Every item at and below a node, as [modelKey, localId] pairs grouped per model.
export function itemsUnder(node, into = new Map()) {
  const walk = (n) => {
    if (n.kind === "item") {
      let ids = into.get(n.modelKey);
      if (!ids) into.set(n.modelKey, (ids = []));
      ids.push(n.localId);
    }
    // A class list entry stands for its structure node, whose children are the item's parts.
    for (const child of (n.source ?? n).children) walk(child);
  };
  walk(node);
  return into;
}

// The rows to draw: the given roots and, below every expanded node, its children, depth first.
// Each row carries what an ARIA tree needs (level, position in its set, set size). A node shows
// at most `shown(node)` children; a row `{ more, node }` stands for the rest.
export const PAGE_SIZE = 500;
export function visibleRows(roots, expanded, shown = () => PAGE_SIZE) {
  const rows = [];
  const walk = (nodes, level, parent) => {
    const limit = parent ? shown(parent) : Infinity;
    const count = Math.min(nodes.length, limit);
    for (let i = 0; i < count; i++) {
      const node = nodes[i];
      rows.push({ node, level, posinset: i + 1, setsize: nodes.length });
      if (node.children.length > 0 && expanded.has(node.id)) walk(node.children, level + 1, node);
    }
    if (count < nodes.length) rows.push({ more: nodes.length - count, node: parent, level });
  };
  walk(roots, 1, null);
  return rows;
}

// The ids of the nodes above a node, outermost first: what must be expanded to show it.
export function ancestorIds(node) {
  const ids = [];
  for (let p = node.parent; p; p = p.parent) ids.unshift(p.id);
  return ids;
}

// The storey that holds an item, or else the nearest container above it.
export function containerOf(node) {
  let nearest = null;
  for (let p = node?.parent; p; p = p.parent) {
    if (p.kind !== "item") continue;
    if (p.category === STOREY) return p;
    if (!nearest && isContainer(p.category)) nearest = p;
  }
  return nearest;
}

// How many items at and below a node are hidden: "visible", "hidden" or "mixed".
export function visibilityOf(node, hidden) {
  let total = 0;
  let off = 0;
  const walk = (n) => {
    if (n.kind === "item") {
      total++;
      if (hidden.get(n.modelKey)?.has(n.localId)) off++;
    }
    for (const child of (n.source ?? n).children) walk(child);
  };
  walk(node);
  if (off === 0) return "visible";
  return off === total ? "hidden" : "mixed";
}
