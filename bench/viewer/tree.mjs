// The model tree's cost. Two figures:
//  1. In Node, the tree and class list built from a kit-shaped spatial structure of N elements
//     (default 50,000 in 10 storeys and 25 classes): build time, rows drawn with every storey
//     open, and the heap the trees hold.
//  2. In Debian's Chromium with no network, for each model given (default: the largest sample
//     in the repository): the time the open "Estructura" panel takes to take the model in (its
//     structure from the worker, the tree, the containers' names), the page's JS heap after, and
//     the browser's peak memory over the load (PSS, all processes).
// Usage: TARVELA_VIEWER_DIST=<build>/viewer-dist node --expose-gc bench/viewer/tree.mjs [--elements N] [--runs N] [files...]
import { statSync } from "node:fs";
import path from "node:path";
import { buildModelTree, buildClassList, visibleRows } from "../../viewer/src/tree-data.js";
import { ViewerPage } from "../../tests/pages/lib/viewer-page.mjs";
import { pidWithArgument, samplePeak } from "./proc-tree.mjs";
import { SAMPLES } from "../../tests/support/paths.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args.splice(at, 2)[1]) : fallback;
};
const elements = option("--elements", 50000);
const runs = option("--runs", 3);
const files = args.length ? args : [path.join(SAMPLES, "Ifc2x3_Duplex_Architecture.ifc")];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (b) => (b / 2 ** 20).toFixed(1);

function syntheticStructure(count, storeys = 10, classes = 25) {
  let next = 1000;
  const perStorey = Math.ceil(count / storeys);
  const storeyItems = [];
  for (let s = 0; s < storeys; s++) {
    const groups = new Map();
    for (let i = 0; i < perStorey && s * perStorey + i < count; i++) {
      const category = `IFCCLASS${(i % classes).toString().padStart(2, "0")}`;
      if (!groups.has(category)) groups.set(category, []);
      groups.get(category).push({ category: null, localId: next++, children: [] });
    }
    storeyItems.push({
      category: null,
      localId: next++,
      children: [...groups].map(([category, children]) => ({ category, localId: null, children })),
    });
  }
  const wrap = (category, children) => ({
    category,
    localId: null,
    children: [{ category: null, localId: next++, children }],
  });
  return wrap("IFCPROJECT", [
    wrap("IFCSITE", [wrap("IFCBUILDING", [{ category: "IFCBUILDINGSTOREY", localId: null, children: storeyItems }])]),
  ]);
}

// 1. The tree's own data work.
{
  const spatial = syntheticStructure(elements);
  const builds = [];
  const rowsTimes = [];
  let rowCount = 0;
  globalThis.gc?.();
  const before = process.memoryUsage().heapUsed;
  let kept;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    const tree = buildModelTree(1, "sintético", spatial);
    const classes = buildClassList([tree]);
    builds.push(performance.now() - start);
    const expanded = new Set([tree.root.id]);
    for (const node of tree.index.values())
      if (node.category !== "IFCCLASS00" && node.kind === "item" && node.children.length) expanded.add(node.id);
    const rowsStart = performance.now();
    rowCount = visibleRows([tree.root], expanded).length;
    rowsTimes.push(performance.now() - rowsStart);
    kept = { tree, classes };
  }
  globalThis.gc?.();
  const held = process.memoryUsage().heapUsed - before;
  console.log(
    `synthetic ${elements} elements: tree + class list built in median ${median(builds).toFixed(0)} ms ` +
      `(runs ${builds.map((b) => b.toFixed(0)).join(", ")}); ${rowCount} rows with the storeys open in ` +
      `${median(rowsTimes).toFixed(1)} ms; heap held by the trees ${globalThis.gc ? mib(held) + " MiB" : "n/a (run with --expose-gc)"} ` +
      `(${kept.tree.index.size} items)`,
  );
}

// 2. The same in the page, on real models.
for (const file of files) {
  const name = path.basename(file);
  const results = [];
  for (let i = 0; i < runs; i++) {
    const viewer = await ViewerPage.open();
    try {
      const stop = samplePeak(pidWithArgument(viewer.profile));
      await viewer.page.click("#structure-toggle");
      await viewer.choose(file);
      const end = await viewer.loadEnd(name, 600000);
      if (end !== `${name} cargado.`) throw new Error(end);
      // The panel's own measure: structure fetched from the worker, tree built, container names
      // fetched, first rows drawn.
      const handle = await viewer.page.waitForFunction(
        (label) => performance.getEntriesByName(`estructura ${label}`)[0]?.duration,
        name,
        { timeout: 600000 },
      );
      const ms = await handle.jsonValue();
      const heap = await viewer.page.evaluate(() => performance.memory?.usedJSHeapSize ?? 0);
      const items = await viewer.page.evaluate(() =>
        Number(document.querySelector("#structure-panel .structure-count")?.textContent),
      );
      results.push({ ms, heap, peak: stop(), items });
    } finally {
      await viewer.close();
    }
  }
  const size = (statSync(file).size / 2 ** 20).toFixed(1);
  console.log(
    `${name} (${size} MB, ${results[0].items} items in its tree): tree taken in ${median(results.map((r) => r.ms)).toFixed(0)} ms ` +
      `(runs ${results.map((r) => r.ms.toFixed(0)).join(", ")}); page JS heap ${mib(median(results.map((r) => r.heap)))} MiB; ` +
      `browser peak PSS ${mib(median(results.map((r) => r.peak)))} MiB`,
  );
}
