// The viewer's model tree inside the real application: a sample model's element chosen in the
// "Estructura" panel fills the properties panel, and once hidden there a click where it was
// picks what is behind it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, writeFileSync } from "node:fs";
import path from "node:path";
import { RunningApp } from "./lib/app.mjs";
import { SAMPLES, outputDir } from "../support/paths.mjs";

const HOUSE = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");

const expr = (css) => `(document.querySelector(${JSON.stringify(css)})?.textContent ?? null)`;
const TITLE = ".panel-header h3";
const SELECTED = '#structure-panel [role="treeitem"][aria-selected="true"]';

test(
  "an element chosen in the model tree is described, and once hidden is not picked",
  { skip: existsSync(HOUSE) ? false : `no ${HOUSE}` },
  async (t) => {
    const app = await RunningApp.start();
    try {
      const { session } = app;
      await app.enterViewer();
      assert.equal(await app.loadInViewer(HOUSE), "Ifc4_SampleHouse.ifc cargado.");

      await (await session.find("#structure-toggle")).click();
      await session.waitFor(
        `return document.querySelector("#structure-panel").hidden === false && ${expr("#structure-panel .structure-label")} !== null`,
      );

      // What the framing leaves at the centre of the 3D area is the element this test works on.
      const canvas = await session.find("#viewer-container canvas");
      await canvas.click();
      const element = await session.waitFor(`return ${expr(TITLE)}`, { timeout: 60000 });
      await session.waitFor(`return ${expr(`${SELECTED} .structure-label`)} === ${JSON.stringify(element)}`);
      // It is revealed under a storey of the tree.
      const level = await session.execute(
        `return Number(document.querySelector(${JSON.stringify(SELECTED)}).getAttribute("aria-level"))`,
      );
      assert.ok(level >= 6, `the element sits below project, site, building and storey (level ${level})`);

      // The panel is emptied by the test so that the tree's own write can be told apart.
      await session.execute(`document.getElementById("properties-panel").replaceChildren()`);
      await (await session.find(`${SELECTED} .structure-label`)).click();
      await session.waitFor(`return ${expr(TITLE)} === ${JSON.stringify(element)}`, { timeout: 60000 });
      const sections = await session.execute(
        "return [...document.querySelectorAll('.panel-section h4')].map((h) => h.textContent)",
      );
      assert.equal(sections[0], "Atributos");
      assert.ok(sections.length > 1, "its property sets are listed");
      const storey = await session.execute(
        "return [...document.querySelectorAll('.panel-extra')].find((s) => s.querySelector('h4').textContent === 'Ubicación')?.querySelector('.panel-row-value').textContent ?? null",
      );
      assert.ok(storey, "the storey that holds it is named");

      await (await session.find(`${SELECTED} .structure-eye`)).click();
      await session.waitFor(
        `return document.querySelector(${JSON.stringify(SELECTED)}).dataset.visibility === "hidden"`,
      );
      await session.execute(`document.getElementById("properties-panel").replaceChildren()`);
      await canvas.click();
      const behind = await session.waitFor(`return ${expr(TITLE)}`, { timeout: 60000 });
      assert.notEqual(behind, element, "the click picks what is behind the hidden element");

      const shot = path.join(outputDir(), "tarvela-viewer-navigation-e2e.png");
      writeFileSync(shot, await session.screenshot());
      t.diagnostic(`screenshot: ${shot}`);
    } finally {
      await app.stop();
    }
  },
);
