// Starts the real application under WebKitWebDriver, each test with a fresh profile.
import { spawn, execFileSync } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync, existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { descendants, ended } from "./processes.mjs";
import { Session } from "./webdriver.mjs";
import { tempFolder, removeTempFolder } from "../../support/temp.mjs";

// In the viewer frame, the status line's text once the last load has ended: the line carries the
// model's source (data-source) only when a load has succeeded; a failed one says "Error ...".
export const LOAD_SETTLED = `const status = document.getElementById("status");
  const text = status.textContent;
  return (status.dataset.source !== undefined || text.startsWith("Error")) && text`;

const here = path.dirname(fileURLToPath(import.meta.url));

export const appBinary = () => {
  const binary = process.env.TARVELA_APP;
  if (!binary || !existsSync(binary)) throw new Error("TARVELA_APP must name the built tarvela-desktop");
  return binary;
};

// The port a process listens on over loopback TCP, read from the kernel's socket table: the
// driver is started on port 0 and picks its own, so no other program can take it in between.
function listeningPort(pid) {
  let inodes;
  try {
    inodes = new Set(
      readdirSync(`/proc/${pid}/fd`)
        .map((fd) => {
          try {
            return /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`))?.[1];
          } catch {
            return undefined;
          }
        })
        .filter(Boolean),
    );
  } catch {
    return null;
  }
  for (const line of readFileSync("/proc/net/tcp", "utf8").split("\n").slice(1)) {
    const fields = line.trim().split(/\s+/);
    // local address, state 0A (listening), socket inode
    if (fields.length > 9 && fields[3] === "0A" && inodes.has(fields[9])) return parseInt(fields[1].split(":")[1], 16);
  }
  return null;
}

async function waitForDriver(driver) {
  const end = Date.now() + 15000;
  while (Date.now() < end) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${driver.exitCode}`);
    const port = listeningPort(driver.pid);
    if (port) {
      const baseUrl = `http://127.0.0.1:${port}`;
      try {
        const r = await fetch(`${baseUrl}/status`);
        if (r.ok) return baseUrl;
      } catch {}
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

// Waits for `pids` to end; any still running after `timeout` are killed, so that nothing writes
// into a profile the test is about to remove.
async function helpersEnded(pids, timeout = 30000) {
  const end = Date.now() + timeout;
  let left = pids.filter((pid) => !ended(pid));
  while (left.length && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 50));
    left = left.filter((pid) => !ended(pid));
  }
  for (const pid of left) {
    console.error(`helper process ${pid} still ran ${timeout} ms after the application ended; killed`);
    try {
      process.kill(pid, "SIGKILL");
    } catch {}
  }
}

export class RunningApp {
  // `args` follow the automation switch on the application's command line (files to open).
  static async start({ env = {}, binary = appBinary(), args = [] } = {}) {
    if (!process.env.DISPLAY) throw new Error("end-to-end tests need a display (run them under xvfb-run)");
    const dir = tempFolder("e2e");
    const driverEnv = {
      ...process.env,
      TARVELA_E2E_APP: binary,
      TARVELA_E2E_DIR: dir,
      XDG_DATA_HOME: path.join(dir, "data"),
      XDG_CACHE_HOME: path.join(dir, "cache"),
      XDG_CONFIG_HOME: path.join(dir, "config"),
      XDG_STATE_HOME: path.join(dir, "state"),
      G_MESSAGES_DEBUG: "shell",
      ...env,
    };
    const driver = spawn("WebKitWebDriver", ["--port=0"], { env: driverEnv, stdio: ["ignore", "pipe", "pipe"] });
    let driverLog = "";
    driver.stdout.on("data", (d) => (driverLog += d));
    driver.stderr.on("data", (d) => (driverLog += d));
    const baseUrl = await waitForDriver(driver);
    const session = await Session.create(baseUrl, {
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary: path.join(here, "run-app.sh"), args: ["--automation", ...args] },
      },
    });
    return new RunningApp(dir, driver, session, () => driverLog);
  }

  constructor(dir, driver, session, driverLog) {
    this.dir = dir;
    this.driver = driver;
    this.session = session;
    this.driverLog = driverLog;
  }

  get pid() {
    return Number(readFileSync(path.join(this.dir, "app.pid"), "utf8"));
  }

  // A second session on the same driver, with whatever application now listens on the first
  // one's automation address: the version an update started in its place. Retries until it
  // answers or `timeout` passes.
  async attachToSuccessor(timeout = 30000) {
    const address = readFileSync(path.join(this.dir, "app.inspector"), "utf8").trim();
    // The driver keeps one session at a time; the first one ended with its application.
    await this.session.delete();
    const end = Date.now() + timeout;
    for (;;) {
      try {
        return await Session.create(
          this.session.baseUrl,
          { alwaysMatch: { "webkitgtk:browserOptions": { targetAddress: address } } },
          { timeout: Math.max(1000, end - Date.now()) },
        );
      } catch (e) {
        if (Date.now() > end) throw new Error(`nothing answered on ${address}: ${e.message}`, { cause: e });
        await new Promise((r) => setTimeout(r, 250));
      }
    }
  }
  // Everything the application wrote: its standard error, then its standard output.
  log() {
    return this.stderr() + this.stdout();
  }
  // The application's standard output and standard error, each on its own.
  stdout() {
    return this.#output("app.stdout");
  }
  stderr() {
    return this.#output("app.stderr");
  }
  #output(name) {
    return existsSync(path.join(this.dir, name)) ? readFileSync(path.join(this.dir, name), "utf8") : "";
  }

  // Resolves with the application's exit status once it has ended.
  async exitStatus(timeout = 15000) {
    const file = path.join(this.dir, "app.status");
    const end = Date.now() + timeout;
    while (!existsSync(file) || readFileSync(file, "utf8").trim() === "") {
      if (Date.now() > end) throw new Error(`the application did not end; log:\n${this.log()}`);
      await new Promise((r) => setTimeout(r, 100));
    }
    return Number(readFileSync(file, "utf8").trim());
  }

  // Switches the session into the viewer frame once its 3D view is up.
  async enterViewer() {
    await this.session.waitFor("return document.readyState === 'complete'");
    await this.session.switchToFrame(await this.session.find("#viewer-frame"));
    await this.session.waitFor("return document.querySelector('#viewer-container canvas') !== null", {
      timeout: 30000,
    });
  }

  // In the viewer frame: hands `file` to the file input, as the system file chooser would, and
  // resolves with the status line's final text ("<name> cargado." or the error).
  async loadInViewer(file, { timeout = 120000, interval = 250 } = {}) {
    await (await this.session.find("#file-input")).sendKeys(file);
    return this.session.waitFor(LOAD_SETTLED, { timeout, interval });
  }

  // X11 window ids of top-level windows with this exact title.
  windowsTitled(title) {
    try {
      return execFileSync("xdotool", ["search", "--name", `^${title}$`], { encoding: "utf8" })
        .trim()
        .split("\n")
        .filter(Boolean);
    } catch {
      return [];
    }
  }

  windowGeometry(id) {
    const out = execFileSync("xdotool", ["getwindowgeometry", "--shell", id], { encoding: "utf8" });
    return Object.fromEntries(
      out
        .trim()
        .split("\n")
        .map((l) => l.split("="))
        .map(([k, v]) => [k, Number(v)]),
    );
  }

  async stop() {
    // Taken while the application still runs: once it has gone its helpers are no longer its
    // children.
    let helpers = [];
    try {
      helpers = descendants(this.pid);
    } catch {}
    await this.session.delete();
    try {
      process.kill(this.pid, "SIGKILL");
    } catch {}
    this.driver.kill("SIGTERM");
    await new Promise((r) => (this.driver.exitCode !== null ? r() : this.driver.once("exit", r)));
    // The web view's helper processes notice the end of the application by themselves and may go
    // on writing their caches into the profile until then; on a loaded machine that takes seconds.
    await helpersEnded(helpers);
    if (!process.env.TARVELA_E2E_KEEP) {
      try {
        removeTempFolder(this.dir);
      } catch {}
    }
  }
}
