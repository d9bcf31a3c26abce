// Start-up bench: from process start to the Shell page loaded, and the memory then, for the
// application against a minimal WebKitGTK program of our own that loads one static page from a
// custom scheme (bench/startup/minimal.cpp). The two alternate in one run, each start with a
// fresh profile, after one unmeasured start of each to warm the file cache.
//
//   cmake --build build --target tarvela-desktop startup_minimal
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- node bench/startup/startup.mjs [--runs N]
//
// TARVELA_APP and TARVELA_STARTUP_MINIMAL name other builds of the two. Both print "page loaded:"
// when their web view reports WEBKIT_LOAD_FINISHED for the page of their window (the application
// under G_MESSAGES_DEBUG=shell): the document's load, which waits for its subresources and for the
// load of every frame in it (the Shell page's viewer frame included), and nothing started after
// it. Memory is the proportional set size of the process and all its descendants (web and network
// processes, the local engine) at that moment. Target: the application within 1.2 times the
// minimal program's time. bench/startup/timeline.mjs shows where the application's time goes.
import { spawn } from "node:child_process";
import { loadavg } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { treeMemory } from "../viewer/proc-tree.mjs";
import { tempFolder, removeTempFolder } from "../../tests/support/temp.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const programs = {
  minimal: process.env.TARVELA_STARTUP_MINIMAL ?? path.join(root, "build/bench/startup_minimal"),
  application: process.env.TARVELA_APP ?? path.join(root, "build/bin/tarvela-desktop"),
};
// Generous: a machine shared with builds can be many times slower than an idle one.
const TIMEOUT_MS = 240000;

const args = process.argv.slice(2);
const runsAt = args.indexOf("--runs");
const runs = runsAt >= 0 ? Number(args[runsAt + 1]) : 9;

async function startOnce(binary) {
  const profile = tempFolder("startup");
  const env = {
    ...process.env,
    G_MESSAGES_DEBUG: "shell",
    XDG_DATA_HOME: path.join(profile, "data"),
    XDG_CACHE_HOME: path.join(profile, "cache"),
    XDG_CONFIG_HOME: path.join(profile, "config"),
    XDG_STATE_HOME: path.join(profile, "state"),
  };
  const started = performance.now();
  // Its own process group, so that helpers still running after it ends can be ended with it.
  const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "pipe"], detached: true });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  try {
    let ready = null;
    const loaded = await new Promise((resolve, reject) => {
      let seen = "";
      const timer = setTimeout(
        () => reject(new Error(`${binary}: no page loaded within ${TIMEOUT_MS} ms:\n${seen}`)),
        TIMEOUT_MS,
      );
      // GLib writes debug messages to standard output, the minimal program to standard error.
      const watch = (chunk) => {
        seen += chunk;
        // The application's loop is up and its window about to be made: what precedes the page.
        if (ready === null && /run event: Ready/.test(seen)) ready = performance.now();
        if (/page loaded: /.test(seen)) {
          clearTimeout(timer);
          resolve(performance.now());
        }
      };
      child.stdout.on("data", watch);
      child.stderr.on("data", watch);
      child.once("exit", (code) => reject(new Error(`${binary} exited with ${code}:\n${seen}`)));
    });
    return { time: loaded - started, ready: ready === null ? null : ready - started, memory: treeMemory(child.pid) };
  } finally {
    child.kill("SIGTERM");
    const killer = setTimeout(() => child.kill("SIGKILL"), 10000);
    await exited;
    clearTimeout(killer);
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {
      // The group had already gone.
    }
    try {
      removeTempFolder(profile);
    } catch (e) {
      console.error(`left ${profile}: ${e.message}`);
    }
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => `${Math.round(x)} ms`;
const mib = (b) => `${(b / 2 ** 20).toFixed(0)} MiB`;

// The figures only compare within one run: a machine shared with builds slows both programs,
// though not always alike, so the load it was under goes with them.
const load = () =>
  loadavg()
    .map((x) => x.toFixed(2))
    .join(" ");
const loadBefore = load();
await startOnce(programs.minimal);
await startOnce(programs.application);
const results = { minimal: [], application: [] };
for (let i = 0; i < runs; i++) {
  const order = i % 2 === 0 ? ["minimal", "application"] : ["application", "minimal"];
  for (const name of order) results[name].push(await startOnce(programs[name]));
}

for (const name of ["minimal", "application"]) {
  const times = results[name].map((r) => r.time);
  const readies = results[name].map((r) => r.ready).filter((r) => r !== null);
  console.log(
    `${name}: start to page loaded median ${ms(median(times))} (runs ${times.map((t) => Math.round(t)).join(", ")}); ` +
      (readies.length ? `start to loop ready median ${ms(median(readies))}; ` : "") +
      `memory median ${mib(median(results[name].map((r) => r.memory)))}`,
  );
}
const timeRatio = median(results.application.map((r) => r.time)) / median(results.minimal.map((r) => r.time));
const memoryRatio = median(results.application.map((r) => r.memory)) / median(results.minimal.map((r) => r.memory));
console.log(`load average (1, 5, 15 min): ${loadBefore} at the start, ${load()} at the end`);
console.log(
  `ratio application / minimal: time ${timeRatio.toFixed(2)}x (target 1.20x or less: ${timeRatio <= 1.2 ? "met" : "NOT met"}), ` +
    `memory ${memoryRatio.toFixed(2)}x`,
);
