// The viewer's load path inside the real application: a converted model is kept in the user's
// cache folder and serves the same file's open after a restart with the same profile; spaces are
// hidden after a load, a click goes through them, and the "Espacios" toggle shows them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync, utimesSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { RunningApp } from "./lib/app.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const SAMPLES = process.env.TARVELA_SAMPLES ?? path.resolve(here, "..", "fixtures", "samples");
const HOUSE = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");

const text = (css) => `return document.querySelector(${JSON.stringify(css)})?.textContent ?? null`;

// One profile for both runs of the application.
function profileEnv(profile) {
  return {
    XDG_DATA_HOME: path.join(profile, "data"),
    XDG_CACHE_HOME: path.join(profile, "cache"),
    XDG_CONFIG_HOME: path.join(profile, "config"),
    XDG_STATE_HOME: path.join(profile, "state"),
  };
}

function keptModels(profile) {
  const dir = path.join(profile, "cache", "com.tarvela.desktop", "models");
  if (!existsSync(dir)) return [];
  return readdirSync(dir)
    .filter((name) => name.endsWith(".blob"))
    .map((name) => ({ name, ...statSync(path.join(dir, name)), path: path.join(dir, name) }));
}

// Clicks the middle of the 3D area and resolves with the panel's category once a pick has
// rewritten the panel.
async function pickCentre(session) {
  await session.execute(`window.__panelWrites = 0;
    new MutationObserver(() => window.__panelWrites++).observe(document.getElementById("properties-panel"),
      { childList: true, subtree: true, characterData: true });`);
  await (await session.find("#viewer-container canvas")).click();
  await session.waitFor("return window.__panelWrites > 0", { timeout: 90000 });
  return session.execute(text(".panel-category"));
}

test("a kept model serves the open after a restart; spaces stay out of the way until shown", {
  skip: existsSync(HOUSE) ? false : `no ${HOUSE}`,
}, async (t) => {
  const profile = mkdtempSync(path.join(tmpdir(), "tarvela-e2e-profile-"));
  try {
    await t.test("first run: converted, kept, spaces hidden and passed through, shown by the toggle", async () => {
      const app = await RunningApp.start({ env: profileEnv(profile) });
      try {
        const { session } = app;
        await app.enterViewer();
        assert.equal(await session.execute("return document.getElementById('spaces-toggle').getAttribute('aria-pressed')"), "false");
        assert.equal(await app.loadInViewer(HOUSE, { timeout: 240000 }), "Ifc4_SampleHouse.ifc cargado.");
        const kept = keptModels(profile);
        assert.equal(kept.length, 1, "the converted model is kept in the user's cache folder");

        const hidden = await pickCentre(session);
        assert.notEqual(hidden, "IFCSPACE", "a hidden space is never picked");
        assert.match(hidden ?? "", /^IFC[A-Z]+$/, "the click reaches the element behind the space");

        await (await session.find("#spaces-toggle")).click();
        assert.equal(await session.execute("return document.getElementById('spaces-toggle').getAttribute('aria-pressed')"), "true");
        assert.equal(await pickCentre(session), "IFCSPACE", "a shown space in front is picked");
      } finally {
        await app.stop();
      }
    });

    await t.test("second run with the same profile: the kept model is read, not made again", async () => {
      const [before] = keptModels(profile);
      // Dated back, so that a read (which counts as a use) shows in its time.
      const past = new Date(Date.now() - 3600_000);
      utimesSync(before.path, past, past);
      const app = await RunningApp.start({ env: profileEnv(profile) });
      try {
        await app.enterViewer();
        assert.equal(await app.loadInViewer(HOUSE, { timeout: 240000 }), "Ifc4_SampleHouse.ifc cargado.");
        const [after] = keptModels(profile);
        assert.equal(after.name, before.name);
        assert.equal(after.ino, before.ino, "the entry was not written again: the open was served by the cache");
        assert.ok(after.mtimeMs > past.getTime() + 1000, "the entry was read");
        assert.notEqual(await pickCentre(app.session), "IFCSPACE");
      } finally {
        await app.stop();
      }
    });
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});
