// Zipped models (.ifczip) in the built viewer, in Chromium with no network: the model inside opens
// as the .ifc itself does and the same click gives the same panel; an archive without a model, or
// one that inflates past its bound, ends in a Spanish message and the next file opens as usual.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { zipSync } from "fflate";
import { tempFolder } from "../support/temp.mjs";
import { ViewerPage } from "./lib/viewer-page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const WALL = path.join(here, "fixtures", "wall.ifc");

let viewer;
let folder;
before(async () => {
  viewer = await ViewerPage.open();
  folder = tempFolder("pages-ifczip");
});
after(async () => {
  await viewer?.close();
});

function archive(name, files) {
  const file = path.join(folder, name);
  writeFileSync(file, zipSync(files, { level: 9 }));
  return file;
}

async function panelAtCentre() {
  const writes = await viewer.panelWrites();
  await viewer.press(await viewer.centre());
  await viewer.page.waitForFunction((w) => window.__panelWrites > w, writes, { timeout: 60000 });
  return viewer.panel();
}

test("the model inside an .ifczip gives the panel the .ifc gives for the same click", async () => {
  const zipped = archive("muro.ifczip", { "modelos/muro.ifc": readFileSync(WALL) });
  await viewer.choose(zipped);
  assert.equal(await viewer.loadEnd("muro.ifczip"), "muro.ifczip cargado.");
  const fromArchive = await panelAtCentre();
  assert.equal(fromArchive.title, "Muro de prueba");

  await viewer.page.reload();
  await viewer.page.waitForSelector("#file-input", { state: "attached" });
  await viewer.choose(WALL);
  assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
  assert.deepEqual(await panelAtCentre(), fromArchive);
});

test("archives without one model, or too large inside, get a Spanish message; the next file opens", async () => {
  const cases = [
    ["vacio.ifczip", { "LEEME.txt": new TextEncoder().encode("hola") }, "no contiene ningún modelo .ifc"],
    ["dos.ifczip", { "a.ifc": readFileSync(WALL), "b.ifc": readFileSync(WALL) }, "contiene varios modelos .ifc"],
    // 300 MiB of one byte pack to a few hundred kilobytes: past fifty times that and 256 MiB.
    ["bomba.ifczip", { "bomba.ifc": new Uint8Array(300 * 1024 * 1024).fill(48) }, "ocupa demasiado"],
  ];
  for (const [name, files, reason] of cases) {
    await viewer.choose(archive(name, files));
    const status = await viewer.loadEnd(name);
    assert.ok(status.startsWith(`Error al procesar ${name}: `), status);
    assert.ok(status.includes(reason), status);
  }
  await viewer.choose(WALL);
  assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
  assert.deepEqual(viewer.pageErrors, []);
});
