// The Shell page's mandatory-update flow in Chromium, against a scripted stand-in for the native
// bridge (the real one is exercised end to end in the application): when the overlay comes up,
// what the label and bar show after each download event, and how failures end.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { ShellBrowser } from "./lib/shell-page.mjs";
import { StandIn } from "./lib/stand-ins.mjs";

const FAILED = "No se pudo completar la actualización. Reintentá abriendo la app de nuevo.";
const DOWNLOADING = "Descargando actualización…";

// Installed before the page's own script. `config` decides what the bridge answers; everything
// the page asks of it lands in window.__updateLog, and after each download event the label and
// the bar width are kept in window.__trail.
function bridgeStandIn(config) {
  const log = (window.__updateLog = []);
  window.__trail = [];
  const $ = (id) => document.getElementById(id);
  const shown = () => [$("update-progress-label").textContent, $("update-progress-bar").style.width];
  const note = (what) => log.push({ what, at: Date.now() });
  const bridge = {
    core: {
      invoke: async (command) => {
        note(command);
        window.__atKill = { overlay: !$("update-overlay").classList.contains("is-hidden"), shown: shown() };
        if (config.killFails) throw new Error("not allowed");
        return null;
      },
    },
    updater: {
      check: async () => {
        if (config.holdCheck) await new Promise((resolve) => (window.__releaseCheck = resolve));
        note("check");
        if (config.check === "fails") throw new Error("offline");
        if (config.check === "none") return null;
        return {
          version: "0.6.0",
          downloadAndInstall: async (onEvent) => {
            note("downloadAndInstall");
            for (const event of config.events ?? []) {
              onEvent(event);
              window.__trail.push(shown());
              await new Promise((r) => setTimeout(r, 0));
            }
            if (config.installFails) throw new Error("signature");
          },
        };
      },
    },
    process: {
      relaunch: async () => {
        note("relaunch");
        if (config.relaunchFails) throw new Error("relaunch");
      },
    },
  };
  if (config.noProcess) delete bridge.process;
  if (!config.noBridge) window.__TARVELA__ = bridge;
}

let browser;
let engine;
let slowEngine;
before(async () => {
  browser = await ShellBrowser.launch();
  engine = await StandIn.start("motor", "up");
  slowEngine = await StandIn.start("motor ocupado", "slow");
});
after(async () => {
  await browser?.close();
  await engine?.close();
  await slowEngine?.close();
});

// Opens the page with the stand-in; `engine` points the health probe at a stand-in engine
// (otherwise nothing listens there, as after the engine has been stopped).
async function openWith(config, { engine } = {}) {
  const shell = await browser.open({
    engine,
    initScript: `(${bridgeStandIn})(${JSON.stringify(config)});`,
  });
  return {
    shell,
    log: () => shell.page.evaluate(() => (window.__updateLog ?? []).map((e) => e.what)),
    overlayShown: () =>
      shell.page.evaluate(() => !document.getElementById("update-overlay").classList.contains("is-hidden")),
    label: () => shell.page.evaluate(() => document.getElementById("update-progress-label").textContent),
    trail: () => shell.page.evaluate(() => window.__trail),
    settledOn: (text) =>
      shell.page.waitForFunction((t) => document.getElementById("update-progress-label").textContent === t, text),
    ended: () =>
      shell.page.waitForFunction(() => {
        const log = window.__updateLog.map((e) => e.what);
        const label = document.getElementById("update-progress-label").textContent;
        return log.includes("relaunch") || label.startsWith("No se pudo");
      }),
  };
}

test("without the bridge's updater and process facilities, or without an update, the page carries on", async () => {
  const cases = [
    { name: "no bridge", config: { noBridge: true }, asked: [], outcome: "unavailable" },
    { name: "no process facility", config: { noProcess: true }, asked: [], outcome: "unavailable" },
    { name: "the check fails", config: { check: "fails" }, asked: ["check"], outcome: "failed" },
    { name: "nothing newer", config: { check: "none" }, asked: ["check"], outcome: "none" },
  ];
  for (const c of cases) {
    const page = await openWith(c.config);
    // The taskbar works meanwhile: the check does not hold up the page.
    await page.shell.click("pelvar");
    // The page notes the check's outcome once it has acted on it.
    await page.shell.page.waitForFunction(() => document.documentElement.dataset.updateCheck);
    assert.equal(await page.shell.page.evaluate(() => document.documentElement.dataset.updateCheck), c.outcome, c.name);
    assert.deepEqual(await page.log(), c.asked, c.name);
    assert.equal(await page.overlayShown(), false, c.name);
    assert.deepEqual(page.shell.pageErrors, [], c.name);
  }
});

test("a download of known size shows the rounded share received, never above 100", async () => {
  const page = await openWith({
    events: [
      { event: "Started", data: { contentLength: 1000 } },
      { event: "Progress", data: { chunkLength: 125 } }, // 12.5 goes up
      { event: "Paused", data: {} }, // unknown kinds are passed over
      { event: "Progress", data: {} }, // no size counts as 0
      { event: "Progress", data: { chunkLength: 374 } },
      { event: "Progress", data: { chunkLength: 600 } }, // more than announced
      { event: "Finished" },
    ],
  });
  await page.ended();
  const atKill = await page.shell.page.evaluate(() => window.__atKill);
  assert.deepEqual(atKill, { overlay: true, shown: ["Preparando descarga…", ""] });
  assert.deepEqual(await page.trail(), [
    [DOWNLOADING, ""],
    [`${DOWNLOADING} 13%`, "13%"],
    [`${DOWNLOADING} 13%`, "13%"],
    [`${DOWNLOADING} 13%`, "13%"],
    [`${DOWNLOADING} 50%`, "50%"],
    [`${DOWNLOADING} 100%`, "100%"],
    ["Instalando…", "100%"],
  ]);
  assert.deepEqual(await page.log(), ["check", "kill_sidecar", "downloadAndInstall", "relaunch"]);
  assert.equal(await page.overlayShown(), true);
});

test("a download of unknown size shows no percentage until it is installed", async () => {
  const page = await openWith({
    events: [
      { event: "Started", data: { contentLength: null } },
      { event: "Progress", data: { chunkLength: 500 } },
      { event: "Progress", data: { chunkLength: 500 } },
      { event: "Finished" },
    ],
  });
  await page.ended();
  assert.deepEqual(await page.trail(), [
    [DOWNLOADING, ""],
    [DOWNLOADING, ""],
    [DOWNLOADING, ""],
    ["Instalando…", "100%"],
  ]);
});

test("failures end on the failure text under the overlay; a failed engine stop does not", async () => {
  const events = [
    { event: "Started", data: { contentLength: 10 } },
    { event: "Progress", data: { chunkLength: 10 } },
    { event: "Finished" },
  ];
  const cases = [
    {
      name: "download or signature fails",
      config: { events, installFails: true },
      label: FAILED,
      asked: ["check", "kill_sidecar", "downloadAndInstall"],
    },
    {
      name: "relaunch fails",
      config: { events, relaunchFails: true },
      label: FAILED,
      asked: ["check", "kill_sidecar", "downloadAndInstall", "relaunch"],
    },
    {
      name: "engine stop refused",
      config: { events, killFails: true },
      label: "Instalando…",
      asked: ["check", "kill_sidecar", "downloadAndInstall", "relaunch"],
    },
  ];
  for (const c of cases) {
    const page = await openWith(c.config);
    await page.ended();
    assert.equal(await page.label(), c.label, c.name);
    assert.deepEqual(await page.log(), c.asked, c.name);
    assert.equal(await page.overlayShown(), true, c.name);
  }
});

test("the download waits while the engine still answers, up to about five seconds", async () => {
  const quiet = await openWith({ events: [{ event: "Finished" }] });
  await quiet.ended();
  const startedAfter = (page) =>
    page.shell.page.evaluate(() => {
      const at = Object.fromEntries(window.__updateLog.map((e) => [e.what, e.at]));
      return at.downloadAndInstall - at.kill_sidecar;
    });
  // Nothing answers on the engine's address: no waiting.
  assert.ok((await startedAfter(quiet)) < 4000, `started ${await startedAfter(quiet)} ms after the stop`);

  // An engine that answers, and one too busy to answer within a probe's limit: both still hold
  // the executable the installer replaces, so the page waits out the whole five seconds.
  for (const [name, standIn, probes] of [
    ["answering", engine, 5],
    ["busy", slowEngine, 3],
  ]) {
    const before = standIn.probes().length;
    const page = await openWith({ events: [{ event: "Finished" }] }, { engine: standIn });
    await page.ended();
    const waited = await startedAfter(page);
    assert.ok(waited >= 5000, `${name}: started ${waited} ms after the stop`);
    assert.ok(standIn.probes().length - before >= probes, `${name}: probed repeatedly while it was there`);
  }
});

test("under the overlay nothing takes the keyboard: the focus moves into it and Tab and Enter reach nothing", async () => {
  const page = await openWith({
    holdCheck: true,
    events: [{ event: "Started", data: { contentLength: 10 } }],
    installFails: true,
  });
  const { page: tab } = page.shell;
  // Before the update shows, the focus is on a taskbar entry, as after clicking it.
  await page.shell.entry("pelvar").focus();
  await tab.evaluate(() => window.__releaseCheck());
  await page.ended();
  const focused = () =>
    tab.evaluate(() => {
      const el = document.activeElement;
      return { inShell: !!el?.closest(".app-shell"), inOverlay: !!el?.closest("#update-overlay"), tag: el?.tagName };
    });
  assert.deepEqual(await focused(), { inShell: false, inOverlay: true, tag: "DIV" });
  const before = await page.shell.state();
  for (let i = 0; i < 12; i++) {
    await tab.keyboard.press(i % 3 === 2 ? "Shift+Tab" : "Tab");
    assert.equal((await focused()).inShell, false, `Tab ${i + 1} reached the page under the overlay`);
    await tab.keyboard.press(i % 2 ? "Enter" : "Space");
  }
  assert.deepEqual(await page.shell.state(), before);
  assert.deepEqual(before.active, ["viewer"]);
  assert.deepEqual(await page.shell.toolSrcLog(), []);
});
