// Every way the application ends, in one table: the exit status the test's launcher records,
// the exit event (exactly one where the application ends by itself; none when it is killed
// outright, since it gets no say), and no engine left behind in any case.
import { test } from "node:test";
import assert from "node:assert/strict";
import { engines, gone, healthAnswers, startWithEngine } from "./lib/engine.mjs";
import { until } from "../support/until.mjs";

const exitEvents = (log) => log.split("\n").filter((l) => /run event: Exit$/.test(l)).length;

const endings = [
  {
    name: "closing the window",
    end: (app) => app.session.closeWindow().catch(() => undefined),
    status: 0,
    exitEvents: 1,
  },
  { name: "SIGTERM", end: (app) => process.kill(app.pid, "SIGTERM"), status: 0, exitEvents: 1 },
  { name: "SIGINT", end: (app) => process.kill(app.pid, "SIGINT"), status: 0, exitEvents: 1 },
  // The launcher's shell reports a process killed by signal 9 as 128 + 9.
  { name: "SIGKILL of the host", end: (app) => process.kill(app.pid, "SIGKILL"), status: 137, exitEvents: 0 },
];

for (const ending of endings) {
  test(`${ending.name}: exit status ${ending.status}, ${ending.exitEvents} exit event(s), no engine left`, async () => {
    const { app, engine } = await startWithEngine();
    try {
      await ending.end(app);
      assert.equal(await app.exitStatus(), ending.status, app.log());
      assert.equal(exitEvents(app.log()), ending.exitEvents, app.log());
      // Killed outright, the host cannot stop its engine; the engine must end by itself.
      await until("the engine to end", () => gone(engine) || !engines().includes(engine), { timeout: 5000 });
      assert.equal(await healthAnswers(), false);
    } finally {
      await app.stop();
    }
  });
}
