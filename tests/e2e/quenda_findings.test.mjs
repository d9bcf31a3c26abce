// Quenda's findings in Lumbra in the real application: with the local mode forced, Quenda checks
// the sample house against an IDS with a failing specification; "Ver en Lumbra" on it switches the
// Shell page to the viewer, which opens the checked model from the bytes Quenda was given and
// colours the failing and passing doors. Before that, a request of the same shape posted to the
// Shell page from its own origin (not the engine's) changes nothing.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ENGINE, healthAnswers, startWithEngine } from "./lib/engine.mjs";
import { SAMPLES, outputDir } from "../support/paths.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const MODEL = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");
// Its "Puertas exteriores" fails on the two interior doors and passes the exterior one.
const DOORS = path.join(here, "fixtures/puertas.ids");
const QUENDA = `${ENGINE}/quenda/`;
const SHOTS = outputDir();

// What the Shell page shows, and how many findings messages the viewer's document has heard.
const SHELL_STATE = `const hidden = (id) => document.getElementById(id).classList.contains("is-hidden");
  return { viewer: !hidden("viewer-frame"), tool: !hidden("tool-frame"),
           active: [...document.querySelectorAll(".taskbar-item.is-active")].map((e) => e.dataset.tool),
           viewerHeard: document.getElementById("viewer-frame").contentWindow.__heard };`;

before(async () => {
  assert.equal(await healthAnswers(), false, `something already answers on ${ENGINE}; stop it first`);
});

test("Ver en Lumbra shows the checked model with the failing doors highlighted; a request from another origin changes nothing", async (t) => {
  const { app } = await startWithEngine();
  try {
    const { session } = app;
    await session.execute(
      `const box = document.getElementById("force-offline-checkbox"); if (!box.checked) box.click();
       const viewer = document.getElementById("viewer-frame").contentWindow;
       viewer.__heard = 0;
       // The viewer's document hears other messages of its own (the kits schedule work with them).
       viewer.addEventListener("message", (e) => e.data?.type === "findings" && viewer.__heard++);
       document.querySelector(".taskbar-item[data-tool=quenda]").click();`,
    );
    await session.waitFor("return document.getElementById('tool-frame').getAttribute('src') === arguments[0]", {
      args: [QUENDA],
    });

    // The same shape, with real bytes, from the Shell page's own origin. A second message from
    // the same window, heard after the first, says the page has dealt with it.
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bytes = new TextEncoder().encode("ISO-10303-21;").buffer;
       window.addEventListener("message", (e) => e.data === "sondeo" && done(true));
       window.postMessage({ type: "quenda.findings", version: 1, title: "Puertas exteriores",
         file: { name: "Ifc4_SampleHouse.ifc", bytes },
         failing: ["3cUkl32yn9qRSPvBJVyWaG", "3cUkl32yn9qRSPvBJVyWax"], passing: ["3cUkl32yn9qRSPvBJVyWYp"] }, "*", [bytes]);
       window.postMessage("sondeo", "*");`,
    );
    assert.deepEqual(await session.execute(SHELL_STATE), {
      viewer: false,
      tool: true,
      active: ["quenda"],
      viewerHeard: 0,
    });

    await session.switchToFrame(await session.find("#tool-frame"));
    await session.waitFor(
      "return location.href === arguments[0] && document.readyState === 'complete' && !!document.getElementById('ids-form')",
      { args: [QUENDA], timeout: 30000 },
    );
    await (await session.find("#ids-model")).sendKeys(MODEL);
    await (await session.find("#ids-files")).sendKeys(DOORS);
    await session.execute("document.getElementById('ids-button').click()");
    await session.waitFor("return !document.getElementById('ids-result').classList.contains('is-hidden')", {
      timeout: 120000,
      interval: 250,
    });
    // The failing specification's own button; each of its failing rows has one too.
    const buttons = await session.execute(
      `return [...document.querySelectorAll(".ids-spec")].map((box) => ({
         name: box.querySelector("h3").firstChild.textContent, status: box.dataset.status,
         buttons: [...box.querySelectorAll(".ids-lumbra")].map((b) => b.getAttribute("aria-label")) }));`,
    );
    assert.deepEqual(buttons, [
      {
        name: "Puertas exteriores",
        status: "failed",
        buttons: [
          "Ver en Lumbra: Puertas exteriores",
          "Ver en Lumbra: 3cUkl32yn9qRSPvBJVyWaG",
          "Ver en Lumbra: 3cUkl32yn9qRSPvBJVyWax",
        ],
      },
      { name: "Puertas con nombre", status: "passed", buttons: ["Ver en Lumbra: Puertas con nombre"] },
    ]);
    await session.execute(`document.querySelector('.ids-spec[data-status="failed"] > .ids-lumbra').click()`);

    await session.switchToFrame(null);
    await session.waitFor("return !document.getElementById('viewer-frame').classList.contains('is-hidden')", {
      timeout: 30000,
    });
    assert.deepEqual(await session.execute(SHELL_STATE), {
      viewer: true,
      tool: false,
      active: ["viewer"],
      viewerHeard: 1,
    });

    await session.switchToFrame(await session.find("#viewer-frame"));
    await session.waitFor(
      `const s = document.getElementById("findings-legend")?.dataset.state; return s === "shown" || s === "error";`,
      { timeout: 180000, interval: 250 },
    );
    const legend = await session.execute(
      `const legend = document.getElementById("findings-legend");
       return { ...legend.dataset, hidden: legend.hidden, title: legend.querySelector("h2").textContent,
                note: legend.querySelector(".findings-note").textContent,
                status: document.getElementById("status").textContent };`,
    );
    const ghosted = Number(legend.ghosted);
    assert.ok(ghosted > 50, `the rest of the house is ghosted (${legend.ghosted})`);
    assert.deepEqual(legend, {
      state: "shown",
      failing: "2",
      passing: "1",
      ghosted: legend.ghosted,
      missing: "0",
      hidden: false,
      title: "Puertas exteriores",
      note: "",
      status: "Ifc4_SampleHouse.ifc cargado.",
    });

    await session.switchToFrame(null);
    mkdirSync(SHOTS, { recursive: true });
    const shot = path.join(SHOTS, "findings3d-lumbra.png");
    writeFileSync(shot, await session.screenshot());
    t.diagnostic(`screenshot: ${shot}`);
  } finally {
    await app.stop();
  }
});
