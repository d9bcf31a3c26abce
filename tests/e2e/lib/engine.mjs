// The local engine as the end-to-end tests see it: whether it answers, which engine processes
// live and whose children they are, and the application started with its engine up.
import { existsSync } from "node:fs";
import { processes } from "./processes.mjs";
import { RunningApp } from "./app.mjs";
import { until } from "../../support/until.mjs";
import { ENGINE_URL } from "../../support/config.mjs";

export const ENGINE = ENGINE_URL;

export async function healthAnswers() {
  try {
    await fetch(`${ENGINE}/health`, { signal: AbortSignal.timeout(1000) });
    return true;
  } catch {
    return false;
  }
}

// Process ids of living (not zombie) processes named ifc-sidecar whose parent is `parent`;
// with no parent given, all of them.
export const engines = (parent) =>
  processes()
    .filter((p) => p.name === "ifc-sidecar" && p.state !== "Z" && (parent === undefined || p.ppid === parent))
    .map((p) => p.pid);

export const gone = (pid) => !existsSync(`/proc/${pid}`);

// The caller stops the application it gets; one that never got ready is stopped here, or its
// driver would keep the test process alive until the CTest timeout.
export async function startWithEngine(options) {
  const app = await RunningApp.start(options);
  try {
    await app.session.waitFor("return document.readyState === 'complete'");
    const [engine] = await until("the engine to start", () => engines(app.pid).length === 1 && engines(app.pid));
    await until("the engine to answer", healthAnswers);
    return { app, engine };
  } catch (e) {
    await app.stop();
    throw e;
  }
}
