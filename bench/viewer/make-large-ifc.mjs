// Writes a large, valid IFC from a sample model, since no real model of 25 MB or more is among
// the samples: the building's storeys (with everything in them) are copied side by side under the
// sample's one project, site and building, each copy with fresh GlobalIds and its storeys moved
// along x by the model's width. Usage:
//   node bench/viewer/make-large-ifc.mjs [--source FILE] [--out FILE] [--min-mb N]
// Defaults: the Ifc4_SampleHouse sample, large-model.ifc in the system's temporary folder, 26 MB.
import { randomBytes } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { SAMPLES } from "../../tests/support/paths.mjs";

export function parseArgs(argv) {
  const options = {
    source: path.join(SAMPLES, "Ifc4_SampleHouse.ifc"),
    out: path.join(tmpdir(), "large-model.ifc"),
    minMb: 26,
  };
  for (let i = 0; i < argv.length; i += 2) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if (flag === "--source") options.source = value;
    else if (flag === "--out") options.out = value;
    else if (flag === "--min-mb") options.minMb = Number(value);
    else throw new Error(`unknown option ${flag}`);
  }
  return options;
}

// The DATA section as entities { id, type, args } (args: the text between the outer brackets),
// split at the semicolons that lie outside strings.
function parseData(text) {
  const start = text.indexOf("DATA;") + "DATA;".length;
  const end = text.indexOf("ENDSEC;", start);
  const entities = [];
  let from = start;
  let inString = false;
  for (let i = start; i < end; i++) {
    const c = text[i];
    if (c === "'")
      inString = !inString; // a doubled quote toggles twice
    else if (c === ";" && !inString) {
      const body = text.slice(from, i).trim();
      from = i + 1;
      const m = /^#(\d+)\s*=\s*([A-Z0-9_]+)\s*\(([\s\S]*)\)$/.exec(body);
      if (m) entities.push({ id: Number(m[1]), type: m[2], args: m[3] });
    }
  }
  return { head: text.slice(0, start), entities, tail: text.slice(end) };
}

// Rewrites every #reference outside strings.
function mapRefs(args, map) {
  let out = "";
  let inString = false;
  for (let i = 0; i < args.length; i++) {
    const c = args[i];
    if (c === "'") inString = !inString;
    if (!inString && c === "#") {
      let j = i + 1;
      while (j < args.length && args[j] >= "0" && args[j] <= "9") j++;
      out += `#${map(Number(args.slice(i + 1, j)))}`;
      i = j - 1;
    } else out += c;
  }
  return out;
}

const GUID_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
function freshGuid() {
  const bytes = randomBytes(22);
  let guid = GUID_CHARS[bytes[0] % 4];
  for (let i = 1; i < 22; i++) guid += GUID_CHARS[bytes[i] % 64];
  return guid;
}
// Rooted entities start with their GlobalId and then their owner history (a reference or unset).
const ROOTED = /^'[0-9A-Za-z_$]{22}'(?=,(#\d+|\$))/;

const firstRef = (args, index) => Number(/#(\d+)/.exec(args.split(",")[index] ?? "")?.[1]);

export function makeLargeIfc({ source, minMb }) {
  const { head, entities, tail } = parseData(readFileSync(source, "latin1"));
  const byId = new Map(entities.map((e) => [e.id, e]));
  const maxId = Math.max(...entities.map((e) => e.id));
  // What stays single: the project, site and building, and the links between them.
  const kept = new Set();
  for (const e of entities) if (["IFCPROJECT", "IFCSITE", "IFCBUILDING"].includes(e.type)) kept.add(e.id);
  for (const e of entities) {
    if (e.type === "IFCRELAGGREGATES") {
      const relating = byId.get(firstRef(e.args, 4));
      if (relating && ["IFCPROJECT", "IFCSITE"].includes(relating.type)) kept.add(e.id);
    }
  }
  // The width of the model, from its points, is how far each copy moves.
  let minX = Infinity;
  let maxX = -Infinity;
  for (const e of entities) {
    if (e.type !== "IFCCARTESIANPOINT") continue;
    // The arguments are the coordinate list itself: "(x,y,z)".
    const x = Number(/^\(\s*([-0-9.E+]+)/i.exec(e.args)?.[1]);
    if (Number.isFinite(x)) [minX, maxX] = [Math.min(minX, x), Math.max(maxX, x)];
  }
  // A model without a readable point still gets its copies apart, never at an infinite offset.
  const step = 1.2 * (Number.isFinite(maxX - minX) && maxX > minX ? maxX - minX : 1);
  const storeyPlacements = new Set(
    entities.filter((e) => e.type === "IFCBUILDINGSTOREY").map((e) => firstRef(e.args, 5)),
  );

  const lines = entities.map((e) => `#${e.id}=${e.type}(${e.args});`);
  let size = lines.reduce((n, l) => n + l.length + 1, 0);
  // Ids for the moved placements, above the range of every copy there will be.
  const copyBytes = entities.filter((e) => !kept.has(e.id)).reduce((n, e) => n + e.type.length + e.args.length + 12, 0);
  const copiesNeeded = Math.ceil(Math.max(0, minMb * 2 ** 20 - size) / Math.max(1, copyBytes)) + 1;
  let nextId = maxId * (copiesNeeded + 2);
  let copy = 0;
  while (size < minMb * 2 ** 20) {
    copy++;
    const offset = copy * maxId;
    const map = (id) => (kept.has(id) || !byId.has(id) ? id : id + offset);
    for (const e of entities) {
      if (kept.has(e.id)) continue;
      let args = mapRefs(e.args, map).replace(ROOTED, () => `'${freshGuid()}'`);
      if (e.type === "IFCLOCALPLACEMENT" && storeyPlacements.has(e.id)) {
        // The storey's placement moves: a new point and axis placement of its own.
        const axis = byId.get(firstRef(e.args, 1));
        const point = axis && byId.get(firstRef(axis.args, 0));
        const coords = point && /\(\s*\(([^)]*)\)\s*\)?/.exec(`(${point.args})`)?.[1].split(",").map(Number);
        if (coords && coords.every(Number.isFinite)) {
          coords[0] += copy * step;
          const pointId = ++nextId;
          const axisId = ++nextId;
          const axisRest = mapRefs(axis.args, map).split(",").slice(1).join(",");
          lines.push(`#${pointId}=IFCCARTESIANPOINT((${coords.map((v) => v.toFixed(6)).join(",")}));`);
          lines.push(`#${axisId}=IFCAXIS2PLACEMENT3D(#${pointId},${axisRest});`);
          const [relTo] = args.split(",");
          args = `${relTo},#${axisId}`;
        }
      }
      const line = `#${e.id + offset}=${e.type}(${args});`;
      lines.push(line);
      size += line.length + 1;
    }
  }
  return { text: `${head}\n${lines.join("\n")}\n${tail}`, copies: copy };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const options = parseArgs(process.argv.slice(2));
  const { text, copies } = makeLargeIfc(options);
  writeFileSync(options.out, text, "latin1");
  console.log(
    `${options.out}: ${(text.length / 2 ** 20).toFixed(1)} MB, ${copies} copies of ${path.basename(options.source)}'s storeys`,
  );
}
