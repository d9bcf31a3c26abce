// The local engine in the real application: started with it, its output relayed with a prefix,
// and stopped by kill_sidecar from the Shell page. How it ends with the application is in
// ending.test.mjs, and the repeated close in stress/.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFileSync } from "node:fs";
import path from "node:path";
import { appBinary } from "./lib/app.mjs";
import { ENGINE, engines, gone, healthAnswers, startWithEngine } from "./lib/engine.mjs";
import { until } from "../support/until.mjs";
import { tempFolder, removeTempFolder } from "../support/temp.mjs";

function killSidecar(session) {
  return session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__TARVELA__.core.invoke("kill_sidecar").then(
      (value) => done({ ok: true, value }),
      (error) => done({ ok: false, error: String(error) }));`);
}

before(async () => {
  assert.equal(await healthAnswers(), false, `something already answers on ${ENGINE}; stop it first`);
});

test("the engine starts with the application and its lines reach the host's streams with the prefix", async () => {
  const { app } = await startWithEngine();
  try {
    // An engine line on standard error: the review of a damaged file.
    const damaged = await fetch(`${ENGINE}/quenda/revision`, { method: "POST", body: "ISO-10303-21;\nHEADER;" });
    assert.equal(damaged.status, 422);
    await until(
      "the relayed lines",
      () =>
        app.stdout().includes("[ifc-sidecar] POST /quenda/revision 422\n\n") &&
        app.stderr().includes("[ifc-sidecar] quenda:"),
    );
    const out = app.stdout();
    const err = app.stderr();
    const address = ENGINE.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
    assert.match(out, new RegExp(`^\\[ifc-sidecar\\] ifc-sidecar listening on ${address}\n\n`, "m"));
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
    await until("the engine to be gone", () => gone(engine), { timeout: 5000 });
    assert.equal(await healthAnswers(), false);
    // The engine was reaped before this second call went through the host's main loop, so a
    // restart tied to its end would already show.
    assert.deepEqual(await killSidecar(app.session), { ok: true, value: null });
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
    await until("the crashed engine to be reaped", () => gone(engine), { timeout: 5000 });
    // Reaped first, then a call through the host's main loop: a restart would already show.
    assert.deepEqual(await killSidecar(app.session), { ok: true, value: null });
    assert.deepEqual(engines(app.pid), []);
    assert.equal(await healthAnswers(), false);
    // The application itself carries on.
    assert.equal(await app.session.execute("return document.readyState"), "complete");
  } finally {
    await app.stop();
  }
});

test("without the engine beside it the application does not start", async () => {
  const dir = tempFolder("no-engine");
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
    assert.match(
      stderr,
      new RegExp(`failed to spawn ifc-sidecar: cannot start ${dir}/ifc-sidecar: No such file or directory`),
    );
  } finally {
    removeTempFolder(dir);
  }
});
