// The IDS check of Quenda in the real application: with the local mode forced, the Shell page
// shows the engine's Quenda, which checks a sample model against two IDS documents; the report's
// counts in the page are the ones of the HTML report saved through the save dialog, and that file
// shows them again when a browser opens it.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ENGINE, healthAnswers, startWithEngine } from "./lib/engine.mjs";
import { answerDialog, dialogsAsked, downloadFolders, typePath } from "./lib/save_dialog.mjs";
import { until } from "../support/until.mjs";
import { SAMPLES } from "../support/paths.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const MODEL = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");
// One document made for this test (one of its two specifications fails on two doors) and the
// benchmark's ten specifications (one fails: it requires members the house does not have).
const DOORS = path.join(here, "fixtures/puertas.ids");
const BENCH = path.join(root, "bench/ids/ten_specifications.ids");
const QUENDA = `${ENGINE}/quenda/`;

// What the sample gives, worked out by hand from the model: the exterior door passes, the two
// interior ones (IsExternal false) fail.
const EXPECTED_SUMMARY = { specifications: "12", passed: "10", failed: "2" };
const EXPECTED_FAILING = [
  {
    name: "Puertas exteriores",
    applicable: "3",
    passed: "1",
    failed: "2",
    globalIds: ["3cUkl32yn9qRSPvBJVyWaG", "3cUkl32yn9qRSPvBJVyWax"],
  },
  { name: "Longitudes de miembros razonables", applicable: "0", passed: "0", failed: "0", globalIds: [] },
];

// The specifications the page lists, with the three counts of their counts line.
const PAGE_SPECS = `return [...document.querySelectorAll("#ids-specs .ids-spec")].map((box) => {
  const counts = box.querySelector(".ids-counts").textContent.match(/Aplicables: (\\S+) · cumplen: (\\S+) · no cumplen: (\\S+)/);
  return { name: box.querySelector("h3").firstChild.textContent, status: box.dataset.status,
           applicable: counts[1], passed: counts[2], failed: counts[3],
           globalIds: [...box.querySelectorAll("tbody tr")].map((row) => row.cells[0].textContent) };
});`;
// The same from the HTML report.
const REPORT_SPECS = `return [...document.querySelectorAll("section.spec")].map((box) => ({
  name: box.querySelector("h3").firstChild.textContent.trim(), status: box.dataset.status,
  applicable: box.querySelector(".applicable").textContent, passed: box.querySelector("strong.passed").textContent,
  failed: box.querySelector("strong.failed").textContent,
  globalIds: [...box.querySelectorAll("tbody tr")].map((row) => row.cells[0].textContent) }));`;

before(async () => {
  assert.equal(await healthAnswers(), false, `something already answers on ${ENGINE}; stop it first`);
});

test("forced local Quenda checks a sample against IDS documents; the saved HTML report shows the same counts", async () => {
  const folders = downloadFolders();
  const { app } = await startWithEngine({ env: folders.env });
  try {
    const { session } = app;
    // The local mode is forced before Quenda opens, so no server is asked first.
    assert.equal(
      await session.execute(
        `const box = document.getElementById("force-offline-checkbox");
       if (!box.checked) box.click();
       return localStorage.getItem("forceOffline");`,
      ),
      "1",
    );
    await session.execute(`document.querySelector(".taskbar-item[data-tool=quenda]").click()`);
    await session.waitFor("return document.getElementById('tool-frame').getAttribute('src') === arguments[0]", {
      args: [QUENDA],
    });
    await session.switchToFrame(await session.find("#tool-frame"));
    await session.waitFor(
      "return location.href === arguments[0] && document.readyState === 'complete' && !!document.getElementById('ids-form')",
      { args: [QUENDA], timeout: 30000 },
    );

    // The files as the system's file chooser would hand them over.
    await (await session.find("#ids-model")).sendKeys(MODEL);
    await (await session.find("#ids-files")).sendKeys(`${DOORS}\n${BENCH}`);
    assert.deepEqual(
      await session.execute("return [...document.getElementById('ids-files').files].map((f) => f.name)"),
      ["puertas.ids", "ten_specifications.ids"],
    );
    await session.execute("document.getElementById('ids-button').click()");
    const status = await session.waitFor(
      `const status = document.getElementById("ids-status");
       const done = !document.getElementById("ids-result").classList.contains("is-hidden") || status.classList.contains("is-error");
       return done && !document.getElementById("ids-button").disabled && status.textContent;`,
      { timeout: 120000, interval: 250 },
    );
    assert.equal(status, "Comprobación de Ifc4_SampleHouse.ifc terminada: 2 especificaciones no se cumplen.");

    const summary = await session.execute(
      `return { specifications: document.getElementById("ids-total").textContent,
                passed: document.getElementById("ids-passed").textContent,
                failed: document.getElementById("ids-failed").textContent };`,
    );
    assert.deepEqual(summary, EXPECTED_SUMMARY);
    const pageSpecs = await session.execute(PAGE_SPECS);
    assert.equal(pageSpecs.length, 12);
    const failing = pageSpecs.filter((s) => s.status === "failed").map(({ status, ...rest }) => rest);
    assert.deepEqual(
      failing.map((s) => ({ ...s, globalIds: s.globalIds.sort() })),
      EXPECTED_FAILING,
    );

    // The HTML report through the product's download handling: the download folder, then the
    // save dialog preset with the page's name, which moves it where the user says.
    await session.execute("document.getElementById('ids-download-html').click()");
    const downloaded = path.join(folders.dirs.downloads, "informe-ids-Ifc4_SampleHouse.html");
    await until("the report in the download folder", () => existsSync(downloaded) && dialogsAsked(app).length === 1, {
      timeout: 30000,
    });
    assert.deepEqual(dialogsAsked(app), ["informe-ids-Ifc4_SampleHouse.html"]);
    const saved = path.join(folders.dirs.chosen, "informe.html");
    await answerDialog(app, typePath(saved));
    await until("the saved report", () => existsSync(saved) && !existsSync(downloaded));
    assert.deepEqual(readdirSync(folders.dirs.chosen), ["informe.html"]);

    // A browser shows the saved file on its own (it is self-contained): the web view renders it
    // in a frame of the Shell page.
    await session.switchToFrame(null);
    await session.execute(
      `const frame = document.createElement("iframe");
       frame.id = "informe-guardado"; frame.srcdoc = arguments[0];
       document.body.append(frame);`,
      readFileSync(saved, "utf8"),
    );
    await session.switchToFrame(await session.find("#informe-guardado"));
    await session.waitFor("return document.readyState === 'complete' && !!document.getElementById('total-failed')");
    const reportSummary = await session.execute(
      `return { specifications: document.getElementById("total-specifications").textContent,
                passed: document.getElementById("total-passed").textContent,
                failed: document.getElementById("total-failed").textContent };`,
    );
    assert.deepEqual(reportSummary, summary);
    const reportSpecs = await session.execute(REPORT_SPECS);
    assert.deepEqual(
      reportSpecs.map((s) => ({ ...s, globalIds: s.globalIds.sort() })),
      pageSpecs.map((s) => ({ ...s, globalIds: s.globalIds.sort() })),
    );
  } finally {
    await app.stop();
    folders.remove();
  }
});
