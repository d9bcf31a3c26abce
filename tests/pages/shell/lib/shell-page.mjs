// Opens the Shell page (src/) in Debian's Chromium, served from loopback with its tool addresses
// pointed at stand-ins, as the test build of the application does: the build's own fill step
// (host/fill-frontend.cmake) writes the page from a test configuration document. Every page gets
// its own server, hence its own origin and its own local storage, so cases can run side by side.
import { execFile } from "node:child_process";
import { createServer } from "node:http";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { launchChromium } from "../../lib/chromium.mjs";
import { tempFolder, removeTempFolder } from "../../../support/temp.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const ROOT = path.resolve(here, "../../../..");
const VIEWER_FIXTURE = path.resolve(here, "../fixtures/viewer/index.html");
// Nothing listens on port 9, and the browser refuses to reach it.
const NOWHERE = "http://127.0.0.1:9/";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };

// The Shell page written into a temporary folder from the shipped configuration document with
// the tool sites and the engine's port swapped for the stand-ins'.
async function fillShellPage(sites, engine) {
  const config = JSON.parse(await readFile(path.join(ROOT, "host/tarvela.conf.json"), "utf8"));
  for (const [tool, entry] of Object.entries(config.tools)) entry.online = sites[tool]?.url ?? NOWHERE;
  config.engine.port = Number(new URL(engine?.url ?? NOWHERE).port);
  const folder = tempFolder("shell-page");
  const configFile = path.join(folder, "test.conf.json");
  await writeFile(configFile, JSON.stringify(config));
  await promisify(execFile)(process.env.CMAKE_COMMAND ?? "cmake", [
    `-DCONFIG=${configFile}`,
    `-DSOURCE=${path.join(ROOT, "src")}`,
    `-DDEST=${path.join(folder, "page")}`,
    "-P",
    path.join(ROOT, "host/fill-frontend.cmake"),
  ]);
  return folder;
}

// Serves the filled page and the viewer stand-in under /viewer/, counting how often the viewer
// document is asked for.
async function serveShell(sites, engine) {
  const folder = await fillShellPage(sites, engine);
  const root = path.join(folder, "page");
  const counts = { viewer: 0 };
  const server = createServer(async (request, response) => {
    const { pathname } = new URL(request.url, "http://127.0.0.1");
    try {
      let file;
      if (pathname === "/viewer/index.html") {
        counts.viewer++;
        file = VIEWER_FIXTURE;
      } else {
        file = path.join(root, pathname === "/" ? "index.html" : decodeURIComponent(pathname));
        if (!file.startsWith(root + path.sep)) throw new Error("outside");
      }
      const body = await readFile(file);
      const type = TYPES[path.extname(file)] ?? "application/octet-stream";
      response.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    counts,
    close: async () => {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      removeTempFolder(folder);
    },
  };
}

export class ShellBrowser {
  static async launch({ viewport = { width: 1400, height: 900 } } = {}) {
    const profile = tempFolder("shell-pages");
    const context = await launchChromium(profile, { viewport });
    // A machine shared with builds can be slow to start pages; the cases wait on events anyway.
    context.setDefaultTimeout(90000);
    // No network exists beyond loopback; refusing at once spares the web-font request a lookup.
    await context.route(
      (url) => url.hostname !== "127.0.0.1",
      (route) => route.abort("internetdisconnected"),
    );
    return new ShellBrowser(profile, context);
  }

  constructor(profile, context) {
    this.profile = profile;
    this.context = context;
    this.pages = [];
  }

  // `sites` maps a tool name to the stand-in of its remote site; `engine` stands in for the local
  // engine. Missing ones point at port 9, which the browser refuses to reach.
  async open({ sites = {}, engine, initScript } = {}) {
    const server = await serveShell(sites, engine);
    const page = await this.context.newPage();
    const shell = new ShellPage(page, server);
    // Kept before loading, so that a page that fails to load still has its server closed.
    this.pages.push(shell);
    page.on("pageerror", (e) => shell.pageErrors.push(String(e)));
    if (initScript) await page.addInitScript(initScript);
    await shell.load();
    return shell;
  }

  async close() {
    for (const shell of this.pages) await shell.server.close();
    await this.context.close();
    removeTempFolder(this.profile);
  }
}

export class ShellPage {
  constructor(page, server) {
    this.page = page;
    this.server = server;
    this.pageErrors = [];
  }

  async load() {
    await this.page.goto(this.server.url + "index.html");
    await this.page.waitForFunction(
      () => document.getElementById("viewer-frame").contentDocument?.readyState === "complete",
    );
    await this.recordToolFrameAddresses();
  }

  async reload() {
    await this.page.reload();
    await this.page.waitForFunction(
      () => document.getElementById("viewer-frame").contentDocument?.readyState === "complete",
    );
    await this.recordToolFrameAddresses();
  }

  // Every address the tool frame is given, in order, from now on.
  recordToolFrameAddresses() {
    return this.page.evaluate(() => {
      window.__toolSrcLog = [];
      const frame = document.getElementById("tool-frame");
      new MutationObserver(() => window.__toolSrcLog.push(frame.getAttribute("src"))).observe(frame, {
        attributes: true,
        attributeFilter: ["src"],
      });
    });
  }

  toolSrcLog() {
    return this.page.evaluate(() => window.__toolSrcLog.slice());
  }

  entry(tool) {
    return this.page.locator(`.taskbar-item[data-tool="${tool}"]`);
  }
  click(tool) {
    return this.entry(tool).click();
  }
  toggleSwitch() {
    return this.page.locator(".offline-toggle").click();
  }
  retry() {
    return this.page.locator("#offline-retry").click();
  }

  // What the content area shows.
  state() {
    return this.page.evaluate(() => {
      const $ = (id) => document.getElementById(id);
      const hidden = (id) => $(id).classList.contains("is-hidden");
      return {
        front: hidden("viewer-frame")
          ? hidden("tool-frame")
            ? "none"
            : "tool"
          : hidden("tool-frame")
            ? "viewer"
            : "both",
        checking: !hidden("connection-checking"),
        notice: hidden("offline-notice") ? null : $("offline-notice-text").textContent,
        toolSrc: $("tool-frame").getAttribute("src"),
        active: [...document.querySelectorAll(".taskbar-item.is-active")].map((e) => e.dataset.tool),
        switchOn: $("force-offline-checkbox").checked,
      };
    });
  }

  // Waits until a check has ended: the checking overlay is gone and either the notice is up or
  // the tool frame holds `url` (after its pass through about:blank).
  async settled(url, timeout = 30000) {
    const waiting = this.page.waitForFunction(
      (u) => {
        const $ = (id) => document.getElementById(id);
        if (!$("connection-checking").classList.contains("is-hidden")) return false;
        return !$("offline-notice").classList.contains("is-hidden") || $("tool-frame").getAttribute("src") === u;
      },
      url ?? null,
      { timeout, polling: 25 },
    );
    await waiting.catch(async (error) => {
      error.message += `\nwhat the content area showed then: ${JSON.stringify(await this.state())}`;
      throw error;
    });
    return this.state();
  }

  storedPreference() {
    return this.page.evaluate(() => localStorage.getItem("forceOffline"));
  }
}

// Resolves once `standIn` has seen `count` frame navigations.
export async function navigated(standIn, count = 1, timeout = 30000) {
  const end = Date.now() + timeout;
  while (standIn.navigations().length < count) {
    if (Date.now() > end)
      throw new Error(`${standIn.name}: ${standIn.navigations().length} of ${count} frame navigations`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
