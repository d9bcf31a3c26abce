// The navigation's data logic without a browser: the model tree from the kit's spatial
// structure, units from a file's unit assignment, and the panel's type sets and materials.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import {
  buildModelTree,
  buildClassList,
  visibleRows,
  itemsUnder,
  containerOf,
  visibilityOf,
  ancestorIds,
} from "../../viewer/src/tree-data.js";
import { readUnitAssignment, unitFor, readableNumber } from "../../viewer/src/units.js";
import { inheritedSets, materialRows } from "../../viewer/src/panel-details.js";
import { sample } from "../support/paths.mjs";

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

const step = (units, project = "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,(#12),#7);") =>
  `ISO-10303-21;\nDATA;\n${project}\n${units}\nENDSEC;\n`;

test("units from the file's unit assignment", async (t) => {
  await t.test("cases", () => {
    const cases = [
      {
        name: "millimetre beside an unassigned metre: the assignment decides",
        text: step(
          "#2=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#3=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n#4=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n#7=IFCUNITASSIGNMENT((#2,#4));",
        ),
        want: { LENGTHUNIT: "mm", AREAUNIT: "m²" },
      },
      {
        name: "conversion-based units, spaces in the file's layout",
        text: step(
          "#2= IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n#5= IFCCONVERSIONBASEDUNIT(#6,.PLANEANGLEUNIT.,'DEGREE',#8);\n#9= IFCCONVERSIONBASEDUNIT(#6,.LENGTHUNIT.,'FOOT',#8);\n#10= IFCSIUNIT(*,.VOLUMEUNIT.,.CENTI.,.CUBIC_METRE.);\n#7= IFCUNITASSIGNMENT((#5,#9,#10));",
        ),
        want: { PLANEANGLEUNIT: "°", LENGTHUNIT: "ft", VOLUMEUNIT: "cm³" },
      },
      { name: "no unit assignment", text: step("#2=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);"), want: null },
      { name: "no project", text: "ISO-10303-21;\nDATA;\n#7=IFCUNITASSIGNMENT((#2));\nENDSEC;\n", want: null },
    ];
    for (const c of cases) assert.deepEqual(readUnitAssignment(c.text)?.units ?? null, c.want, c.name);
  });

  await t.test("the samples and fixtures give their project's GlobalId and units", () => {
    const house = readUnitAssignment(readFileSync(sample("Ifc4_SampleHouse.ifc"), "utf8"));
    assert.equal(house.units.LENGTHUNIT, "mm");
    assert.equal(house.units.PLANEANGLEUNIT, "°");
    assert.equal(house.units.MASSUNIT, "kg");
    const wall = readUnitAssignment(readFileSync(new URL("fixtures/wall.ifc", import.meta.url), "utf8"));
    assert.deepEqual(wall, {
      projectGuid: "0YvctVUKr0kugbFTf53O9L",
      units: { LENGTHUNIT: "m", AREAUNIT: "m²", VOLUMEUNIT: "m³", PLANEANGLEUNIT: "rad" },
    });
  });

  await t.test("the unit of each kind of value", () => {
    const units = { LENGTHUNIT: "mm", AREAUNIT: "m²", VOLUMEUNIT: "m³", MASSUNIT: "kg" };
    const cases = [
      [{ type: "IFCLENGTHMEASURE" }, "mm"],
      [{ type: "IFCPOSITIVELENGTHMEASURE" }, "mm"],
      [{ type: undefined, holder: "IFCQUANTITYAREA" }, "m²"],
      [{ type: "IFCREAL", holder: "IFCQUANTITYVOLUME" }, "m³"],
      [{ type: "IFCMASSMEASURE" }, "kg"],
      [{ type: "IFCPLANEANGLEMEASURE" }, null],
      [{ type: "IFCLABEL" }, null],
      [{ type: "IFCLENGTHMEASURE", owner: "IFCBUILDINGSTOREY", attribute: "Elevation" }, "m"],
      [{ type: "IFCLENGTHMEASURE", owner: "IFCDOOR", attribute: "OverallHeight" }, "mm"],
      [null, null],
    ];
    for (const [measure, want] of cases) assert.equal(unitFor(measure, units), want, JSON.stringify(measure));
    assert.equal(unitFor({ type: "IFCLENGTHMEASURE" }, null), null, "a model whose units are unknown");
  });

  await t.test("long decimals read rounded, other texts as they are", () => {
    const cases = [
      ["117.430474580487", "117.43"],
      ["26.4828947113889", "26.483"],
      ["-0.00004", "0"],
      ["0.35", "0.35"],
      ["0.1234", "0.123"],
      ["5", "5"],
      ["EI 60", "EI 60"],
      ["1.5E-05", "1.5E-05"],
      ["12.3456 m", "12.3456 m"],
    ];
    for (const [text, want] of cases) assert.equal(readableNumber(text), want, text);
  });
});

const v = (value, type = "IFCLABEL") => ({ value, type });
const ent = (category, fields) => ({ _category: v(category), _localId: v(1), _guid: v(null), ...fields });
const prop = (name, value, type) => ent("IFCPROPERTYSINGLEVALUE", { Name: v(name), NominalValue: v(value, type) });
const pset = (name, ...props) => ent("IFCPROPERTYSET", { Name: v(name), HasProperties: props });

test("type property sets and materials", async (t) => {
  const wallType = ent("IFCWALLTYPE", {
    Name: v("Tipo M-200"),
    HasPropertySets: [
      pset("Pset_WallCommon", prop("FireRating", "EI 90"), prop("AcousticRating", "R 45")),
      pset("Pset_Fabricante", prop("Fabricante", "Cerámicas Sur")),
      pset("Pset_Solo", prop("FireRating", "EI 30")),
    ],
    HasAssociations: [ent("IFCMATERIAL", { Name: v("Hormigón") })],
  });
  const occurrence = ent("IFCWALL", {
    Name: v("Muro"),
    IsDefinedBy: [pset("Pset_WallCommon", prop("FireRating", "EI 60")), wallType],
  });

  await t.test("inherited sets leave out what the element sets itself", () => {
    assert.deepEqual(
      inheritedSets(occurrence).map((s) => [s.title, s.typeName, s.rows.map((r) => `${r.name}=${r.value}`)]),
      [
        ["Pset_WallCommon", "Tipo M-200", ["AcousticRating=R 45"]],
        ["Pset_Fabricante", "Tipo M-200", ["Fabricante=Cerámicas Sur"]],
        // Same property name in another set is not overridden.
        ["Pset_Solo", "Tipo M-200", ["FireRating=EI 30"]],
      ],
    );
    assert.deepEqual(inheritedSets(ent("IFCWALL", {})), []);
    assert.deepEqual(inheritedSets(undefined), []);
  });

  await t.test("materials: layers with thickness, plain lists, the type's when the element has none", () => {
    const layer = (name, thickness) =>
      ent("IFCMATERIALLAYER", {
        Name: v("capa"),
        LayerThickness: v(thickness, "IFCNONNEGATIVELENGTHMEASURE"),
        Material: [ent("IFCMATERIAL", { Name: v(name) })],
      });
    const layered = ent("IFCWALL", {
      HasAssociations: [
        ent("IFCMATERIALLAYERSETUSAGE", {
          ForLayerSet: [
            ent("IFCMATERIALLAYERSET", { MaterialLayers: [layer("Ladrillo", 115), layer("Aislante", 85.5)] }),
          ],
        }),
      ],
    });
    assert.deepEqual(
      materialRows(layered).map((r) => [r.name, r.value, r.measure?.type ?? null]),
      [
        ["Ladrillo", "115", "IFCNONNEGATIVELENGTHMEASURE"],
        ["Aislante", "85.5", "IFCNONNEGATIVELENGTHMEASURE"],
      ],
    );
    const listed = ent("IFCWALL", {
      HasAssociations: [
        ent("IFCMATERIALLIST", {
          Materials: [ent("IFCMATERIAL", { Name: v("Acero") }), ent("IFCMATERIAL", { Name: v("Vidrio") })],
        }),
      ],
    });
    assert.deepEqual(
      materialRows(listed).map((r) => r.value),
      ["Acero", "Vidrio"],
    );
    assert.deepEqual(
      materialRows(occurrence).map((r) => r.value),
      ["Hormigón"],
    );
    assert.deepEqual(materialRows(ent("IFCWALL", {})), []);
  });
});
