// The benchmarks' large models, made from a sample house: the file they write must be a model a
// converter takes (every reference defined, ids and GlobalIds unique, every point finite), with
// the copies of the building's storeys side by side.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { makeLargeIfc } from "../../bench/viewer/make-large-ifc.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const SAMPLES = process.env.TARVELA_SAMPLES ?? path.join(here, "..", "fixtures", "samples");

test("a large model made from the sample house is sound, its storeys copied side by side", () => {
  const { text, copies } = makeLargeIfc({ source: path.join(SAMPLES, "Ifc4_SampleHouse.ifc"), minMb: 7 });
  assert.ok(text.length >= 7 * 2 ** 20, `${text.length} bytes`);
  assert.ok(copies >= 2, `${copies} copies`);

  const entities = new Map();
  const guids = new Set();
  for (const line of text.slice(text.indexOf("DATA;"), text.lastIndexOf("ENDSEC;")).split("\n")) {
    const m = /^#(\d+)=([A-Z0-9_]+)\((.*)\);$/.exec(line);
    if (!m) continue;
    assert.ok(!entities.has(m[1]), `#${m[1]} is defined once`);
    entities.set(m[1], { type: m[2], args: m[3] });
    const guid = /^'([0-9A-Za-z_$]{22})'/.exec(m[3])?.[1];
    if (guid && m[2] !== "IFCOWNERHISTORY") {
      assert.ok(!guids.has(guid), `GlobalId ${guid} is unique`);
      guids.add(guid);
    }
  }
  const strings = /'(?:[^']|'')*'/g;
  for (const [id, { args }] of entities) {
    for (const [, ref] of args.replace(strings, "''").matchAll(/#(\d+)/g)) {
      assert.ok(entities.has(ref), `#${id} refers to #${ref}, which is defined`);
    }
  }
  const points = [...entities.values()].filter((e) => e.type === "IFCCARTESIANPOINT");
  for (const { args } of points) {
    const coords = args.replace(/[()]/g, "").split(",").map(Number);
    assert.ok(coords.length >= 2 && coords.every(Number.isFinite), `a point at (${args})`);
  }

  // Where each copy of the ground floor stands: every copy somewhere else along x.
  const xOf = (placementRef) => {
    const placement = entities.get(placementRef.slice(1));
    const axis = entities.get(placement.args.split(",")[1].slice(1));
    const point = entities.get(axis.args.split(",")[0].slice(1));
    return Number(point.args.replace(/[()]/g, "").split(",")[0]);
  };
  const groundFloors = [...entities.values()].filter(
    (e) => e.type === "IFCBUILDINGSTOREY" && e.args.includes("'Ground Floor'"),
  );
  assert.equal(groundFloors.length, copies + 1);
  const xs = new Set(groundFloors.map((e) => xOf(e.args.split(",")[5])));
  assert.equal(xs.size, copies + 1, `ground floors at x = ${[...xs].join(", ")}`);
});
