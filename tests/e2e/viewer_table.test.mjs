// The element table inside the real application: the search's elements are exported as CSV,
// which goes through the product's downloads and its save dialog (the real GTK one, driven with
// xdotool), and the saved file holds what the table shows.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { answerDialog, dialogsAsked, startAppWithDownloads, typePath } from "./lib/save_dialog.mjs";
import { until } from "../support/until.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const FEET = path.resolve(here, "..", "pages", "fixtures", "documented-wall-ft.ifc");

test("a table of search results exported as CSV is saved where the dialog says", async () => {
  const { app, dirs, cleanup } = await startAppWithDownloads();
  try {
    const { session } = app;
    await app.enterViewer();
    assert.equal(await app.loadInViewer(FEET), "documented-wall-ft.ifc cargado.");
    await session.waitFor("return window.__lumbra?.models().every((m) => m.elements !== null)", { timeout: 60000 });
    await session.execute(
      `const field = document.getElementById("viewer-search");
       field.value = "planta";
       field.dispatchEvent(new Event("input"));`,
    );
    await session.waitFor('return window.__lumbra.state().search?.query === "planta"', { timeout: 30000 });
    await (await session.find("#table-toggle")).click();
    await session.waitFor('return document.querySelectorAll("#element-table tr[data-row]").length === 4', {
      timeout: 30000,
    });
    const shown = await session.execute(
      `const grid = document.querySelector("#element-table table");
       return [[...grid.querySelectorAll("th")].map((th) => th.firstChild.textContent),
               ...[...grid.querySelectorAll("tr[data-row]")].map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent))];`,
    );
    await session.execute(
      '[...document.querySelectorAll("#element-table button")].find((b) => b.textContent === "CSV").click()',
    );

    await until("the save dialog for the table", () => dialogsAsked(app).length === 1);
    assert.deepEqual(dialogsAsked(app), ["elementos.csv"]);
    const target = path.join(dirs.chosen, "muros.csv");
    await answerDialog(app, typePath(target));
    await until("the saved table", () => existsSync(target));
    const saved = readFileSync(target, "utf8");
    assert.ok(saved.startsWith("\uFEFF"));
    const rows = saved
      .slice(1)
      .trimEnd()
      .split("\r\n")
      .map((line) => line.split(";"));
    assert.deepEqual(rows, shown);
    assert.ok(
      rows.some((r) => r[1] === "Muro en pies"),
      "the wall is among the rows",
    );
  } finally {
    await cleanup();
  }
});
