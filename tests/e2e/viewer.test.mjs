// The viewer inside the real application: a model chosen in the viewer frame's file input is
// converted and shown, and a click on it fills the properties panel.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { RunningApp } from "./lib/app.mjs";
import { outputDir } from "../support/paths.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const WALL = path.resolve(here, "..", "pages", "fixtures", "wall.ifc");

const text = (css) => `return document.querySelector(${JSON.stringify(css)})?.textContent ?? null`;

test("a model opened in the viewer frame is shown and its element described on a click", async (t) => {
  const app = await RunningApp.start();
  try {
    const { session } = app;
    await app.enterViewer();
    assert.equal(await session.execute(text("#status")), "");

    assert.equal(await app.loadInViewer(WALL), "wall.ifc cargado.");

    // The framing leaves the wall in the middle of the 3D area, where an element click lands.
    await (await session.find("#viewer-container canvas")).click();
    await session.waitFor(`${text(".panel-header h3")} === "Muro de prueba"`, { timeout: 60000 });
    assert.equal(await session.execute(text(".panel-category")), "IFCWALL");
    assert.equal(await session.execute(text(".panel-guid")), "GlobalId: 2XQ$n5SLP5MBLyL442paFx");
    const sets = await session.execute(
      "return [...document.querySelectorAll('.panel-section h4')].map((h) => h.textContent)",
    );
    assert.deepEqual(sets, ["Atributos", "Pset_WallCommon", "Qto_WallBaseQuantities", "Ubicación"]);

    const shot = path.join(outputDir(), "tarvela-viewer-e2e.png");
    writeFileSync(shot, await session.screenshot());
    t.diagnostic(`screenshot: ${shot}`);
  } finally {
    await app.stop();
  }
});
