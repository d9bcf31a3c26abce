// Opens the built viewer page in Debian's Chromium with no network: every request that does not
// go to the loopback server is recorded and refused.
import { existsSync } from "node:fs";
import path from "node:path";
import { launchChromium } from "./chromium.mjs";
import { serveDirectory } from "./static-server.mjs";
import { tempFolder, removeTempFolder } from "../../support/temp.mjs";

export const PROMPT = "Selecciona un elemento del modelo para ver sus propiedades.";
// The document asks a public web-font service for its font; without network the text falls back
// to the generic family, so this is the one outside request the page may make.
const FONT_SERVICE = "https://fonts.googleapis.com/";

export function viewerDist() {
  const dir = process.env.TARVELA_VIEWER_DIST;
  if (!dir || !existsSync(path.join(dir, "index.html"))) {
    throw new Error("TARVELA_VIEWER_DIST must name the built viewer directory");
  }
  return dir;
}

export class ViewerPage {
  // `beforeLoad(context)` may add routes of its own before the page is opened; `waitFor3d: false`
  // returns at the page's load event instead of once the 3D view is up. `page` opens another
  // document of the server (one that holds the viewer in a frame, say), and `waitUntil` is the
  // navigation's own; `args` go to the browser's command line.
  static async open({
    viewport = { width: 1280, height: 720 },
    beforeLoad,
    waitFor3d = true,
    page: document = "index.html",
    waitUntil = "load",
    args = [],
  } = {}) {
    const server = await serveDirectory(viewerDist());
    const profile = tempFolder("pages");
    const context = await launchChromium(profile, { viewport, args: ["--enable-unsafe-swiftshader", ...args] });
    const viewer = new ViewerPage(server, profile, context);
    await context.route("**/*", (route) => {
      const url = new URL(route.request().url());
      if (url.hostname === "127.0.0.1") return route.continue();
      viewer.blocked.push(url.href);
      return route.abort("internetdisconnected");
    });
    const page = context.pages()[0] ?? (await context.newPage());
    viewer.page = page;
    page.on("console", (m) => m.type() === "error" && viewer.consoleErrors.push(m.text()));
    page.on("pageerror", (e) => viewer.pageErrors.push(String(e)));
    // Keeps every text the status line shows, so that the order of a load's texts can be checked.
    await page.addInitScript(() => {
      window.__statusLog = [];
      document.addEventListener("DOMContentLoaded", () => {
        const status = document.getElementById("status");
        new MutationObserver((records) => {
          for (const r of records) for (const n of r.addedNodes) window.__statusLog.push(n.textContent);
        }).observe(status, { childList: true });
        // Counts every change the page makes to the panel, so that a pick that should not
        // happen can be told from one that rewrote the same text.
        window.__panelWrites = 0;
        new MutationObserver((records) => {
          window.__panelWrites += records.length;
        }).observe(document.getElementById("properties-panel"), {
          childList: true,
          subtree: true,
          characterData: true,
        });
      });
    });
    if (beforeLoad) await beforeLoad(context);
    await page.goto(server.url + document, { waitUntil });
    if (waitFor3d) await page.waitForSelector("#viewer-container canvas");
    return viewer;
  }

  constructor(server, profile, context) {
    this.server = server;
    this.profile = profile;
    this.context = context;
    this.blocked = [];
    this.consoleErrors = [];
    this.pageErrors = [];
  }

  // Outside requests other than the optional web font: a working offline page makes none.
  unexpectedRequests() {
    return this.blocked.filter((u) => !u.startsWith(FONT_SERVICE));
  }

  statusLog() {
    return this.page.evaluate(() => window.__statusLog.slice());
  }
  status() {
    return this.page.textContent("#status");
  }

  // Chooses files in the hidden input, as the system file chooser would.
  choose(files) {
    return this.page.setInputFiles("#file-input", files);
  }

  // Waits until the status line ends the load of `name` and returns the final text.
  async loadEnd(name, timeout = 120000) {
    const handle = await this.page.waitForFunction(
      (n) => {
        const t = document.getElementById("status").textContent;
        return (t === `${n} cargado.` || t.startsWith(`Error al procesar ${n}:`)) && t;
      },
      name,
      { timeout },
    );
    return handle.jsonValue();
  }

  async area() {
    return this.page.locator("#viewer-container").boundingBox();
  }

  async centre() {
    const box = await this.area();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  // Press and release at points `dx`, `dy` apart, as a click or a short drag.
  async press(at, dx = 0, dy = 0) {
    const { mouse } = this.page;
    await mouse.move(at.x, at.y);
    await mouse.down();
    if (dx || dy) await mouse.move(at.x + dx, at.y + dy, { steps: 2 });
    await mouse.up();
  }

  // The panel as plain data: header texts, GlobalId line, sections with their rows, notices.
  panel() {
    return this.page.evaluate(() => {
      const p = document.getElementById("properties-panel");
      const text = (sel) => p.querySelector(sel)?.textContent ?? null;
      return {
        title: text(".panel-header h3"),
        category: text(".panel-category"),
        guid: text(".panel-guid"),
        sections: [...p.querySelectorAll(".panel-section")].map((s) => ({
          title: s.querySelector("h4").textContent,
          rows: [...s.querySelectorAll(".panel-row")].map((r) => [
            r.querySelector(".panel-row-name").textContent,
            r.querySelector(".panel-row-value").textContent,
          ]),
        })),
        notices: [...p.querySelectorAll(".panel-empty")].map((e) => e.textContent),
      };
    });
  }

  // The picking's progress: releases handled, picks asked for, picks finished.
  pickProgress() {
    return this.page.evaluate(() => {
      const { pickReleases, picksAsked, picksSettled } = document.getElementById("viewer-container").dataset;
      return { releases: Number(pickReleases), asked: Number(picksAsked), settled: Number(picksSettled) };
    });
  }

  // Waits until the viewer has handled `releases` releases in all and finished every pick asked for.
  picksDone(releases) {
    return this.page.waitForFunction(
      (n) => {
        const { pickReleases, picksAsked, picksSettled } = document.getElementById("viewer-container").dataset;
        return Number(pickReleases) >= n && picksAsked === picksSettled;
      },
      releases,
      { timeout: 60000 },
    );
  }

  panelWrites() {
    return this.page.evaluate(() => window.__panelWrites);
  }

  // Resolves once a frame begun after the call has been drawn: what the page changed before it is
  // on screen then.
  nextFrame() {
    return this.page.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))),
    );
  }

  // The colour drawn at a point of the page, as [r, g, b], read from the first frame drawn after
  // the call; the page itself decodes the screenshot.
  async pixel({ x, y }) {
    await this.nextFrame();
    const png = await this.page.screenshot({ clip: { x: Math.round(x), y: Math.round(y), width: 1, height: 1 } });
    return this.page.evaluate(async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const ctx = new OffscreenCanvas(1, 1).getContext("2d");
      ctx.drawImage(img, 0, 0);
      return [...ctx.getImageData(0, 0, 1, 1).data.slice(0, 3)];
    }, png.toString("base64"));
  }

  async close() {
    await this.context.close();
    await this.server.close();
    removeTempFolder(this.profile);
  }
}
