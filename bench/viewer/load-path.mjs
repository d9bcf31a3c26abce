// The viewer's load path, per model: in the application, the first open (fresh profile), the
// reopen after a restart with the same profile (served by the model cache), the longest stall of
// the viewer page's thread during each (the largest gap between ticks of a 20 ms timer in the
// page) and the peak memory (proportional set size of the application and its children); then
// the first open of the same model in Chromium in the same run, and the ratios. Each open also
// gives its first pixels: the time from choosing the file to the first frame that draws anything
// of the model (a frame that makes more draw calls than the ground grid's one). With no files
// named, the two samples and a large model made by make-large-ifc.mjs. Usage, after a build:
//   unshare -n bash -c 'ip link set lo up && xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
//     env TARVELA_APP=$PWD/build/bin/tarvela-desktop TARVELA_VIEWER_DIST=$PWD/build/viewer-dist \
//     node bench/viewer/load-path.mjs [--runs N] [files...]'
import { mkdtempSync, existsSync } from "node:fs";
import path from "node:path";
import { RunningApp } from "../../tests/e2e/lib/app.mjs";
import { ViewerPage } from "../../tests/pages/lib/viewer-page.mjs";
import { pidWithArgument, samplePeak } from "./proc-tree.mjs";
import { makeLargeIfc } from "./make-large-ifc.mjs";
import { writeFileSync } from "node:fs";
import { SAMPLES } from "../../tests/support/paths.mjs";
import { tempFolder, removeTempFolder } from "../../tests/support/temp.mjs";

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (b) => (b / 2 ** 20).toFixed(0);
const s = (ms) => (ms / 1000).toFixed(1);

// Started in the page before the file is chosen; read back when the load has ended.
const START_STALL_PROBE = `
  window.__stall = { last: performance.now(), max: 0 };
  window.__stallTimer = setInterval(() => {
    const now = performance.now();
    window.__stall.max = Math.max(window.__stall.max, now - window.__stall.last);
    window.__stall.last = now;
  }, 20);`;
const READ_STALL_PROBE = "clearInterval(window.__stallTimer); return window.__stall.max;";
// Counts the draw calls of each frame of the viewer's canvas (a frame begins with its clear).
const START_PIXELS_PROBE = `
  const probe = (window.__pixels = { chosen: null, first: null, draws: 0 });
  document.getElementById("file-input").addEventListener("change", () => (probe.chosen ??= performance.now()), true);
  const gl = document.querySelector("#viewer-container canvas").getContext("webgl2");
  const count = (name) => {
    const call = gl[name].bind(gl);
    gl[name] = (...args) => {
      probe.draws += 1;
      if (probe.draws === 2 && probe.chosen !== null && probe.first === null) probe.first = performance.now();
      return call(...args);
    };
  };
  for (const name of ["drawElements", "drawArrays", "drawElementsInstanced", "drawArraysInstanced", "drawRangeElements"]) count(name);
  const clear = gl.clear.bind(gl);
  gl.clear = (mask) => { probe.draws = 0; return clear(mask); };`;
const READ_PIXELS_PROBE = "const p = window.__pixels; return p.first === null ? null : p.first - p.chosen;";

// `expect` is where the model should come from ("conversion" or "cache"): a reopen that
// converted again would measure the wrong thing.
async function appOpen(profile, file, name, expect) {
  const env = {
    XDG_DATA_HOME: path.join(profile, "data"),
    XDG_CACHE_HOME: path.join(profile, "cache"),
    XDG_CONFIG_HOME: path.join(profile, "config"),
    XDG_STATE_HOME: path.join(profile, "state"),
  };
  const app = await RunningApp.start({ env });
  try {
    await app.enterViewer();
    await app.session.execute(START_STALL_PROBE);
    await app.session.execute(START_PIXELS_PROBE);
    const stop = samplePeak(app.pid);
    const start = performance.now();
    const end = await app.loadInViewer(file, { timeout: 900000, interval: 50 });
    const time = performance.now() - start;
    const peak = stop();
    if (end !== `${name} cargado.`) throw new Error(end);
    const source = await app.session.execute("return document.getElementById('status').dataset.source");
    if (source !== expect) throw new Error(`${name}: the open came from ${source}, not ${expect}`);
    const pixels = await app.session.execute(READ_PIXELS_PROBE);
    return { time, peak, pixels, stall: await app.session.execute(READ_STALL_PROBE) };
  } finally {
    await app.stop();
  }
}

async function chromiumOpen(file, name) {
  const viewer = await ViewerPage.open();
  try {
    const pid = pidWithArgument(viewer.profile);
    await viewer.page.evaluate(START_STALL_PROBE);
    await viewer.page.evaluate(`(() => { ${START_PIXELS_PROBE} })()`);
    const stop = samplePeak(pid);
    const start = performance.now();
    await viewer.choose(file);
    const end = await viewer.loadEnd(name, 900000);
    const time = performance.now() - start;
    const peak = stop();
    if (end !== `${name} cargado.`) throw new Error(end);
    const pixels = await viewer.page.evaluate(`(() => { ${READ_PIXELS_PROBE} })()`);
    return { time, peak, pixels, stall: await viewer.page.evaluate(`(() => { ${READ_STALL_PROBE} })()`) };
  } finally {
    await viewer.close();
  }
}

const args = process.argv.slice(2);
let runs = 1;
const runsAt = args.indexOf("--runs");
if (runsAt >= 0) runs = Number(args.splice(runsAt, 2)[1]);
const scratch = tempFolder("bench-load");
let files = args;
if (files.length === 0) {
  const large = path.join(scratch, "large-model.ifc");
  writeFileSync(large, makeLargeIfc({ source: path.join(SAMPLES, "Ifc4_SampleHouse.ifc"), minMb: 26 }).text, "latin1");
  files = [path.join(SAMPLES, "Ifc4_SampleHouse.ifc"), path.join(SAMPLES, "Ifc2x3_Duplex_Architecture.ifc"), large];
}
try {
  for (const file of files.filter(existsSync)) {
    const name = path.basename(file);
    const rows = [];
    for (let i = 0; i < runs; i++) {
      const profile = mkdtempSync(path.join(scratch, "profile-"));
      const first = await appOpen(profile, file, name, "conversion");
      const reopen = await appOpen(profile, file, name, "cache");
      rows.push({ first, reopen, chromium: await chromiumOpen(file, name) });
      removeTempFolder(profile);
    }
    const m = (pick) => median(rows.map(pick));
    const first = m((r) => r.first.time);
    const reopen = m((r) => r.reopen.time);
    const chromium = m((r) => r.chromium.time);
    const appPeak = m((r) => Math.max(r.first.peak, r.reopen.peak));
    const chromiumPeak = m((r) => r.chromium.peak);
    const px = (pick) => {
      const values = rows.map(pick).filter((v) => v !== null);
      return values.length ? `${(median(values) / 1000).toFixed(2)} s` : "none seen";
    };
    console.log(
      `${name}: application first open ${s(first)} s (first pixels ${px((r) => r.first.pixels)}), ` +
        `reopen after restart ${s(reopen)} s (first pixels ${px((r) => r.reopen.pixels)}) (${(first / reopen).toFixed(1)}x faster); ` +
        `longest page stall ${m((r) => r.first.stall).toFixed(0)} ms first / ${m((r) => r.reopen.stall).toFixed(0)} ms reopen; ` +
        `peak ${mib(appPeak)} MiB | Chromium first open ${s(chromium)} s, longest stall ${m((r) => r.chromium.stall).toFixed(0)} ms, ` +
        `first pixels ${px((r) => r.chromium.pixels)}, peak ${mib(chromiumPeak)} MiB | application/Chromium: time ${(first / chromium).toFixed(2)}, peak ${(appPeak / chromiumPeak).toFixed(2)} ` +
        `(median of ${runs})`,
    );
  }
} finally {
  removeTempFolder(scratch);
}
