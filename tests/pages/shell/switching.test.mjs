// The Shell page's tool switching in Chromium against loopback stand-ins for the remote sites and
// the local engine: which page or notice each outcome shows, the forced-local preference, and
// activations that overlap. Independent cases run side by side, each page on its own origin.
import { describe, test, before, after } from "node:test";
import assert from "node:assert/strict";
import { ShellBrowser, navigated } from "./lib/shell-page.mjs";
import { StandIn } from "./lib/stand-ins.mjs";
import { until } from "../../support/until.mjs";

const PROBE_LIMIT_MS = 3500;
const noticeBoth = (label) =>
  `${label} no pudo conectarse ni al servidor ni al motor local. Reintentá en unos segundos.`;
const noticeOnline = (label) => `${label} necesita conexión a internet para funcionar.`;

// A request the page makes now to `standIn`, resolved once the stand-in has answered it: whatever
// the page started before has at least been sent by then.
const afterMarker = (shell, standIn) =>
  shell.page.evaluate(
    (url) => fetch(url, { mode: "no-cors", cache: "no-store" }).then(() => true),
    `${standIn.url}marker`,
  );

let browser;
const standIns = [];
async function standIn(name, mode) {
  const s = await StandIn.start(name, mode);
  standIns.push(s);
  return s;
}

before(async () => {
  browser = await ShellBrowser.launch();
});
after(async () => {
  await browser?.close();
  for (const s of standIns) await s.close();
});

// One activation from the viewer: remote site mode, engine mode, whether the switch was turned on
// first, and what must show at the end ("remote", "local" or the notice text).
const OUTCOMES = [
  { name: "remote site up: its page", tool: "quenda", remote: "up", engine: "up", show: "remote" },
  { name: "remote site answers 500: still its page", tool: "quenda", remote: "error", engine: "up", show: "remote" },
  { name: "remote site refuses: local variant", tool: "quenda", remote: "down", engine: "up", show: "local" },
  { name: "remote site answers after 4 s: local variant", tool: "quenda", remote: "slow", engine: "up", show: "local" },
  { name: "engine answering 500 counts as up", tool: "quenda", remote: "down", engine: "error", show: "local" },
  { name: "Ostrino falls back to its own local path", tool: "ostrino", remote: "down", engine: "up", show: "local" },
  {
    name: "neither answers: notice naming Quenda",
    tool: "quenda",
    remote: "down",
    engine: "down",
    show: noticeBoth("Quenda"),
  },
  {
    name: "Pelvar down: online-only notice, engine never asked",
    tool: "pelvar",
    remote: "down",
    engine: "up",
    show: noticeOnline("Pelvar"),
  },
  {
    name: "forced local: engine only, remote never asked",
    tool: "quenda",
    remote: "up",
    engine: "up",
    forced: true,
    show: "local",
  },
  {
    name: "forced local, engine down: notice, remote never asked",
    tool: "ostrino",
    remote: "up",
    engine: "down",
    forced: true,
    show: noticeBoth("Ostrino"),
  },
  {
    name: "forced local does not apply to Pelvar",
    tool: "pelvar",
    remote: "up",
    engine: "up",
    forced: true,
    show: "remote",
  },
  {
    name: "forced local, Pelvar down: online-only notice",
    tool: "pelvar",
    remote: "down",
    engine: "up",
    forced: true,
    show: noticeOnline("Pelvar"),
  },
];

// A few at a time: enough to overlap the probe limits' waits without starving a 2-core machine.
describe("one activation ends on the right page or notice", { concurrency: 4 }, () => {
  for (const c of OUTCOMES) {
    test(c.name, async () => {
      const site = await standIn(c.tool, c.remote);
      const engine = await standIn("motor", c.engine);
      const shell = await browser.open({ sites: { [c.tool]: site }, engine });
      if (c.forced) {
        await shell.toggleSwitch();
        assert.equal(await shell.storedPreference(), "1");
        // With the viewer in front the switch only stores the preference.
        assert.equal(site.requests.length + engine.requests.length, 0);
      }
      const localUrl = `${engine.url}${c.tool}/`;
      const expectedUrl = c.show === "remote" ? site.url : c.show === "local" ? localUrl : null;

      await shell.click(c.tool);
      const end = await shell.settled(expectedUrl);

      assert.equal(end.front, "tool");
      assert.equal(end.checking, false);
      assert.deepEqual(end.active, [c.tool]);
      if (expectedUrl) {
        assert.equal(end.notice, null);
        assert.equal(end.toolSrc, expectedUrl);
        await navigated(c.show === "remote" ? site : engine);
        assert.deepEqual(await shell.toolSrcLog(), ["about:blank", expectedUrl]);
      } else {
        assert.equal(end.notice, c.show);
        assert.equal(end.toolSrc, "about:blank");
      }
      // Who was asked: the remote site unless forced local (Pelvar never is), the engine only
      // after the remote site failed, and only for a tool that has a local variant.
      const forcedLocal = c.forced && c.tool !== "pelvar";
      const remoteAsked = !forcedLocal;
      const engineAsked = c.tool !== "pelvar" && (forcedLocal || c.remote === "down" || c.remote === "slow");
      if (c.remote !== "down") assert.equal(site.probes().length, remoteAsked ? 1 : 0, "probes of the remote site");
      if (!remoteAsked) assert.equal(site.requests.length, 0, "no request of any kind to the remote site");
      if (c.engine !== "down") {
        assert.deepEqual(
          engine.probes().map((r) => r.path),
          engineAsked ? [`/${c.tool}/`] : [],
        );
      }
      assert.deepEqual(shell.pageErrors, []);
    });
  }

  test("neither address answers in time: the notice comes after both probe limits", async () => {
    const site = await standIn("quenda", "slow");
    const engine = await standIn("motor", "slow");
    const shell = await browser.open({ sites: { quenda: site }, engine });
    const start = Date.now();
    await shell.click("quenda");
    const during = await shell.state();
    assert.equal(during.checking, true);
    assert.equal(during.front, "tool");
    const end = await shell.settled(null);
    const waited = Date.now() - start;
    assert.equal(end.notice, noticeBoth("Quenda"));
    assert.equal(end.checking, false);
    assert.ok(waited >= 2 * PROBE_LIMIT_MS - 100, `notice after ${waited} ms, before both limits ran out`);
    assert.equal(site.probes().length, 1);
    assert.equal(engine.probes().length, 1);
  });
});

describe("sequences of activations", { concurrency: true }, () => {
  test("a second click on the same entry probes and navigates anew through about:blank", async () => {
    const site = await standIn("quenda", "up");
    const engine = await standIn("motor", "up");
    const shell = await browser.open({ sites: { quenda: site }, engine });
    await shell.click("quenda");
    await shell.settled(site.url);
    await navigated(site, 1);
    await shell.click("quenda");
    await navigated(site, 2);
    assert.deepEqual(await shell.toolSrcLog(), ["about:blank", site.url, "about:blank", site.url]);
    assert.equal(site.probes().length, 2);
  });

  test("the engine stops between two clicks: the notice replaces the old local page", async () => {
    const site = await standIn("quenda", "down");
    const engine = await standIn("motor", "up");
    const shell = await browser.open({ sites: { quenda: site }, engine });
    const localUrl = `${engine.url}quenda/`;
    await shell.click("quenda");
    await shell.settled(localUrl);
    await navigated(engine, 1);
    await engine.setMode("down");
    await shell.click("quenda");
    const end = await shell.settled(null);
    assert.equal(end.notice, noticeBoth("Quenda"));
    assert.equal(end.toolSrc, "about:blank");
  });

  test("checking state: the previous tool page stays loaded under the checking overlay", async () => {
    const site = await standIn("quenda", "up");
    const engine = await standIn("motor", "down");
    const shell = await browser.open({ sites: { quenda: site }, engine });
    await shell.click("quenda");
    await shell.settled(site.url);
    await navigated(site, 1);
    await site.setMode("slow");
    await shell.click("quenda");
    const during = await shell.state();
    assert.deepEqual(
      { front: during.front, checking: during.checking, notice: during.notice, toolSrc: during.toolSrc },
      { front: "tool", checking: true, notice: null, toolSrc: site.url },
    );
    const frame = shell.page.frames().find((f) => f.url() === site.url);
    assert.equal(await frame?.title(), "quenda", "the previous page is still in the tool frame");
    assert.equal((await shell.settled(null)).notice, noticeBoth("Quenda"));
  });

  test("retry: the notice gives way to the checking overlay, then the new outcome shows", async () => {
    const site = await standIn("pelvar", "down");
    const shell = await browser.open({ sites: { pelvar: site } });
    await shell.click("pelvar");
    assert.equal((await shell.settled(null)).notice, noticeOnline("Pelvar"));

    await site.setMode("slow");
    await shell.retry();
    const during = await shell.state();
    assert.equal(during.checking, true);
    assert.equal(during.notice, null);
    assert.equal((await shell.settled(null)).notice, noticeOnline("Pelvar"));

    await site.setMode("up");
    await shell.retry();
    const end = await shell.settled(site.url);
    assert.equal(end.notice, null);
    await navigated(site, 1);
  });

  test("the viewer entry hides both overlays and uncovers the viewer without reloading it", async () => {
    const site = await standIn("quenda", "slow");
    const engine = await standIn("motor", "down");
    const shell = await browser.open({ sites: { quenda: site }, engine });
    const viewerFrame = shell.page.frames().find((f) => f.url().endsWith("/viewer/index.html"));
    const loadedAt = await viewerFrame.evaluate(() => window.loadedAt);
    const initial = await shell.state();
    assert.deepEqual(
      [initial.front, initial.checking, initial.notice, initial.active],
      ["viewer", false, null, ["viewer"]],
    );

    await shell.click("quenda");
    await shell.settled(null);
    // The viewer frame stays rendered at full size under the tool frame.
    const covered = await shell.page.evaluate(() => {
      const v = document.getElementById("viewer-frame");
      const s = getComputedStyle(v);
      const a = document.querySelector(".content-area").getBoundingClientRect();
      const r = v.getBoundingClientRect();
      return { display: s.display, visibility: s.visibility, same: r.width === a.width && r.height === a.height };
    });
    assert.deepEqual(covered, { display: "block", visibility: "visible", same: true });
    // Both overlays up at once, so that the viewer entry is seen to hide each of them.
    await shell.page.evaluate(() => document.getElementById("connection-checking").classList.remove("is-hidden"));

    await shell.click("viewer");
    const back = await shell.state();
    assert.deepEqual([back.front, back.checking, back.notice, back.active], ["viewer", false, null, ["viewer"]]);
    assert.equal(await viewerFrame.evaluate(() => window.loadedAt), loadedAt);
    assert.equal(shell.server.counts.viewer, 1, "viewer document requested once");
    // The tool frame keeps whatever it last held.
    assert.equal(back.toolSrc, "about:blank");
  });

  test("a late outcome of an older activation changes nothing", async (t) => {
    // Quenda's probes end in a notice 3.5 s after the click; by then the user has moved on.
    const quenda = await standIn("quenda", "slow");
    const pelvar = await standIn("pelvar", "up");
    const engine = await standIn("motor", "down");
    const shell = await browser.open({ sites: { quenda, pelvar }, engine });
    // The older activation's outcome is decided when the page gives up on Quenda's slow probe;
    // Quenda's side sees that as the probe's connection closing unanswered. A request the page
    // makes after that, seen by Pelvar's stand-in, marks that whatever followed has had its turn.
    const lateEnough = async () => {
      const gaveUp = quenda.abandoned.length + 1;
      await until("the page to give up its probes", () => quenda.abandoned.length >= gaveUp, {
        timeout: PROBE_LIMIT_MS + 10000,
        interval: 25,
      });
      await afterMarker(shell, pelvar);
    };

    await t.test("another tool clicked meanwhile keeps its page", async () => {
      await shell.click("quenda");
      await shell.click("pelvar");
      await shell.settled(pelvar.url);
      await lateEnough();
      const s = await shell.state();
      assert.deepEqual(
        [s.front, s.checking, s.notice, s.toolSrc, s.active],
        ["tool", false, null, pelvar.url, ["pelvar"]],
      );
      assert.deepEqual(await shell.toolSrcLog(), ["about:blank", pelvar.url]);
    });

    await t.test("the viewer clicked meanwhile stays uncovered", async () => {
      await shell.click("quenda");
      assert.equal((await shell.state()).checking, true);
      await shell.click("viewer");
      await lateEnough();
      const s = await shell.state();
      assert.deepEqual([s.front, s.checking, s.notice, s.toolSrc], ["viewer", false, null, pelvar.url]);
    });
  });
});

describe("forced-local switch", { concurrency: true }, () => {
  test("stored as 1/0, restored on reload, and a change reopens the active tool", async () => {
    const site = await standIn("quenda", "up");
    const engine = await standIn("motor", "up");
    const shell = await browser.open({ sites: { quenda: site }, engine });
    assert.equal((await shell.state()).switchOn, false);
    assert.equal(await shell.storedPreference(), null);

    await shell.click("quenda");
    await shell.settled(site.url);
    await shell.toggleSwitch();
    assert.equal(await shell.storedPreference(), "1");
    await shell.settled(`${engine.url}quenda/`);
    assert.equal(site.probes().length, 1, "the reopening went to the engine only");

    await shell.reload();
    assert.equal((await shell.state()).switchOn, true);
    const before = site.requests.length;
    await shell.click("quenda");
    await shell.settled(`${engine.url}quenda/`);
    assert.equal(site.requests.length, before, "after a restart the remote site is still not asked");

    await shell.click("viewer");
    const engineRequests = engine.requests.length;
    await shell.toggleSwitch();
    assert.equal(await shell.storedPreference(), "0");
    // A probe would start with the change; a later request reaching the engine's stand-in marks it
    // would have been sent.
    await afterMarker(shell, engine);
    const s = await shell.state();
    assert.deepEqual([s.front, s.checking, s.switchOn], ["viewer", false, false]);
    assert.deepEqual(
      engine.requests.slice(engineRequests).map((r) => r.path),
      ["/marker"],
      "with the viewer in front nothing is opened",
    );
    await shell.reload();
    assert.equal((await shell.state()).switchOn, false);
  });

  test("the switch changed with Pelvar active probes Pelvar's remote site again", async () => {
    const site = await standIn("pelvar", "up");
    const engine = await standIn("motor", "up");
    const shell = await browser.open({ sites: { pelvar: site }, engine });
    await shell.click("pelvar");
    await navigated(site, 1);
    await shell.toggleSwitch();
    await navigated(site, 2);
    assert.equal(site.probes().length, 2);
    assert.equal(engine.requests.length, 0);
  });

  test("a stored value other than 1 means off", async () => {
    const shell = await browser.open({ initScript: () => localStorage.setItem("forceOffline", "true") });
    assert.equal((await shell.state()).switchOn, false);
  });

  test("local storage unavailable: the switch starts off, toggles without error, and the remote site is tried", async () => {
    const site = await standIn("quenda", "up");
    const engine = await standIn("motor", "up");
    const shell = await browser.open({
      sites: { quenda: site },
      engine,
      initScript: () => {
        Object.defineProperty(window, "localStorage", {
          get() {
            throw new DOMException("El almacenamiento está desactivado.", "SecurityError");
          },
        });
      },
    });
    assert.equal((await shell.state()).switchOn, false);
    await shell.toggleSwitch();
    assert.equal((await shell.state()).switchOn, true);
    await shell.click("quenda");
    await shell.settled(site.url);
    assert.equal(site.probes().length, 1);
    assert.deepEqual(shell.pageErrors, []);
  });
});

test("the context menu is cancelled over the taskbar only", async () => {
  const shell = await browser.open();
  const { page } = shell;
  await page.evaluate(() => {
    window.__menus = [];
    window.addEventListener("contextmenu", (e) => window.__menus.push(e.defaultPrevented));
  });
  const viewerFrame = page.frames().find((f) => f.url().endsWith("/viewer/index.html"));
  await viewerFrame.evaluate(() => {
    window.__menus = [];
    window.addEventListener("contextmenu", (e) => window.__menus.push(e.defaultPrevented));
  });

  for (const target of [
    ".taskbar-logo",
    '.taskbar-item[data-tool="pelvar"]',
    ".offline-toggle-hint",
    ".taskbar-footer",
  ]) {
    await page.locator(target).click({ button: "right" });
  }
  await page.locator(".content-area").click({ button: "right" });
  assert.deepEqual(await page.evaluate(() => window.__menus), [true, true, true, true]);
  assert.deepEqual(await viewerFrame.evaluate(() => window.__menus), [false]);
});
