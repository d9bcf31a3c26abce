// The viewer's load path inside the real application: a converted model is kept in the user's
// cache folder and serves the same file's open after a restart with the same profile; spaces are
// hidden after a load, a click goes through them, and the "Espacios" toggle shows them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, statSync, utimesSync } from "node:fs";
import path from "node:path";
import { RunningApp } from "./lib/app.mjs";
import { SAMPLES } from "../support/paths.mjs";
import { tempFolder, removeTempFolder } from "../support/temp.mjs";

const HOUSE = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");

const source = "return document.getElementById('status').dataset.source ?? null";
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

// Clicks the 3D area at an offset from its middle (shares of its size) and resolves with the
// panel's category once the pick has rewritten the panel (null when the click hit nothing).
async function pickAt(session, [dx, dy] = [0, 0]) {
  const canvas = await session.find("#viewer-container canvas");
  const { width, height } = await session.execute(`window.__panelWrites = 0;
    if (!window.__panelWatch) window.__panelWatch = new MutationObserver(() => window.__panelWrites++)
      .observe(document.getElementById("properties-panel"), { childList: true, subtree: true, characterData: true });
    const r = document.querySelector("#viewer-container canvas").getBoundingClientRect();
    return { width: r.width, height: r.height };`);
  const origin = { "element-6066-11e4-a52e-4f735466cecf": canvas.id };
  await session.cmd("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "raton",
        parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", origin, x: Math.round(dx * width), y: Math.round(dy * height) },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
        ],
      },
    ],
  });
  await session.waitFor("return window.__panelWrites > 0", { timeout: 90000 });
  return session.execute(text(".panel-category"));
}

// Where the first view may show a space in front of everything else: the house fills the middle
// of the view, and from some angles its roof covers the rooms' spaces there.
const SPOTS = [
  [0, 0],
  [0, 0.1],
  [0.1, 0.1],
  [-0.1, 0.1],
  [0, 0.2],
  [0.15, 0.15],
  [-0.15, 0.15],
  [0.1, -0.1],
  [-0.1, -0.1],
];

// Shows the spaces and looks for a spot where a click picks one; resolves with that spot.
async function spotOnShownSpace(session) {
  for (const spot of SPOTS) if ((await pickAt(session, spot)) === "IFCSPACE") return spot;
  return null;
}

test(
  "a kept model serves the open after a restart; spaces stay out of the way until shown",
  {
    skip: existsSync(HOUSE) ? false : `no ${HOUSE}`,
  },
  async (t) => {
    const profile = tempFolder("e2e-profile");
    // A spot where a shown space lies in front, and what a click there picks with spaces hidden:
    // the second run's first view is the same, so the spot tells whether spaces start hidden.
    let spot = null;
    let behind = null;
    try {
      await t.test("first run: converted, kept, spaces hidden and passed through, shown by the toggle", async () => {
        const app = await RunningApp.start({ env: profileEnv(profile) });
        try {
          const { session } = app;
          await app.enterViewer();
          assert.equal(
            await session.execute("return document.getElementById('spaces-toggle').getAttribute('aria-pressed')"),
            "false",
          );
          assert.equal(await app.loadInViewer(HOUSE, { timeout: 240000 }), "Ifc4_SampleHouse.ifc cargado.");
          assert.equal(await session.execute(source), "conversion");
          const kept = keptModels(profile);
          assert.equal(kept.length, 1, "the converted model is kept in the user's cache folder");

          const toggle = () =>
            session.execute(
              "document.getElementById('spaces-toggle').click(); " +
                "return document.getElementById('spaces-toggle').getAttribute('aria-pressed')",
            );
          assert.equal(await toggle(), "true");
          spot = await spotOnShownSpace(session);
          assert.ok(spot, "a shown space is picked somewhere in the first view");
          assert.equal(await toggle(), "false");
          behind = await pickAt(session, spot);
          assert.notEqual(behind, "IFCSPACE", "a hidden space is never picked");
          assert.match(behind ?? "", /^IFC[A-Z]+$/, "the click goes through to the element behind the space");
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
          assert.equal(await app.session.execute(source), "cache", "the page says the open was served by the cache");
          const [after] = keptModels(profile);
          assert.equal(after.name, before.name);
          assert.equal(after.ino, before.ino, "the entry was not written again: the open was served by the cache");
          assert.ok(after.mtimeMs > past.getTime() + 1000, "the entry was read");
          // Hidden by default in every run, and out of reach.
          assert.equal(
            await app.session.execute("return document.getElementById('spaces-toggle').getAttribute('aria-pressed')"),
            "false",
          );
          assert.equal(await pickAt(app.session, spot), behind, "a space hidden after the load is not picked");
        } finally {
          await app.stop();
        }
      });
    } finally {
      // The web view's helper processes may still be writing their caches into the profile for a
      // moment after the application has gone.
      removeTempFolder(profile);
    }
  },
);
