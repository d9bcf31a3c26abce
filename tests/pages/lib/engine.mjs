// The real engine executable on a free loopback port of its own (TARVELA_SIDECAR_PORT=0 makes it
// take one and name it in its listening line).
import { spawn } from "node:child_process";
import { once } from "node:events";

const DEFAULT_BIN = new URL("../../../build/bin/ifc-sidecar", import.meta.url).pathname;

export async function startEngine(bin = process.env.TARVELA_SIDECAR_BIN ?? DEFAULT_BIN) {
  const child = spawn(bin, [], {
    env: { ...process.env, TARVELA_SIDECAR_PORT: "0" },
    stdio: ["pipe", "pipe", "pipe"],
  });
  let log = "";
  child.stderr.on("data", (chunk) => (log += chunk));
  const port = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(out);
      if (match) resolve(Number(match[1]));
    });
    child.on("exit", (code) => reject(new Error(`ifc-sidecar ended (${code}) before listening: ${log}`)));
  });
  return {
    url: `http://127.0.0.1:${port}`,
    log: () => log,
    async stop() {
      if (child.exitCode !== null) return;
      child.kill();
      await once(child, "exit");
    },
  };
}
