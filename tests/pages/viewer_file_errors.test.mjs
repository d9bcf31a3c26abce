// Files the viewer cannot show, in the built viewer in Chromium with no network: one that is no
// IFC and one cut short are refused on their first and last bytes with a Spanish reason, a model
// with no geometry loads with a notice that says so, and the next file opens as usual.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { tempFolder } from "../support/temp.mjs";
import { ViewerPage } from "./lib/viewer-page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const WALL = path.join(here, "fixtures", "wall.ifc");

let viewer;
let folder;
before(async () => {
  viewer = await ViewerPage.open();
  folder = tempFolder("pages-errors");
});
after(async () => {
  await viewer?.close();
});

function file(name, content) {
  const at = path.join(folder, name);
  writeFileSync(at, content);
  return at;
}

const notice = () =>
  viewer.page.evaluate(() => {
    const n = document.getElementById("viewer-notice");
    return n.hidden ? null : n.textContent;
  });

test("a file that is no IFC, or is cut short, is refused at once with its reason", async () => {
  const wall = readFileSync(WALL, "latin1");
  const cases = [
    ["informe.ifc", "%PDF-1.7\n%âãÏÓ\n", "el archivo no es un modelo IFC: no empieza por «ISO-10303-21;»"],
    ["vacio.ifc", "", "el archivo está vacío"],
    [
      "cortado.ifc",
      wall.slice(0, Math.floor(wall.length / 2)),
      "el archivo IFC está incompleto: no termina en «END-ISO-10303-21;» (la descarga o la copia se cortó)",
    ],
  ];
  for (const [name, content, reason] of cases) {
    await viewer.choose(file(name, content));
    assert.equal(await viewer.loadEnd(name), `Error al procesar ${name}: ${reason}`);
    // Refused before conversion: the status line never said where a model came from.
    assert.equal(await viewer.page.getAttribute("#status", "data-source"), null, name);
  }
  await viewer.choose(WALL);
  assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
  assert.equal(await notice(), null);
});

test("a model with no geometry loads with a notice, which the next file clears", async () => {
  // The wall fixture's project, site, building and storey without the wall.
  const empty = readFileSync(WALL, "latin1")
    .split("\n")
    .filter((line) => !/^#(4\d|5\d|6\d|7\d|8\d|9\d)=/.test(line))
    .join("\n");
  await viewer.choose(file("solo-estructura.ifc", empty));
  assert.equal(await viewer.loadEnd("solo-estructura.ifc"), "solo-estructura.ifc cargado.");
  await viewer.page.waitForSelector("#viewer-notice:not([hidden])", { timeout: 30000 });
  assert.equal(await notice(), "El modelo no tiene geometría visible: solo-estructura.ifc.");
  await viewer.choose(WALL);
  assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
  assert.equal(await notice(), null);
  assert.deepEqual(viewer.pageErrors, []);
});
