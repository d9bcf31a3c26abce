// Closing the window over and over: the engine must go with the application every time. Run as
// its own test (label "stress") so the quick end-to-end suite does not wait for it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { gone, healthAnswers, startWithEngine } from "../lib/engine.mjs";
import { until } from "../../support/until.mjs";

test("closing the window leaves no engine behind, 20 times out of 20", async () => {
  for (let run = 1; run <= 20; run++) {
    const { app, engine } = await startWithEngine();
    try {
      await app.session.closeWindow().catch(() => undefined);
      assert.equal(await app.exitStatus(), 0, `run ${run}`);
      await until(`run ${run}: the engine to be gone`, () => gone(engine), { timeout: 5000 });
      assert.equal(await healthAnswers(), false, `run ${run}`);
    } finally {
      await app.stop();
    }
  }
});
