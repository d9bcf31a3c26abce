// What both viewer benches share: the command line ([--runs N] [files...], the wall fixture and
// the two samples by default), the runs, and the report. `loadOnce(file, name)` runs one fresh
// load and returns { time (ms), peak, idle (bytes) }.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { SAMPLES } from "../../tests/support/paths.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (b) => (b / 2 ** 20).toFixed(0);
const seconds = (ms) => (ms / 1000).toFixed(1);

export async function measureLoads(idleLabel, loadOnce) {
  const args = process.argv.slice(2);
  let runs = 3;
  const runsAt = args.indexOf("--runs");
  if (runsAt >= 0) runs = Number(args.splice(runsAt, 2)[1]);
  const files = args.length
    ? args
    : [
        path.resolve(here, "../../tests/pages/fixtures/wall.ifc"),
        path.join(SAMPLES, "Ifc4_SampleHouse.ifc"),
        path.join(SAMPLES, "Ifc2x3_Duplex_Architecture.ifc"),
      ];
  for (const file of files) {
    const name = path.basename(file);
    const results = [];
    for (let i = 0; i < runs; i++) results.push(await loadOnce(file, name));
    const times = results.map((r) => r.time);
    console.log(
      `${name}: to "cargado." median ${seconds(median(times))} s (runs ${times.map(seconds).join(", ")}); ` +
        `peak PSS median ${mib(median(results.map((r) => r.peak)))} MiB ` +
        `(${idleLabel} ${mib(median(results.map((r) => r.idle)))} MiB)`,
    );
  }
}
