// process:restart, which the Shell page calls once an update is installed: the application ends
// through its exit event, and a new instance of the same executable, with the same arguments,
// comes up with its own engine.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { engines, gone, healthAnswers, startWithEngine } from "./lib/engine.mjs";
import { until } from "../support/until.mjs";

// Living processes whose executable is `file`.
function running(file) {
  const pids = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) === file && !readFileSync(`/proc/${entry}/stat`, "utf8").includes(") Z "))
        pids.push(Number(entry));
    } catch {}
  }
  return pids;
}

const exitEvents = (log) => log.split("\n").filter((l) => /run event: Exit$/.test(l)).length;

test("a restart from the page ends this instance and starts a new one with the same arguments", async () => {
  const { app, engine } = await startWithEngine();
  let successor;
  let successorPid;
  let successorEngine;
  try {
    const executable = readlinkSync(`/proc/${app.pid}/exe`);
    // The answer may or may not reach the page before its window goes; the outcome is what counts.
    await app.session
      .executeAsync(
        `
      const done = arguments[arguments.length - 1];
      window.__TARVELA__.process.relaunch().then(() => done("ok"), (e) => done(String(e)));`,
      )
      .catch(() => undefined);

    assert.equal(await app.exitStatus(), 0, app.log());
    assert.equal(exitEvents(app.log()), 1, app.log());
    await until("the first engine to end", () => gone(engine), { timeout: 5000 });

    // The new instance runs the same executable (other test runs on this machine run their own).
    [successorPid] = await until("the new instance", () => running(executable).length === 1 && running(executable), {
      timeout: 30000,
    });
    assert.notEqual(successorPid, app.pid);
    [successorEngine] = await until(
      "the new instance's engine",
      () => engines(successorPid).length === 1 && engines(successorPid),
      { timeout: 30000 },
    );
    assert.deepEqual(readFileSync(`/proc/${successorPid}/cmdline`, "utf8").split("\0").filter(Boolean).slice(1), [
      "--automation",
    ]);
    await until("the new engine to answer", healthAnswers, { timeout: 10000 });

    // It inherited the automation address and shows the Shell page.
    successor = await app.attachToSuccessor(30000);
    await successor.waitFor("return document.readyState === 'complete'");
    assert.equal(await successor.url(), "app://localhost/index.html");
  } finally {
    await successor?.delete();
    if (successorPid) {
      try {
        process.kill(successorPid, "SIGTERM");
      } catch {}
      await until("the new instance to end", () => gone(successorPid), { timeout: 15000 }).catch(() => {});
      if (successorEngine)
        await until("the new engine to end", () => gone(successorEngine), { timeout: 5000 }).catch(() => {});
    }
    await app.stop();
  }
});
