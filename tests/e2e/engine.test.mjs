// The local engine in the real application: started with it, its output relayed with a prefix,
// stopped by kill_sidecar from the Shell page, at exit, and when the host dies outright.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { RunningApp, appBinary } from "./lib/app.mjs";

const ENGINE = "http://127.0.0.1:47821";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function healthAnswers() {
  try {
    await fetch(`${ENGINE}/health`, { signal: AbortSignal.timeout(1000) });
    return true;
  } catch {
    return false;
  }
}

async function until(what, check, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Process ids of living (not zombie) processes named ifc-sidecar whose parent is `parent`;
// with no parent given, all of them.
function engines(parent) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue;
    }
    const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
    const [state, ppid] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (name === "ifc-sidecar" && state !== "Z" && (parent === undefined || Number(ppid) === parent)) found.push(Number(entry));
  }
  return found;
}

const gone = (pid) => !existsSync(`/proc/${pid}`);

async function startWithEngine() {
  const app = await RunningApp.start();
  await app.session.waitFor("return document.readyState === 'complete'");
  const [engine] = await until("the engine to start", () => engines(app.pid).length === 1 && engines(app.pid));
  await until("the engine to answer", healthAnswers);
  return { app, engine };
}

function killSidecar(session) {
  return session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__TARVELA__.core.invoke("kill_sidecar").then(
      (value) => done({ ok: true, value }),
      (error) => done({ ok: false, error: String(error) }));`);
}

before(async () => {
  assert.equal(await healthAnswers(), false, "something already answers on 127.0.0.1:47821; stop it first");
});

test("the engine starts with the application and its lines reach the host's streams with the prefix", async () => {
  const { app } = await startWithEngine();
  try {
    // An engine line on standard error: the review of a damaged file.
    const damaged = await fetch(`${ENGINE}/quenda/revision`, { method: "POST", body: "ISO-10303-21;\nHEADER;" });
    assert.equal(damaged.status, 422);
    await until("the relayed lines", () =>
      app.stdout().includes("[ifc-sidecar] POST /quenda/revision 422\n\n") && app.stderr().includes("[ifc-sidecar] quenda:"));
    const out = app.stdout();
    const err = app.stderr();
    assert.match(out, /^\[ifc-sidecar\] ifc-sidecar listening on http:\/\/127\.0\.0\.1:47821\n\n/m);
    assert.match(out, /^\[ifc-sidecar\] GET \/health 200\n\n/m);
    assert.match(err, /^\[ifc-sidecar\] quenda: damaged IFC file: línea \d+: .*\n\n/m);
    assert.doesNotMatch(out, /quenda: damaged/);
    assert.doesNotMatch(err, /\[ifc-sidecar\] GET /);
  } finally {
    await app.stop();
  }
});

test("kill_sidecar from the Shell page stops the engine, and a second call succeeds", async () => {
  const { app, engine } = await startWithEngine();
  try {
    assert.deepEqual(await killSidecar(app.session), { ok: true, value: null });
    await until("the engine to be gone", () => gone(engine), 5000);
    assert.equal(await healthAnswers(), false);
    assert.deepEqual(await killSidecar(app.session), { ok: true, value: null });
    await sleep(1000);
    assert.deepEqual(engines(app.pid), [], "nothing restarts the engine");
    assert.equal(await healthAnswers(), false);
  } finally {
    await app.stop();
  }
});

test("after the engine crashed, kill_sidecar still succeeds and nothing restarts it", async () => {
  const { app, engine } = await startWithEngine();
  try {
    process.kill(engine, "SIGKILL");
    await until("the crashed engine to be reaped", () => gone(engine), 5000);
    assert.deepEqual(await killSidecar(app.session), { ok: true, value: null });
    await sleep(1000);
    assert.deepEqual(engines(app.pid), []);
    assert.equal(await healthAnswers(), false);
    // The application itself carries on.
    assert.equal(await app.session.execute("return document.readyState"), "complete");
  } finally {
    await app.stop();
  }
});

test("closing the window leaves no engine behind, 20 times out of 20", async () => {
  for (let run = 1; run <= 20; run++) {
    const { app, engine } = await startWithEngine();
    try {
      await app.session.closeWindow().catch(() => undefined);
      assert.equal(await app.exitStatus(), 0, `run ${run}`);
      await until(`run ${run}: the engine to be gone`, () => gone(engine), 5000);
      assert.equal(await healthAnswers(), false, `run ${run}`);
    } finally {
      await app.stop();
    }
  }
});

test("a host killed outright takes its engine with it", async () => {
  const { app, engine } = await startWithEngine();
  try {
    process.kill(app.pid, "SIGKILL");
    await until("the orphaned engine to end", () => engines().indexOf(engine) === -1, 5000);
    assert.equal(await healthAnswers(), false);
  } finally {
    await app.stop();
  }
});

test("without the engine beside it the application does not start", async () => {
  const dir = mkdtempSync(path.join(tmpdir(), "tarvela-no-engine-"));
  try {
    const binary = path.join(dir, "tarvela-desktop");
    copyFileSync(appBinary(), binary);
    const child = spawn(binary, [], {
      env: { ...process.env, XDG_DATA_HOME: path.join(dir, "data"), XDG_CACHE_HOME: path.join(dir, "cache") },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let stderr = "";
    child.stderr.on("data", (d) => (stderr += d));
    const status = await new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
    assert.notEqual(status.code, 0);
    assert.equal(status.signal, null);
    assert.match(stderr, new RegExp(`failed to spawn ifc-sidecar: cannot start ${dir}/ifc-sidecar: No such file or directory`));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
