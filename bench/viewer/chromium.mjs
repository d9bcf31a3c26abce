// Time from choosing a file to "cargado." and the peak memory (proportional set size) of the
// whole browser, all its processes, during that load, in Debian's Chromium with no network; each
// run on a fresh browser. Usage:
//   TARVELA_VIEWER_DIST=<build>/viewer-dist node bench/viewer/chromium.mjs [--runs N] [files...]
import { ViewerPage } from "../../tests/pages/lib/viewer-page.mjs";
import { measureLoads } from "./measure.mjs";
import { pidWithArgument, samplePeak, treeMemory } from "./proc-tree.mjs";

await measureLoads("idle page", async (file, name) => {
  const viewer = await ViewerPage.open();
  try {
    const pid = pidWithArgument(viewer.profile);
    await viewer.page.waitForTimeout(500);
    const idle = treeMemory(pid);
    const stop = samplePeak(pid);
    const start = performance.now();
    await viewer.choose(file);
    const end = await viewer.loadEnd(name, 600000);
    const time = performance.now() - start;
    const peak = stop();
    if (end !== `${name} cargado.`) throw new Error(end);
    return { time, peak, idle };
  } finally {
    await viewer.close();
  }
});
