// The navigation's data logic without a browser: the model tree from the kit's spatial
// structure.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  buildModelTree,
  buildClassList,
  visibleRows,
  itemsUnder,
  containerOf,
  visibilityOf,
  ancestorIds,
  buildTypeList,
  orderStoreys,
} from "../../viewer/src/tree-data.js";

// The kit's shape: class entries (category, no id) alternate with item entries (id, no category).
const cls = (category, ...children) => ({ category, localId: null, children });
const item = (localId, ...children) => ({ category: null, localId, children });
const spatial = cls(
  "IFCPROJECT",
  item(
    1,
    cls(
      "IFCSITE",
      item(
        2,
        cls(
          "IFCBUILDING",
          item(
            3,
            cls(
              "IFCBUILDINGSTOREY",
              item(
                10,
                cls("IFCWALL", item(100), item(101)),
                cls("IFCCURTAINWALL", item(110, cls("IFCPLATE", item(111), item(112)))),
              ),
              item(20, cls("IFCSLAB", item(200)), cls("IFCSPACE", item(210, cls("IFCFURNITURE", item(211))))),
            ),
          ),
        ),
      ),
    ),
  ),
);

test("model tree", async (t) => {
  const tree = buildModelTree(7, "casa.ifc", spatial);
  const label = (n) =>
    n.kind === "group" ? `${n.category}(${n.count})` : n.kind === "model" ? n.label : `${n.localId}`;

  await t.test("containers are levels, elements are grouped by class with counts", () => {
    const [project] = tree.root.children;
    assert.equal(project.localId, 1);
    const building = project.children[0].children[0];
    assert.deepEqual(building.children.map(label), ["10", "20"]);
    const [ground, first] = building.children;
    assert.deepEqual(ground.children.map(label), ["IFCWALL(2)", "IFCCURTAINWALL(1)"]);
    assert.deepEqual(first.children.map(label), ["IFCSLAB(1)", "IFCSPACE(1)"]);
    assert.equal(tree.root.count, 13);
    assert.equal(tree.index.get(111).category, "IFCPLATE");
    assert.equal(tree.index.get(10).category, "IFCBUILDINGSTOREY");
  });

  await t.test("an element's storey is the nearest storey above it, through parts and spaces", () => {
    assert.equal(containerOf(tree.index.get(111)).localId, 10);
    assert.equal(containerOf(tree.index.get(211)).localId, 20);
    assert.equal(containerOf(tree.index.get(3)).localId, 2, "above the storeys the nearest container");
    assert.equal(containerOf(null), null);
  });

  await t.test("rows are drawn only below expanded nodes, with their ARIA positions", () => {
    const wallGroup = tree.index.get(10).children[0];
    const expanded = new Set([tree.root.id, ...ancestorIds(wallGroup), wallGroup.id]);
    const rows = visibleRows([tree.root], expanded).map((r) => [label(r.node), r.level, r.posinset, r.setsize]);
    assert.deepEqual(rows, [
      ["casa.ifc", 1, 1, 1],
      ["1", 2, 1, 1],
      ["2", 3, 1, 1],
      ["3", 4, 1, 1],
      ["10", 5, 1, 2],
      ["IFCWALL(2)", 6, 1, 2],
      ["100", 7, 1, 2],
      ["101", 7, 2, 2],
      ["IFCCURTAINWALL(1)", 6, 2, 2],
      ["20", 5, 2, 2],
    ]);
  });

  await t.test("a long group shows one page and a row that stands for the rest", () => {
    const wallGroup = tree.index.get(10).children[0];
    const rows = visibleRows([wallGroup], new Set([wallGroup.id]), () => 1);
    assert.deepEqual(
      rows.map((r) => (r.more ? `+${r.more}` : label(r.node))),
      ["IFCWALL(2)", "100", "+1"],
    );
  });

  await t.test("classes across models, without the containers, sorted, with their items", () => {
    const other = buildModelTree(8, "otro.ifc", cls("IFCPROJECT", item(1, cls("IFCWALL", item(5)))));
    const classes = buildClassList([tree, other]);
    assert.deepEqual(classes.map(label), [
      "IFCCURTAINWALL(1)",
      "IFCFURNITURE(1)",
      "IFCPLATE(2)",
      "IFCSLAB(1)",
      "IFCSPACE(1)",
      "IFCWALL(3)",
    ]);
    const walls = classes.at(-1);
    assert.deepEqual(
      [...itemsUnder(walls)],
      [
        [7, [100, 101]],
        [8, [5]],
      ],
    );
    // A class entry stands for the element with its parts: hiding a curtain wall hides its plates.
    assert.deepEqual([...itemsUnder(classes[0])], [[7, [110, 111, 112]]]);
  });

  await t.test("a node is visible, hidden or mixed by what is hidden below it", () => {
    const ground = tree.index.get(10);
    assert.equal(visibilityOf(ground, new Map()), "visible");
    assert.equal(visibilityOf(ground, new Map([[7, new Set([100])]])), "mixed");
    assert.equal(visibilityOf(ground, new Map([[7, new Set([10, 100, 101, 110, 111, 112])]])), "hidden");
    assert.equal(
      visibilityOf(ground, new Map([[8, new Set([10, 100, 101, 110, 111, 112])]])),
      "visible",
      "another model's ids",
    );
  });

  await t.test("an empty structure gives a model with nothing below it", () => {
    const empty = buildModelTree(9, "vacío.ifc", null);
    assert.equal(empty.root.count, 0);
    assert.deepEqual(visibleRows([empty.root], new Set([empty.root.id])).length, 1);
  });
});

test("storeys by elevation, and elements grouped by type", () => {
  const building = cls(
    "IFCPROJECT",
    item(
      1,
      cls(
        "IFCBUILDING",
        item(3, cls("IFCBUILDINGSTOREY", item(30), item(10), item(20), item(40)), cls("IFCSPACE", item(50))),
      ),
    ),
  );
  const { root, index } = buildModelTree(1, "m.ifc", building);
  // The file lists 30, 10, 20, 40; 40 has no elevation and goes last; the space keeps its place.
  const heights = new Map([
    [10, -1.25],
    [20, 0],
    [30, 3.1],
  ]);
  orderStoreys(root, (n) => heights.get(n.localId));
  const order = (id) => index.get(id).children.map((c) => c.localId ?? c.category);
  assert.deepEqual(order(3), [10, 20, 30, 40, "IFCSPACE"]);

  const tree = buildModelTree(7, "t.ifc", spatial);
  const types = [
    { id: 900, name: "Muro 200", category: "IFCWALLTYPE", ids: [101, 100] },
    { id: 901, name: "Losa 300", category: "IFCSLABTYPE", ids: [200, 9999] },
  ];
  const groups = buildTypeList([tree], (key) => (key === 7 ? types : null));
  assert.deepEqual(
    groups.map((g) => [g.label, g.count, g.children.map((c) => c.localId)]),
    [
      ["Losa 300", 1, [200]],
      ["Muro 200", 2, [101, 100]],
    ],
    "sorted by name, elements not in the tree left out",
  );
  assert.deepEqual(
    [...itemsUnder(groups[1])].map(([k, ids]) => [k, ids.sort()]),
    [[7, [100, 101]]],
  );
});
