// The same figures inside the real application (WebKitGTK): time from handing the file to the
// viewer frame's input to "cargado.", and the peak memory (proportional set size) of the
// application with all its child processes (web process, network process, local engine), each
// run on a fresh start.
// Usage, after a build, under a display and a session bus:
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
//     env TARVELA_APP=$PWD/build/bin/tarvela-desktop node bench/viewer/app.mjs [--runs N] [files...]
import { RunningApp } from "../../tests/e2e/lib/app.mjs";
import { measureLoads } from "./measure.mjs";
import { samplePeak, treeMemory } from "./proc-tree.mjs";

await measureLoads("idle", async (file, name) => {
  const app = await RunningApp.start();
  try {
    await app.enterViewer();
    await new Promise((r) => setTimeout(r, 500));
    const pid = app.pid;
    const idle = treeMemory(pid);
    const stop = samplePeak(pid);
    const start = performance.now();
    const end = await app.loadInViewer(file, { timeout: 600000, interval: 50 });
    const time = performance.now() - start;
    const peak = stop();
    if (end !== `${name} cargado.`) throw new Error(end);
    return { time, peak, idle };
  } finally {
    await app.stop();
  }
});
