// The properties panel's contents worked out from item data shaped as the fragments kit returns
// it, without a browser.
import { test } from "node:test";
import assert from "node:assert/strict";
import { describeItem, formatValue } from "../../viewer/src/panel-data.js";

const v = (value, type = "IFCLABEL") => ({ value, type });
const head = (category, localId, guid = null) => ({ _category: v(category), _localId: v(localId), _guid: v(guid) });
const prop = (name, value) => ({ ...head("IFCPROPERTYSINGLEVALUE", 90), Name: v(name), NominalValue: v(value) });

const PROMPT = "Selecciona un elemento del modelo para ver sus propiedades.";
const NOTHING_MORE = "Este elemento no tiene propiedades adicionales.";

// The element, then `levels` items without values of their own, then a property set: the set sits
// `levels + 1` levels below the element.
function nestedSet(levels) {
  let inner = { ...head("IFCPROPERTYSET", 500), Name: v("Pset_Profundo"), HasProperties: [prop("Hondo", 1)] };
  for (let i = 0; i < levels; i++) inner = { ...head("IFCGROUP", 400 + i), Nests: [inner] };
  return { ...head("IFCWALL", 1), IsDefinedBy: [inner] };
}

// A type object that carries values besides its Name, whose "ObjectTypeOf" leads back to the wall.
const typedWall = (() => {
  const wall = { ...head("IFCWALL", 7, "3vB2YO$MX4xv5uCqZZG05x"), Name: v("Muro tipado") };
  const type = {
    ...head("IFCWALLTYPE", 8),
    Name: v("Tipo M-200"),
    Description: v("Muro de 200 mm"),
    HasPropertySets: [{ ...head("IFCPROPERTYSET", 9), Name: v("Pset_DelTipo"), HasProperties: [prop("Oculto", 1)] }],
    ObjectTypeOf: [],
  };
  type.ObjectTypeOf.push(wall);
  wall.IsDefinedBy = [type];
  return wall;
})();

// A relation array of untyped items that lead back to each other: the depth limit ends the walk.
const cyclic = (() => {
  const wall = { ...head("IFCWALL", 11), Name: v("Muro en bucle") };
  const group = { ...head("IFCGROUP", 12), IsGroupedBy: [wall] };
  wall.IsDefinedBy = [group];
  return wall;
})();

const cases = [
  {
    name: "missing item data gives the prompt",
    data: undefined,
    want: { prompt: PROMPT },
  },
  {
    name: "empty item data: generic heading, no GlobalId line, nothing more",
    data: {},
    want: { title: "Elemento", category: "Elemento", guidLine: null, sections: [], notice: NOTHING_MORE },
  },
  {
    name: "element without Name is titled by its class",
    data: { ...head("IFCWALL", 3, "0pDmN2p5T3uO$0iL7gVkqA"), Tag: v("W-3") },
    want: {
      title: "IFCWALL",
      category: "IFCWALL",
      guidLine: "GlobalId: 0pDmN2p5T3uO$0iL7gVkqA",
      sections: [{ title: "Atributos", rows: [{ name: "Tag", value: "W-3" }] }],
      notice: null,
    },
  },
  {
    name: "empty texts and nulls are skipped, 0 and false kept, lists as JSON",
    data: {
      ...head("IFCSLAB", 4),
      Name: v("Losa"),
      Description: v(""),
      ObjectType: v(null),
      Elevation: v(0, "IFCLENGTHMEASURE"),
      IsExternal: v(false, "IFCBOOLEAN"),
      Sizes: v([0.2, "x", true], "IFCLABEL"),
      _hidden: v("no"),
      Mixed: { type: "IFCLABEL" },
    },
    want: {
      title: "Losa",
      category: "IFCSLAB",
      guidLine: null,
      notice: null,
      sections: [
        {
          title: "Atributos",
          rows: [
            { name: "Name", value: "Losa" },
            { name: "Elevation", value: "0" },
            { name: "IsExternal", value: "No" },
            { name: "Sizes", value: '[0.2,"x",true]' },
          ],
        },
      ],
    },
  },
  {
    name: "plain property set and quantity set become sections of their own",
    data: {
      ...head("IFCWALL", 5),
      Name: v("Muro"),
      IsDefinedBy: [
        {
          ...head("IFCPROPERTYSET", 20),
          Name: v("Pset_WallCommon"),
          HasProperties: [prop("IsExternal", true), prop("FireRating", "EI 60"), prop("Acoustic", null)],
        },
        {
          ...head("IFCELEMENTQUANTITY", 21),
          Name: v("Qto_WallBaseQuantities"),
          Quantities: [
            { ...head("IFCQUANTITYLENGTH", 22), Name: v("Length"), LengthValue: v(5) },
            { ...head("IFCQUANTITYVOLUME", 23), Name: v("NetVolume"), VolumeValue: v(3.25) },
          ],
        },
      ],
    },
    want: {
      title: "Muro",
      category: "IFCWALL",
      guidLine: null,
      notice: null,
      sections: [
        { title: "Atributos", rows: [{ name: "Name", value: "Muro" }] },
        {
          title: "Pset_WallCommon",
          rows: [
            { name: "IsExternal", value: "Sí" },
            { name: "FireRating", value: "EI 60" },
            { name: "Acoustic", value: "—" },
          ],
        },
        {
          title: "Qto_WallBaseQuantities",
          rows: [
            { name: "Length", value: "5" },
            { name: "NetVolume", value: "3.25" },
          ],
        },
      ],
    },
  },
  {
    name: "a property set with a Description is one row under the element's name, not walked",
    data: {
      ...head("IFCDOOR", 6),
      Name: v("Puerta"),
      IsDefinedBy: [
        {
          ...head("IFCPROPERTYSET", 30),
          Name: v("Pset_DoorCommon"),
          Description: v("Propiedades comunes"),
          HasProperties: [prop("FireRating", "EI 30")],
        },
      ],
    },
    want: {
      title: "Puerta",
      category: "IFCDOOR",
      guidLine: null,
      notice: null,
      sections: [
        { title: "Atributos", rows: [{ name: "Name", value: "Puerta" }] },
        { title: "Puerta", rows: [{ name: "Pset_DoorCommon", value: "Propiedades comunes" }] },
      ],
    },
  },
  {
    name: "the type object is one row, and its way back to the element ends",
    data: typedWall,
    want: {
      title: "Muro tipado",
      category: "IFCWALL",
      guidLine: "GlobalId: 3vB2YO$MX4xv5uCqZZG05x",
      notice: null,
      sections: [
        { title: "Atributos", rows: [{ name: "Name", value: "Muro tipado" }] },
        { title: "Muro tipado", rows: [{ name: "Tipo M-200", value: "Muro de 200 mm" }] },
      ],
    },
  },
  {
    name: "an unnamed owner titles its section by class, then by relation name",
    data: {
      IsDefinedBy: [{ _category: v("IFCPROPERTYSET"), HasProperties: [prop("A", 1)] }],
      Other: [{ HasProperties: [prop("B", 2)] }],
    },
    want: {
      title: "Elemento",
      category: "Elemento",
      guidLine: null,
      notice: null,
      sections: [
        { title: "IFCPROPERTYSET", rows: [{ name: "A", value: "1" }] },
        { title: "HasProperties", rows: [{ name: "B", value: "2" }] },
      ],
    },
  },
  {
    name: "a cycle without set entries ends at the depth limit with nothing found",
    data: cyclic,
    want: {
      title: "Muro en bucle",
      category: "IFCWALL",
      guidLine: null,
      notice: null,
      sections: [{ title: "Atributos", rows: [{ name: "Name", value: "Muro en bucle" }] }],
    },
  },
  {
    name: "set entries held by an item 5 levels down are found",
    data: nestedSet(4),
    want: {
      title: "IFCWALL",
      category: "IFCWALL",
      guidLine: null,
      notice: null,
      sections: [{ title: "Pset_Profundo", rows: [{ name: "Hondo", value: "1" }] }],
    },
  },
  {
    name: "set entries held by an item 6 levels down are not found",
    data: nestedSet(5),
    want: { title: "IFCWALL", category: "IFCWALL", guidLine: null, sections: [], notice: NOTHING_MORE },
  },
];

for (const c of cases) {
  test(c.name, () => assert.deepEqual(describeItem(c.data), c.want));
}

test("values are formatted as the panel shows them", () => {
  const table = [
    [null, "—"],
    [undefined, "—"],
    [true, "Sí"],
    [false, "No"],
    [0, "0"],
    [1e21, "1e+21"],
    [0.1 + 0.2, "0.30000000000000004"],
    ["", ""],
    ["<b>x</b>", "<b>x</b>"],
    [[1, "a"], '[1,"a"]'],
    [{ a: 1 }, '{"a":1}'],
  ];
  for (const [input, want] of table) assert.equal(formatValue(input), want, JSON.stringify(input));
});
