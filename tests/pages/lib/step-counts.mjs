// Counts read straight from an IFC file's text, so that the tests compare the viewer's tree with
// the file itself rather than with numbers typed in.
import { readFileSync } from "node:fs";

export function readEntities(file) {
  const text = readFileSync(file, "latin1");
  const entities = new Map();
  for (const m of text.matchAll(/#(\d+)\s*=\s*([A-Z0-9_]+)\s*\(([\s\S]*?)\);\s*(?=#\d+\s*=|ENDSEC)/g)) {
    entities.set(Number(m[1]), { type: m[2], args: m[3] });
  }
  return entities;
}

const refs = (text) => [...text.matchAll(/#(\d+)/g)].map((m) => Number(m[1]));
const nameOf = (entity) => /^'[^']*'\s*,\s*[^,]*,\s*'([^']*)'/.exec(entity.args)?.[1] ?? null;

// For every storey, by name: how many elements of each class it holds (contained in it, or
// aggregated under it as spaces are).
export function storeyClassCounts(entities) {
  const storeys = new Map();
  for (const [id, e] of entities)
    if (e.type === "IFCBUILDINGSTOREY") storeys.set(id, { name: nameOf(e), classes: new Map() });
  const add = (storey, ids) => {
    for (const id of ids) {
      const type = entities.get(id)?.type;
      if (type) storey.classes.set(type, (storey.classes.get(type) ?? 0) + 1);
    }
  };
  for (const e of entities.values()) {
    if (e.type === "IFCRELCONTAINEDINSPATIALSTRUCTURE") {
      const ids = refs(e.args);
      const storey = storeys.get(ids.at(-1));
      // The related elements are the list; the relating structure is the last reference.
      if (storey) add(storey, refs(/\(([^()]*)\)\s*,\s*#\d+\s*$/.exec(e.args)[1]));
    } else if (e.type === "IFCRELAGGREGATES") {
      const m = /,\s*#(\d+)\s*,\s*\(([^()]*)\)\s*$/.exec(e.args);
      const storey = m && storeys.get(Number(m[1]));
      if (storey) add(storey, refs(m[2]));
    }
  }
  return new Map([...storeys.values()].map((s) => [s.name, s.classes]));
}

export function classCount(entities, type) {
  let n = 0;
  for (const e of entities.values()) if (e.type === type) n++;
  return n;
}

// Whether the element with this GlobalId has property sets of its own in the file (an element
// aggregated into another, a roof's slab say, may have none: its whole carries them).
export function hasOwnPropertySets(entities, globalId) {
  let element = null;
  for (const [id, e] of entities) {
    if (e.args.startsWith(`'${globalId}'`)) {
      element = id;
      break;
    }
  }
  if (element === null) throw new Error(`no element ${globalId} in the file`);
  for (const e of entities.values()) {
    if (e.type !== "IFCRELDEFINESBYPROPERTIES") continue;
    const m = /\(([^()]*)\)\s*,\s*#\d+\s*$/.exec(e.args);
    if (m && refs(m[1]).includes(element)) return true;
  }
  return false;
}
