// The local Quenda's IDS check in Chromium, served by the real engine on loopback: a document with
// one invalid and one sound specification, and one for another IFC version, checked on an IFC2X3
// model. The invalid one is shown with its problems beside the results of the others.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchChromium } from "./lib/chromium.mjs";
import { startEngine } from "./lib/engine.mjs";

// Two walls of IFC2X3, one named.
const MODEL = `ISO-10303-21;
HEADER;
FILE_DESCRIPTION((''),'2;1');
FILE_NAME('','',(),(),'','','');
FILE_SCHEMA(('IFC2X3'));
ENDSEC;
DATA;
#1=IFCWALL('0aaaaaaaaaaaaaaaaaaaaa',$,'Muro',$,$,$,$,$);
#2=IFCWALL('0bbbbbbbbbbbbbbbbbbbbb',$,$,$,$,$,$,$);
ENDSEC;
END-ISO-10303-21;
`;

const specification = (name, versions, attribute) => `  <specification name="${name}" ifcVersion="${versions}">
    <applicability maxOccurs="unbounded"><entity><name><simpleValue>IFCWALL</simpleValue></name></entity></applicability>
    <requirements><attribute><name><simpleValue>${attribute}</simpleValue></name></attribute></requirements>
  </specification>
`;
const DOCUMENT = `<ids xmlns="http://standards.buildingsmart.org/IDS"><info><title>Muros</title></info>
<specifications>
${specification("Anchura", "IFC2X3", "Anchura")}${specification("Nombre", "IFC2X3", "Name")}${specification("Solo IFC4", "IFC4", "Name")}</specifications></ids>
`;

let engine;
let context;
let page;
let profile;
before(async () => {
  engine = await startEngine();
  profile = await mkdtemp(path.join(tmpdir(), "quenda-ids-"));
  context = await launchChromium(profile, { viewport: { width: 1400, height: 1000 } });
  page = await context.newPage();
  page.setDefaultTimeout(30000);
});
after(async () => {
  await context?.close();
  await engine?.stop();
  if (profile) await rm(profile, { recursive: true, force: true });
});

test("an invalid specification is shown with its problems beside the results of the others", async () => {
  await page.goto(`${engine.url}/quenda/`);
  await page.setInputFiles("#ids-model", {
    name: "muros.ifc",
    mimeType: "application/octet-stream",
    buffer: Buffer.from(MODEL),
  });
  await page.setInputFiles("#ids-files", {
    name: "muros.ids",
    mimeType: "application/xml",
    buffer: Buffer.from(DOCUMENT),
  });
  await page.click("#ids-button");
  await page.waitForSelector("#ids-result:not(.is-hidden)");

  const specs = await page.$$eval("#ids-specs .ids-spec", (boxes) =>
    boxes.map((box) => ({
      name: box.querySelector("h3").firstChild.textContent,
      status: box.dataset.status,
      statusText: box.querySelector(".ids-status").textContent,
      counts: box.querySelector(".ids-counts")?.textContent ?? null,
      problems: [...box.querySelectorAll(".ids-spec-problems li")].map((li) => ({
        code: li.dataset.code,
        text: li.textContent,
      })),
    })),
  );
  assert.deepEqual(
    specs.map(({ name, status, statusText }) => ({ name, status, statusText })),
    [
      { name: "Anchura", status: "invalid", statusText: "no válida" },
      { name: "Nombre", status: "failed", statusText: "suspendida" },
      { name: "Solo IFC4", status: "notApplicable", statusText: "no aplicable" },
    ],
  );
  const [invalid, checked, other] = specs;
  assert.equal(invalid.counts, null, "an invalid specification has no elements to count");
  assert.deepEqual(invalid.problems, [
    {
      code: "attribute.unknown",
      text:
        "especificación 1 «Anchura», requisito 1 (línea 5): la clase IFCWALL no tiene el atributo «Anchura» en IFC2X3 " +
        "(compruebe el nombre (distingue mayúsculas) o quite IFCWALL de la aplicabilidad)",
    },
  ]);
  assert.equal(checked.counts, "Aplicables: 2 · cumplen: 1 · no cumplen: 1");
  assert.deepEqual(checked.problems, []);
  assert.equal(other.counts, null);

  const figures = await page.$$eval(
    ["#ids-total", "#ids-passed", "#ids-failed", "#ids-not-applicable", "#ids-invalid"].join(","),
    (nodes) => nodes.map((n) => n.textContent),
  );
  assert.deepEqual(figures, ["3", "0", "1", "1", "1"]);
  const status = await page.textContent("#ids-status");
  assert.match(status, /1 especificaciones no se cumplen; 1 especificaciones no son válidas/);

  // The filter shows the invalid ones alone.
  await page.selectOption("#ids-filter-status", "invalid");
  assert.deepEqual(await page.$$eval("#ids-specs .ids-spec", (boxes) => boxes.map((box) => box.dataset.status)), [
    "invalid",
  ]);
});
