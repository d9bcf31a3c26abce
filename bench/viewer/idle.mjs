// What a viewer at rest costs: processor time of the application's whole process tree (the
// application, its web engine's processes and the local engine) over a stretch in which nothing
// moves, in percent of one core, and the frames the viewer drew meanwhile per second. Three
// states: no model, a model shown, and a tool (the engine's Quenda) in front of the viewer.
// Frames are counted by the WebGL clears of the viewer's canvas (the renderer clears once per
// frame it draws), so the count does not depend on the viewer's own bookkeeping. Usage, after a
// build:
//   unshare -n bash -c 'ip link set lo up && xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
//     env TARVELA_APP=$PWD/build/bin/tarvela-desktop node bench/viewer/idle.mjs [--seconds S] [model]'
import { readFileSync } from "node:fs";
import path from "node:path";
import { descendants } from "../../tests/e2e/lib/processes.mjs";
import { ENGINE, startWithEngine } from "../../tests/e2e/lib/engine.mjs";

const samples = process.env.TARVELA_SAMPLES ?? new URL("../../tests/fixtures/samples", import.meta.url).pathname;
const args = process.argv.slice(2);
let seconds = 30;
const secondsAt = args.indexOf("--seconds");
if (secondsAt >= 0) seconds = Number(args.splice(secondsAt, 2)[1]);
const model = args[0] ?? path.join(samples, "Ifc4_SampleHouse.ifc");
// What a process and its reaped children have used, in clock ticks (utime, stime, cutime, cstime).
const TICKS_PER_SECOND = 100;

function processorTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    // Fields 14 to 17 of stat(5), counted from the state letter (field 3).
    return fields.slice(11, 15).reduce((sum, v) => sum + Number(v), 0);
  } catch {
    return null; // ended meanwhile
  }
}

// Ticks of every process of the tree, by id.
function treeTicks(root) {
  const ticks = new Map();
  for (const pid of [root, ...descendants(root)]) {
    const t = processorTicks(pid);
    if (t !== null) ticks.set(pid, t);
  }
  return ticks;
}

// Counts the viewer canvas's clears from now on; run in the viewer frame.
const COUNT_FRAMES = `
  const canvas = document.querySelector("#viewer-container canvas");
  const gl = canvas.getContext("webgl2");
  if (!gl.__counted) {
    gl.__counted = true;
    window.__framesDrawn = 0;
    const clear = gl.clear.bind(gl);
    gl.clear = (mask) => { window.__framesDrawn += 1; return clear(mask); };
  }
  return window.__framesDrawn;`;
const FRAMES = "return window.__framesDrawn";

async function measure(app, label) {
  const { session } = app;
  await session.switchToParent();
  await session.switchToFrame(await session.find("#viewer-frame"));
  const framesBefore = await session.execute(FRAMES);
  const before = treeTicks(app.pid);
  const start = performance.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = treeTicks(app.pid);
  const elapsed = (performance.now() - start) / 1000;
  const frames = (await session.execute(FRAMES)) - framesBefore;
  let used = 0;
  for (const [pid, t] of after) used += t - (before.get(pid) ?? 0);
  const percent = (100 * used) / TICKS_PER_SECOND / elapsed;
  console.log(
    `${label}: processor ${percent.toFixed(1)}% of one core over ${elapsed.toFixed(0)} s; ` +
      `${(frames / elapsed).toFixed(1)} frames drawn per second`,
  );
}

// A few seconds for what follows a change (a load's framing glide, a tool page's own start) to end.
const settle = () => new Promise((r) => setTimeout(r, 5000));

const { app } = await startWithEngine();
try {
  const { session } = app;
  await app.enterViewer();
  await session.execute(COUNT_FRAMES);
  await settle();
  await measure(app, "no model");

  const name = path.basename(model);
  const end = await app.loadInViewer(model, { timeout: 600000 });
  if (end !== `${name} cargado.`) throw new Error(end);
  await settle();
  await measure(app, `${name} shown`);

  await session.switchToParent();
  await session.execute(
    `const box = document.getElementById("force-offline-checkbox");
     if (!box.checked) box.click();
     document.querySelector(".taskbar-item[data-tool=quenda]").click();`,
  );
  await session.waitFor("return document.getElementById('tool-frame').getAttribute('src') === arguments[0]", {
    args: [`${ENGINE}/quenda/`],
    timeout: 30000,
  });
  await session.switchToFrame(await session.find("#tool-frame"));
  await session.waitFor("return document.readyState === 'complete' && !!document.getElementById('ids-form')", {
    timeout: 30000,
  });
  await settle();
  await measure(app, `Quenda in front of ${name}`);
} finally {
  await app.stop();
}
