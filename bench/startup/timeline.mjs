// Where the application's start-up time goes: starts it once under WebKitWebDriver, waits for the
// Shell page's load (its frames included), and prints one timeline from the process's start: the
// shell's run events and every asset request with the time its serving took (from the debug log),
// and the navigation and resource timings and marks of the Shell page and of the viewer frame
// (from the pages' own performance entries), up to the viewer's 3D view being up. The start-up bench gives the figures; this says why.
//
//   cmake --build build --target tarvela-desktop
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- node bench/startup/timeline.mjs
//
// TARVELA_APP names another build.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { RunningApp } from "../../tests/e2e/lib/app.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
process.env.TARVELA_APP ??= path.join(root, "build/bin/tarvela-desktop");

// A process's start as milliseconds since the epoch, from the kernel's own record (clock ticks
// since boot; the kernel counts 100 a second on every Linux this runs on).
function processStart(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const ticks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const boot = Number(/^btime (\d+)$/m.exec(readFileSync("/proc/stat", "utf8"))[1]);
  return boot * 1000 + ticks * 10;
}

// GLib stamps each debug line with the local time of day to the millisecond.
function logLines(text) {
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const lines = [];
  for (const line of text.split("\n")) {
    const m = /^(?:\(\S+\): )?shell-DEBUG: (\d\d):(\d\d):(\d\d)\.(\d\d\d): (.*)$/.exec(line);
    if (!m) continue;
    const [h, min, s, ms] = m.slice(1, 5).map(Number);
    lines.push({ at: midnight.getTime() + ((h * 60 + min) * 60 + s) * 1000 + ms, what: m[5] });
  }
  return lines;
}

// The page's navigation and resource entries on the epoch's clock.
const ENTRIES = `
  const origin = performance.timeOrigin;
  return performance.getEntries()
    .filter((e) => ["navigation", "resource", "mark"].includes(e.entryType))
    .map((e) => e.entryType === "mark" ? { kind: "mark", name: e.name, start: origin + e.startTime }
      : e.entryType === "navigation"
      ? { kind: "navigation", name: e.name, start: origin + e.startTime, responseEnd: origin + e.responseEnd,
          domInteractive: origin + e.domInteractive, domContentLoaded: origin + e.domContentLoadedEventEnd,
          loadStart: origin + e.loadEventStart, loadEnd: origin + e.loadEventEnd }
      : { kind: e.initiatorType, name: e.name, start: origin + e.startTime, end: origin + e.responseEnd,
          size: e.decodedBodySize });`;

const app = await RunningApp.start();
try {
  const { session } = app;
  await session.waitFor(
    "return document.readyState === 'complete' && performance.getEntriesByType('navigation')[0]?.loadEventEnd > 0",
    { timeout: 240000 },
  );
  const shell = await session.execute(ENTRIES);
  await session.switchToFrame(await session.find("#viewer-frame"));
  // The viewer marks when its 3D view is up, which it starts after the load.
  await session.waitFor("return performance.getEntriesByName('lumbra-3d-ready').length > 0", { timeout: 240000 });
  const viewer = await session.execute(ENTRIES);
  await session.switchToFrame(null);
  const started = processStart(app.pid);
  const rows = [];
  for (const { at, what } of logLines(app.log())) rows.push([at, `log     ${what}`]);
  for (const [page, entries] of [
    ["shell", shell],
    ["viewer", viewer],
  ]) {
    for (const e of entries) {
      const name = e.name.replace(/^app:\/\/localhost/, "");
      if (e.kind === "mark") {
        rows.push([e.start, `${page.padEnd(7)} mark ${name}`]);
      } else if (e.kind === "navigation") {
        rows.push([e.start, `${page.padEnd(7)} navigation start ${name}`]);
        rows.push([e.responseEnd, `${page.padEnd(7)} document received`]);
        rows.push([e.domInteractive, `${page.padEnd(7)} document parsed`]);
        rows.push([e.domContentLoaded, `${page.padEnd(7)} DOMContentLoaded handled (deferred and module scripts run)`]);
        rows.push([e.loadStart, `${page.padEnd(7)} load event`]);
      } else {
        rows.push([e.start, `${page.padEnd(7)} ${e.kind} ${name} requested`]);
        rows.push([
          e.end,
          `${page.padEnd(7)} ${e.kind} ${name} received (${e.size} bytes, ${Math.round(e.end - e.start)} ms)`,
        ]);
      }
    }
  }
  rows.sort((a, b) => a[0] - b[0]);
  console.log("ms from process start (1/100 s resolution for the start itself)");
  for (const [at, what] of rows) console.log(`${String(Math.round(at - started)).padStart(6)}  ${what}`);
} finally {
  await app.stop();
}
