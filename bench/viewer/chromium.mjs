// Time from choosing a file to "cargado." and the peak memory (proportional set size) of the
// whole browser, all its processes, during that load, in Debian's Chromium with no network; each
// run on a fresh browser. Usage:
//   TARVELA_VIEWER_DIST=<build>/viewer-dist node bench/viewer/chromium.mjs [--runs N] [files...]
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ViewerPage } from "../../tests/pages/lib/viewer-page.mjs";
import { pidWithArgument, samplePeak, treeMemory } from "./proc-tree.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
let runs = 3;
const runsAt = args.indexOf("--runs");
if (runsAt >= 0) runs = Number(args.splice(runsAt, 2)[1]);
const files = args.length ? args : [
  path.resolve(here, "../../tests/pages/fixtures/wall.ifc"),
  new URL("../../../shared/samples/", import.meta.url).pathname + "Ifc4_SampleHouse.ifc",
  new URL("../../../shared/samples/", import.meta.url).pathname + "Ifc2x3_Duplex_Architecture.ifc",
];

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (b) => (b / 2 ** 20).toFixed(0);

for (const file of files) {
  const name = path.basename(file);
  const times = [];
  const peaks = [];
  const idles = [];
  for (let i = 0; i < runs; i++) {
    const viewer = await ViewerPage.open();
    try {
      const pid = pidWithArgument(viewer.profile);
      await viewer.page.waitForTimeout(500);
      idles.push(treeMemory(pid));
      const stop = samplePeak(pid);
      const start = performance.now();
      await viewer.choose(file);
      const end = await viewer.loadEnd(name, 600000);
      times.push(performance.now() - start);
      peaks.push(stop());
      if (end !== `${name} cargado.`) throw new Error(end);
    } finally {
      await viewer.close();
    }
  }
  console.log(
    `${name}: to "cargado." median ${(median(times) / 1000).toFixed(1)} s ` +
    `(runs ${times.map((t) => (t / 1000).toFixed(1)).join(", ")}); ` +
    `peak PSS median ${mib(median(peaks))} MiB (idle page ${mib(median(idles))} MiB)`,
  );
}
