// The same figures inside the real application (WebKitGTK): time from handing the file to the
// viewer frame's input to "cargado.", and the peak memory (proportional set size) of the
// application with all its child processes (web process, network process, local engine), each
// run on a fresh start.
// Usage, after a build, under a display and a session bus:
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
//     env TARVELA_APP=$PWD/build/bin/tarvela-desktop node bench/viewer/app.mjs [--runs N] [files...]
import path from "node:path";
import { fileURLToPath } from "node:url";
import { RunningApp } from "../../tests/e2e/lib/app.mjs";
import { samplePeak, treeMemory } from "./proc-tree.mjs";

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
    const app = await RunningApp.start();
    try {
      const { session } = app;
      await session.waitFor("return document.readyState === 'complete'");
      await session.switchToFrame(await session.find("#viewer-frame"));
      await session.waitFor("return document.querySelector('#viewer-container canvas') !== null", { timeout: 30000 });
      await new Promise((r) => setTimeout(r, 500));
      const pid = app.pid;
      idles.push(treeMemory(pid));
      const input = await session.find("#file-input");
      const stop = samplePeak(pid);
      const start = performance.now();
      await input.sendKeys(file);
      const end = await session.waitFor(
        `const t = document.getElementById('status').textContent; return (t.endsWith('cargado.') || t.startsWith('Error')) && t`,
        { timeout: 600000, interval: 50 },
      );
      times.push(performance.now() - start);
      peaks.push(stop());
      if (end !== `${name} cargado.`) throw new Error(end);
    } finally {
      await app.stop();
    }
  }
  console.log(
    `${name}: to "cargado." median ${(median(times) / 1000).toFixed(1)} s ` +
    `(runs ${times.map((t) => (t / 1000).toFixed(1)).join(", ")}); ` +
    `peak PSS median ${mib(median(peaks))} MiB (idle ${mib(median(idles))} MiB)`,
  );
}
