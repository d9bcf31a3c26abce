// The local engine as the end-to-end tests see it: whether it answers, which engine processes
// live and whose children they are, and the application started with its engine up.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { RunningApp } from "./app.mjs";

export const ENGINE = "http://127.0.0.1:47821";

export async function healthAnswers() {
  try {
    await fetch(`${ENGINE}/health`, { signal: AbortSignal.timeout(1000) });
    return true;
  } catch {
    return false;
  }
}

// Polls `check` until it gives a truthy value, which it resolves with.
export async function until(what, check, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Process ids of living (not zombie) processes named ifc-sidecar whose parent is `parent`;
// with no parent given, all of them.
export function engines(parent) {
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
    if (name === "ifc-sidecar" && state !== "Z" && (parent === undefined || Number(ppid) === parent))
      found.push(Number(entry));
  }
  return found;
}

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
