// The search's and the colouring's cost on a generated model of 100,000 elements (walls, doors and slabs over ten
// storeys, each with its own property set and quantities, typed by a handful of types): how long
// the model data worker takes to read the file and build the index, how long each keystroke's
// query takes, as the "Buscar" field asks it, typing queries one character at a time, and how long
// grouping the elements by a property's value takes ("Colorear por"). Usage:
//   node bench/viewer/search.mjs [--elements N] [--keep FILE]
// Prints one JSON line. The queries run as the worker runs them (same modules, same web-ifc).
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";
import { performance } from "node:perf_hooks";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { IfcData, lineReader } from "../../viewer/src/ifc-data.js";
import { SearchIndex } from "../../viewer/src/search-index.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const viewerRequire = createRequire(path.join(here, "../../viewer/package.json"));

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const ELEMENTS = Number(option("--elements", 100000));
const KEEP = option("--keep", null);

const GUID_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
const guid = (n) => {
  let s = "";
  for (let i = 0; i < 22; i++) {
    s = GUID_CHARS[n % 64] + s;
    n = Math.floor(n / 64);
  }
  return s;
};

// An IFC4 file of `count` elements, no geometry: the search reads data only.
export function generate(count) {
  const lines = [];
  let id = 0;
  let g = 1;
  const add = (text) => {
    lines.push(`#${++id}=${text};`);
    return id;
  };
  const metre = add("IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)");
  const assignment = add(`IFCUNITASSIGNMENT((#${metre}))`);
  const project = add(`IFCPROJECT('${guid(g++)}',$,'Banco de búsqueda',$,$,$,$,$,#${assignment})`);
  const site = add(`IFCSITE('${guid(g++)}',$,'Parcela',$,$,$,$,$,.ELEMENT.,$,$,$,$,$)`);
  const building = add(`IFCBUILDING('${guid(g++)}',$,'Edificio',$,$,$,$,$,.ELEMENT.,$,$,$)`);
  add(`IFCRELAGGREGATES('${guid(g++)}',$,$,$,#${project},(#${site}))`);
  add(`IFCRELAGGREGATES('${guid(g++)}',$,$,$,#${site},(#${building}))`);
  const storeys = [];
  for (let s = 0; s < 10; s++)
    storeys.push(add(`IFCBUILDINGSTOREY('${guid(g++)}',$,'Planta ${s}',$,$,$,$,$,.ELEMENT.,${s * 3}.)`));
  add(`IFCRELAGGREGATES('${guid(g++)}',$,$,$,#${building},(${storeys.map((s) => `#${s}`).join(",")}))`);
  const kinds = [
    ["IFCWALL", "IFCWALLTYPE", "Muro", "Pset_WallCommon"],
    ["IFCDOOR", "IFCDOORTYPE", "Puerta", "Pset_DoorCommon"],
    ["IFCSLAB", "IFCSLABTYPE", "Losa", "Pset_SlabCommon"],
  ];
  const types = kinds.map(([, typeClass, name]) =>
    [0, 1, 2].map((v) => ({
      id: add(`${typeClass}('${guid(g++)}',$,'${name} tipo ${v}',$,$,$,$,$,$,.NOTDEFINED.)`),
      members: [],
    })),
  );
  const byStorey = storeys.map(() => []);
  for (let n = 0; n < count; n++) {
    const k = n % 3;
    const [cls, , name, pset] = kinds[k];
    const element = add(`${cls}('${guid(g++)}',$,'${name} ${n}',$,$,$,$,'${n}',.NOTDEFINED.)`);
    const rating = add(
      `IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('${["EI30", "EI60", "EI90", "EI120"][n % 4]}'),$)`,
    );
    const external = add(`IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.${n % 5 === 0 ? "T" : "F"}.),$)`);
    const width = add(`IFCPROPERTYSINGLEVALUE('Width',$,IFCLENGTHMEASURE(${(0.1 + (n % 40) / 100).toFixed(2)}),$)`);
    const set = add(`IFCPROPERTYSET('${guid(g++)}',$,'${pset}',$,(#${rating},#${external},#${width}))`);
    add(`IFCRELDEFINESBYPROPERTIES('${guid(g++)}',$,$,$,(#${element}),#${set})`);
    const length = add(`IFCQUANTITYLENGTH('Length',$,$,${(1 + (n % 97) / 10).toFixed(1)},$)`);
    const area = add(`IFCQUANTITYAREA('NetSideArea',$,$,${(2 + (n % 53) / 4).toFixed(2)},$)`);
    const qto = add(`IFCELEMENTQUANTITY('${guid(g++)}',$,'Qto_BaseQuantities',$,$,(#${length},#${area}))`);
    add(`IFCRELDEFINESBYPROPERTIES('${guid(g++)}',$,$,$,(#${element}),#${qto})`);
    types[k][n % 3].members.push(element);
    byStorey[n % 10].push(element);
  }
  for (const group of types)
    for (const type of group)
      add(`IFCRELDEFINESBYTYPE('${guid(g++)}',$,$,$,(${type.members.map((m) => `#${m}`).join(",")}),#${type.id})`);
  byStorey.forEach((members, s) =>
    add(
      `IFCRELCONTAINEDINSPATIALSTRUCTURE('${guid(g++)}',$,$,$,(${members.map((m) => `#${m}`).join(",")}),#${storeys[s]})`,
    ),
  );
  const head =
    "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n";
  return { text: `${head}${lines.join("\n")}\nENDSEC;\nEND-ISO-10303-21;\n`, sampleGuid: guid(g - 5000) };
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];

async function main() {
  const { text } = generate(ELEMENTS);
  if (KEEP) writeFileSync(KEEP, text);
  const bytes = new TextEncoder().encode(text);
  const WEBIFC = await import(viewerRequire.resolve("web-ifc"));
  const api = new WEBIFC.IfcAPI();
  api.SetWasmPath(path.dirname(viewerRequire.resolve("web-ifc/web-ifc.wasm")) + "/", true);
  await api.Init();
  let t = performance.now();
  const modelID = api.OpenModel(bytes);
  const openMs = performance.now() - t;
  t = performance.now();
  const data = new IfcData(lineReader(api, modelID, WEBIFC));
  const relationsMs = performance.now() - t;
  t = performance.now();
  const index = data.fillIndex(new SearchIndex());
  const indexMs = performance.now() - t;
  const someGuid = index.haystacks[Math.floor(index.size / 2)].split("\n")[0];
  const queries = [
    "Pset_WallCommon.FireRating = EI60",
    "Muro 4711",
    someGuid,
    "Width > 0,35",
    "IsExternal",
    "Planta 7",
    "Puerta tipo 1",
  ];
  const times = [];
  const answers = {};
  for (const query of queries) {
    for (let i = 1; i <= query.length; i++) {
      const typed = query.slice(0, i);
      const started = performance.now();
      const answer = index.search(typed, 200);
      times.push(performance.now() - started);
      if (i === query.length) answers[query] = answer.total;
    }
  }
  times.sort((a, b) => a - b);
  // Colouring: the worker's grouping of a class by a property, as "Colorear por" asks it.
  const colourTimes = [];
  for (const [category, property] of [
    ["IFCWALL", "Pset_WallCommon.FireRating"],
    ["", "Width"],
    ["IFCDOOR", "IsExternal"],
  ]) {
    const started = performance.now();
    const { groups } = index.colourBy(category, property);
    colourTimes.push({ category, property, values: groups.length, ms: +(performance.now() - started).toFixed(1) });
  }
  console.log(
    JSON.stringify({
      elements: index.size,
      fileMb: +(bytes.length / 1e6).toFixed(1),
      openMs: Math.round(openMs),
      relationsMs: Math.round(relationsMs),
      indexMs: Math.round(indexMs),
      keystrokes: times.length,
      keystrokeMedianMs: +percentile(times, 0.5).toFixed(2),
      keystrokeP95Ms: +percentile(times, 0.95).toFixed(2),
      keystrokeMaxMs: +times.at(-1).toFixed(2),
      answers,
      colouring: colourTimes,
    }),
  );
  process.exit(0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
