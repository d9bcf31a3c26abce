// A comparison of two versions in the real application: with the local mode forced, Quenda
// compares the sample house with an edited copy (a door with another GlobalId, the desk renamed);
// "Ver en Lumbra" switches to the viewer, which opens both versions from the bytes Quenda was
// given and colours the changes; picking the renamed desk in the tree shows its change at the top
// of the panel.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { ENGINE, healthAnswers, startWithEngine } from "./lib/engine.mjs";
import { outputDir, sample } from "../support/paths.mjs";
import { tempFolder } from "../support/temp.mjs";

const MODEL = sample("Ifc4_SampleHouse.ifc");
const QUENDA = `${ENGINE}/quenda/`;
const SHOTS = outputDir();

before(async () => {
  assert.equal(await healthAnswers(), false, "something already answers on 127.0.0.1:47821; stop it first");
});

test("Quenda compares two versions and Lumbra shows the changes, the picked desk's change in the panel", async (t) => {
  const folder = tempFolder("quenda-compare");
  const edited = path.join(folder, "casa-v2.ifc");
  const text = readFileSync(MODEL, "latin1");
  writeFileSync(
    edited,
    text
      .replace("IFCDOOR('3cUkl32yn9qRSPvBJVyWaG'", "IFCDOOR('1cUkl32yn9qRSPvBJVyWaG'")
      .replace("'Furniture_Desk:1525x762mm:287689'", "'Escritorio'"),
    "latin1",
  );
  const { app } = await startWithEngine();
  try {
    const { session } = app;
    await session.execute(
      `const box = document.getElementById("force-offline-checkbox"); if (!box.checked) box.click();
       document.querySelector(".taskbar-item[data-tool=quenda]").click();`,
    );
    await session.waitFor("return document.getElementById('tool-frame').getAttribute('src') === arguments[0]", {
      args: [QUENDA],
    });
    await session.switchToFrame(await session.find("#tool-frame"));
    await session.waitFor(
      "return location.href === arguments[0] && document.readyState === 'complete' && !!document.getElementById('diff-form')",
      { args: [QUENDA], timeout: 30000 },
    );
    await (await session.find("#diff-old")).sendKeys(MODEL);
    await (await session.find("#diff-new")).sendKeys(edited);
    await session.execute("document.getElementById('diff-button').click()");
    await session.waitFor("return !document.getElementById('diff-result').classList.contains('is-hidden')", {
      timeout: 120000,
      interval: 250,
    });
    const page = await session.execute(
      `return { status: document.getElementById("diff-status").textContent,
                rows: [...document.querySelectorAll("#diff-elements tbody tr")].map((r) => [r.dataset.change, r.dataset.globalId]),
                lumbra: !document.getElementById("diff-lumbra").hidden };`,
    );
    assert.deepEqual(page, {
      status: "Comparación terminada: 1 añadidos, 1 eliminados, 1 cambiados.",
      rows: [
        ["added", "1cUkl32yn9qRSPvBJVyWaG"],
        ["removed", "3cUkl32yn9qRSPvBJVyWaG"],
        ["changed", "3cUkl32yn9qRSPvBJVyZVU"],
      ],
      lumbra: true,
    });
    await session.execute("document.getElementById('diff-lumbra').click()");

    await session.switchToFrame(null);
    await session.waitFor("return !document.getElementById('viewer-frame').classList.contains('is-hidden')", {
      timeout: 30000,
    });
    await session.switchToFrame(await session.find("#viewer-frame"));
    await session.waitFor(
      `const s = document.getElementById("comparison-legend")?.dataset.state; return s === "shown" || s === "error";`,
      { timeout: 240000, interval: 250 },
    );
    const legend = await session.execute(
      `const legend = document.getElementById("comparison-legend");
       return { ...legend.dataset, title: legend.querySelector("h2").textContent,
                note: legend.querySelector(".findings-note").textContent };`,
    );
    assert.deepEqual(legend, {
      state: "shown",
      added: "1",
      shape: "0",
      data: "1",
      removed: "1",
      missing: "0",
      title: "Ifc4_SampleHouse.ifc → casa-v2.ifc",
      note: "",
    });

    // The desk, through the tree's classes: its group opened, then its row.
    await session.execute(
      `if (document.getElementById("structure-panel").hidden) document.getElementById("structure-toggle").click();
       [...document.querySelectorAll("#structure-panel .structure-tabs button")].find((b) => b.textContent === "Clases").click();`,
    );
    const rowWith = (label) =>
      `[...document.querySelectorAll('#structure-panel [role="treeitem"]')]
         .find((r) => r.querySelector(".structure-label")?.textContent === ${JSON.stringify(label)})`;
    await session.waitFor(`return !!${rowWith("IFCFURNITURE")}`, { timeout: 30000 });
    await session.execute(`const row = ${rowWith("IFCFURNITURE")};
       row.querySelector(".structure-label").click();
       row.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }));`);
    await session.waitFor(`return !!${rowWith("Escritorio")}`, { timeout: 30000 });
    await session.execute(`${rowWith("Escritorio")}.querySelector(".structure-label").click();`);
    await session.waitFor(`return !!document.querySelector("#properties-panel .comparison-changes")`, {
      timeout: 60000,
      interval: 250,
    });
    const lines = await session.execute(
      `return [...document.querySelectorAll("#properties-panel .comparison-changes p")].map((p) => p.textContent);`,
    );
    assert.deepEqual(lines, ["Name: Furniture_Desk:1525x762mm:287689 → Escritorio"]);

    await session.switchToFrame(null);
    mkdirSync(SHOTS, { recursive: true });
    const shot = path.join(SHOTS, "comparison-lumbra.png");
    writeFileSync(shot, await session.screenshot());
    t.diagnostic(`screenshot: ${shot}`);
  } finally {
    await app.stop();
  }
});
