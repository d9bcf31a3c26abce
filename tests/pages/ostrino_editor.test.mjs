// The local Ostrino's IDS editor in Chromium, served by the real engine on loopback: a document
// built from nothing, saved and tried on a model; a suite document opened and its pattern broken;
// the main controls by keyboard.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { readFile, mkdir } from "node:fs/promises";
import path from "node:path";
import { launchChromium } from "./lib/chromium.mjs";
import { startEngine } from "./lib/engine.mjs";
import { IDS_TESTCASES, outputDir } from "../support/paths.mjs";
import { tempFolder, removeTempFolder } from "../support/temp.mjs";

const CASES = IDS_TESTCASES;
const WALL = new URL("./fixtures/wall.ifc", import.meta.url).pathname;
const SUITE_DOCUMENT = path.join(CASES, "attribute/pass-name_restrictions_will_match_any_result_1_3.ids");
const SHOTS = outputDir();

let engine;
let context;
let page;
let profile;
before(async () => {
  engine = await startEngine();
  profile = tempFolder("ostrino-editor");
  context = await launchChromium(profile, { viewport: { width: 1600, height: 1000 } });
  page = await context.newPage();
  page.setDefaultTimeout(30000);
});
after(async () => {
  await context?.close();
  await engine?.stop();
  if (profile) removeTempFolder(profile);
});
beforeEach(async () => {
  await page.goto(`${engine.url}/ostrino/`);
  await page.waitForSelector("#ost-info-title");
});

async function addFacet(list, kind) {
  await page.selectOption(`#${list}-add-kind`, kind);
  await page.click(`#${list}-add`);
}

async function valueOf(id, kind, ...values) {
  await page.selectOption(`${id}-kind`, kind);
  if (kind === "simple") return page.fill(`${id}-simple`, values[0]);
  for (const [i, v] of values.entries()) {
    if ((await page.$(`${id}-r${i}-value`)) === null) await page.click(`${id}-add`);
    if (Array.isArray(v)) {
      await page.selectOption(`${id}-r${i}-kind`, v[0]);
      await page.fill(`${id}-r${i}-value`, v[1]);
    } else await page.fill(`${id}-r${i}-value`, v);
  }
}

// The engine has judged the form as it stands and the list shows its verdict.
async function problemsSettled() {
  await page.waitForSelector("#ost-problems[data-state=done]", { state: "attached" });
  return page.$$eval("#ost-problems li", (items) => items.map((li) => li.textContent));
}

async function parse(text) {
  const response = await fetch(`${engine.url}/ostrino/api/parse`, { method: "POST", body: text });
  return { status: response.status, body: await response.json() };
}

test("builds two specifications with all six facets from an empty document, saves it and tries it on a model", async () => {
  await page.fill("#ost-info-title", "Muros de fachada");
  await page.fill("#ost-info-author", "bim@example.com");

  await page.click("#ost-add-spec");
  await page.fill("#ost-s0-name", "Muros macizos");
  await valueOf("#ost-s0-app-f0-name", "simple", "IFCWALL");
  await valueOf("#ost-s0-app-f0-predefinedType", "simple", "SOLIDWALL");
  // The predefined types offered are the chosen class's.
  const offered = await page.$eval("#ost-s0-app-f0-predefinedType-simple", (input) =>
    Array.from(input.list?.options ?? [], (o) => o.value),
  );
  assert.ok(offered.includes("SOLIDWALL") && offered.includes("PARTITIONING"), JSON.stringify(offered));
  await addFacet("ost-s0-req", "attribute");
  await page.fill("#ost-s0-req-f0-name-simple", "Name");
  await valueOf("#ost-s0-req-f0-value", "pattern", "Muro .*");
  await addFacet("ost-s0-req", "property");
  await page.fill("#ost-s0-req-f1-propertySet-simple", "Pset_WallCommon");
  await page.fill("#ost-s0-req-f1-baseName-simple", "IsExternal");
  await page.fill("#ost-s0-req-f1-dataType", "IfcBoolean");
  await valueOf("#ost-s0-req-f1-value", "simple", "true");
  await addFacet("ost-s0-req", "partOf");
  await page.fill("#ost-s0-req-f2-entity-simple", "IFCBUILDINGSTOREY");
  await page.selectOption("#ost-s0-req-f2-relation", "IFCRELCONTAINEDINSPATIALSTRUCTURE");
  await addFacet("ost-s0-req", "classification");
  await page.fill("#ost-s0-req-f3-system-simple", "Uniclass");
  await page.selectOption("#ost-s0-req-f3-cardinality", "prohibited");
  await addFacet("ost-s0-req", "material");
  await valueOf("#ost-s0-req-f4-value", "enumeration", "Cerámico", "Hormigón");
  await page.selectOption("#ost-s0-req-f4-cardinality", "optional");
  await page.fill("#ost-s0-req-f4-instructions", "Material de la hoja principal");

  await page.click("#ost-add-spec");
  await page.fill("#ost-s1-name", "Transmitancia");
  await page.check("#ost-s1-v-IFC4X3_ADD2");
  await page.fill("#ost-s1-app-f0-name-simple", "IFCWALL");
  await addFacet("ost-s1-req", "property");
  await page.fill("#ost-s1-req-f0-propertySet-simple", "Pset_WallCommon");
  await page.fill("#ost-s1-req-f0-baseName-simple", "ThermalTransmittance");
  await page.fill("#ost-s1-req-f0-dataType", "IFCTHERMALTRANSMITTANCEMEASURE");
  // The unit the value is written in is offered with the data type.
  assert.match(await page.textContent("#ost-s1-req-f0-dataType-hint"), /vatio por metro cuadrado y kelvin/);
  await valueOf("#ost-s1-req-f0-value", "bounds", ["minExclusive", "0"], ["maxInclusive", "0.3"]);
  await addFacet("ost-s1-req", "attribute");
  await page.fill("#ost-s1-req-f1-name-simple", "Tag");
  await valueOf("#ost-s1-req-f1-value", "length", ["minLength", "2"], ["maxLength", "8"]);

  assert.deepEqual(await problemsSettled(), []);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#ost-save")]);
  assert.equal(download.suggestedFilename(), "Muros-de-fachada.ids");
  const saved = await readFile(await download.path(), "utf8");
  const { status, body } = await parse(saved);
  assert.equal(status, 200, JSON.stringify(body));
  assert.equal(body.info.title, "Muros de fachada");
  assert.deepEqual(
    body.specifications.map((s) => [s.name, s.ifcVersions]),
    [
      ["Muros macizos", ["IFC4"]],
      ["Transmitancia", ["IFC4", "IFC4X3_ADD2"]],
    ],
  );
  const facets = body.specifications.flatMap((s) => [...s.applicability, ...s.requirements].map((f) => f.facet));
  assert.deepEqual([...new Set(facets)].sort(), [
    "attribute",
    "classification",
    "entity",
    "material",
    "partOf",
    "property",
  ]);
  const [first, second] = body.specifications;
  assert.deepEqual(first.applicability[0].predefinedType, { simpleValue: "SOLIDWALL" });
  assert.deepEqual(first.requirements[4].value.restriction.facets, [
    { kind: "enumeration", value: "Cerámico" },
    { kind: "enumeration", value: "Hormigón" },
  ]);
  assert.equal(first.requirements[3].cardinality, "prohibited");
  assert.equal(first.requirements[1].dataType, "IFCBOOLEAN");
  assert.deepEqual(second.requirements[0].value.restriction, {
    base: "xs:double",
    facets: [
      { kind: "minExclusive", value: "0" },
      { kind: "maxInclusive", value: "0.3" },
    ],
  });

  // The wall meets the first specification; its 0.35 W/(m²·K) fails the second.
  await page.setInputFiles("#ost-try-model", WALL);
  await page.click("#ost-try");
  await page.waitForSelector("#ost-try-result:not(.is-hidden)");
  assert.deepEqual(
    await page.$$eval("#ost-try-total, #ost-try-passed, #ost-try-failed", (n) => n.map((x) => x.textContent)),
    ["2", "1", "1"],
  );
  assert.deepEqual(await page.$$eval("#ost-try-specs li", (items) => items.map((li) => li.dataset.status)), [
    "passed",
    "failed",
  ]);
  await mkdir(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, "ostrino-editor.png") });
  await page.evaluate(() => document.getElementById("ost-s0-req-f0").scrollIntoView());
  await page.screenshot({ path: path.join(SHOTS, "ostrino-editor-facets.png") });
});

test("shows the engine's verdict as the user types: unknown class, unfit value, unknown data type", async () => {
  await page.fill("#ost-info-title", "t");
  await page.click("#ost-add-spec");
  // An empty field is said at once, by the page.
  assert.ok((await problemsSettled()).some((p) => p === "Especificación 1 · aplicabilidad 1: falta la clase IFC."));
  assert.equal(await page.getAttribute("#ost-s0-app-f0-name-simple", "aria-invalid"), "true");
  await page.fill("#ost-s0-app-f0-name-simple", "IFCRABBIT");
  await addFacet("ost-s0-req", "property");
  await page.fill("#ost-s0-req-f0-propertySet-simple", "Datos_Muro");
  await page.fill("#ost-s0-req-f0-baseName-simple", "IsExternal");
  await page.fill("#ost-s0-req-f0-dataType", "IFCBOOLEAN");
  await valueOf("#ost-s0-req-f0-value", "simple", "TRUE");
  await addFacet("ost-s0-req", "property");
  await page.fill("#ost-s0-req-f1-propertySet-simple", "Medidas_Muro");
  await page.fill("#ost-s0-req-f1-baseName-simple", "Width");
  await page.fill("#ost-s0-req-f1-dataType", "IFCWIDTH");
  const problems = await problemsSettled();
  const expected = [
    /aplicabilidad 1: «IFCRABBIT» no es una clase IFC en IFC4/,
    /requisito 1: «TRUE» no es .*IFCBOOLEAN lo exige/,
    /requisito 2: «IFCWIDTH» no es un tipo de dato en IFC4/,
  ];
  for (const pattern of expected)
    assert.ok(
      problems.some((p) => pattern.test(p)),
      `${pattern} in ${JSON.stringify(problems)}`,
    );
  assert.equal(await page.getAttribute("#ost-s0-app-f0-name-simple", "aria-invalid"), "true");
  assert.equal(await page.getAttribute("#ost-s0-req-f1-dataType", "aria-invalid"), "true");
  // Classes are written in upper case, as the engine reads them: the page has no rule of its own.
  await page.fill("#ost-s0-app-f0-name-simple", "IfcWall");
  assert.ok(
    (await problemsSettled()).some((p) => /aplicabilidad 1: la clase «IfcWall» debe escribirse en mayúsculas/.test(p)),
  );
  // A class of another version only: IFC4X3 knows IfcBearing, IFC4 does not.
  await page.fill("#ost-s0-app-f0-name-simple", "IFCBEARING");
  await page.fill("#ost-s0-req-f0-value-simple", "true");
  await page.fill("#ost-s0-req-f1-dataType", "IFCPOSITIVELENGTHMEASURE");
  assert.deepEqual(
    (await problemsSettled()).filter((p) => !/IFCBEARING/.test(p)),
    [],
  );
  assert.ok((await problemsSettled()).some((p) => /«IFCBEARING» no es una clase IFC en IFC4/.test(p)));
  await page.uncheck("#ost-s0-v-IFC4");
  await page.check("#ost-s0-v-IFC4X3_ADD2");
  assert.deepEqual(await problemsSettled(), []);
});

// The options a text field's list offers: [value, label] pairs.
async function offered(selector) {
  return page.$eval(selector, (input) => Array.from(input.list?.options ?? [], (o) => [o.value, o.label]));
}

test("offers the standard property sets of the chosen class, their properties and data types", async () => {
  await page.fill("#ost-info-title", "t");
  await page.click("#ost-add-spec");
  await page.fill("#ost-s0-app-f0-name-simple", "IFCWALL");
  await addFacet("ost-s0-req", "property");
  const sets = "#ost-s0-req-f0-propertySet-simple";
  await page.waitForFunction((id) => document.querySelector(id).list?.id?.startsWith("ost-psets-IFC4-"), sets);
  const setNames = (await offered(sets)).map(([value]) => value);
  // Its own set, its quantities, and a set named for every element.
  for (const name of ["Pset_WallCommon", "Qto_WallBaseQuantities", "Pset_ManufacturerTypeInformation"])
    assert.ok(setNames.includes(name), `${name} in ${setNames.length} sets`);
  assert.ok(!setNames.includes("Pset_SlabCommon"));

  await page.fill(sets, "Pset_WallCommon");
  const properties = "#ost-s0-req-f0-baseName-simple";
  await page.waitForFunction((id) => document.querySelector(id).list?.options.length > 0, properties);
  const byName = new Map(await offered(properties));
  assert.equal(byName.get("FireRating"), "IFCLABEL");
  assert.equal(byName.get("ThermalTransmittance"), "IFCTHERMALTRANSMITTANCEMEASURE");
  await page.fill(properties, "FireRating");
  await page.waitForFunction(() => document.getElementById("ost-s0-req-f0-dataType").value === "IFCLABEL");
  assert.match(await page.textContent("#ost-s0-req-f0-baseName-hint"), /IFCLABEL · .*fire safety classification/);
  assert.deepEqual(await problemsSettled(), []);
  // A data type that contradicts the standard's is the engine's audit's to say, as the user types.
  await page.fill("#ost-s0-req-f0-dataType", "IFCREAL");
  assert.deepEqual(await problemsSettled(), [
    "Especificación 1 · requisito 1: la propiedad normalizada Pset_WallCommon.FireRating es de tipo IFCLABEL, " +
      "no IFCREAL (use el tipo IFCLABEL)",
  ]);
  assert.equal(await page.getAttribute("#ost-s0-req-f0-dataType", "aria-invalid"), "true");
  await page.fill("#ost-s0-req-f0-dataType", "IFCLABEL");
  assert.deepEqual(await problemsSettled(), []);

  // An enumerated property offers its values.
  await page.fill(properties, "Status");
  await page.selectOption("#ost-s0-req-f0-value-kind", "simple");
  await page.waitForFunction(() => document.getElementById("ost-s0-req-f0-value-simple").list?.options.length > 0);
  assert.deepEqual(
    (await offered("#ost-s0-req-f0-value-simple")).map(([value]) => value),
    ["NEW", "EXISTING", "DEMOLISH", "TEMPORARY", "OTHER", "NOTKNOWN", "UNSET"],
  );
  // A value that is none of the enumeration's is the audit's to say.
  await page.fill("#ost-s0-req-f0-value-simple", "Nuevo");
  assert.deepEqual(await problemsSettled(), [
    "Especificación 1 · requisito 1: «Nuevo» no es un valor de la propiedad normalizada Pset_WallCommon.Status " +
      "(use uno de: NEW, EXISTING, DEMOLISH, TEMPORARY, OTHER, NOTKNOWN, UNSET)",
  ]);
  assert.equal(await page.getAttribute("#ost-s0-req-f0-value-simple", "aria-invalid"), "true");
  await page.fill("#ost-s0-req-f0-value-simple", "NEW");
  assert.deepEqual(await problemsSettled(), []);
  // The data type the user gave stays: the standard's is offered, never forced.
  assert.equal(await page.inputValue("#ost-s0-req-f0-dataType"), "IFCLABEL");

  // Another version offers its own sets: IFC2X3 has no quantity sets.
  await page.uncheck("#ost-s0-v-IFC4");
  await page.check("#ost-s0-v-IFC2X3");
  await page.waitForFunction((id) => document.querySelector(id).list?.id?.startsWith("ost-psets-IFC2X3-"), sets);
  const older = (await offered(sets)).map(([value]) => value);
  assert.ok(older.includes("Pset_WallCommon") && !older.some((name) => name.startsWith("Qto_")), older.join());
});

// Holds back the page's requests to `url` that `gateOf(body)` names, each until released; the
// others go through. A gate's `arrived` resolves when its request has reached the hold.
async function holdRequests(url, gateOf) {
  const gates = new Map();
  const gate = (name) => {
    if (!gates.has(name)) {
      const entry = {};
      entry.arrived = new Promise((resolve) => (entry.arrive = resolve));
      entry.held = new Promise((resolve) => (entry.release = resolve));
      gates.set(name, entry);
    }
    return gates.get(name);
  };
  await page.route(url, async (route) => {
    const name = gateOf(route.request().postDataJSON());
    if (name !== undefined) {
      gate(name).arrive();
      await gate(name).held;
    }
    await route.continue();
  });
  return {
    gate,
    async end() {
      for (const entry of gates.values()) entry.release();
      await page.unroute(url);
    },
  };
}

test("the engine's verdict on a form the user has changed since is never shown", async () => {
  // The answer for the form without any version is held back until the user has ticked a version
  // again, so that it arrives after that change and before the check that follows it.
  const writes = await holdRequests("**/ostrino/api/write", (body) =>
    body.specifications[0]?.ifcVersions.length === 0 ? "no version" : undefined,
  );
  try {
    await page.fill("#ost-info-title", "t");
    await page.click("#ost-add-spec");
    await page.fill("#ost-s0-app-f0-name-simple", "IFCWALL");
    assert.deepEqual(await problemsSettled(), []);
    await page.uncheck("#ost-s0-v-IFC4");
    await writes.gate("no version").arrived;
    await page.check("#ost-s0-v-IFC4X3_ADD2");
    writes.gate("no version").release();
    assert.deepEqual(await problemsSettled(), []);
  } finally {
    await writes.end();
  }
});

test("a pattern test answered late never speaks for the text typed since", async () => {
  await page.setInputFiles("#ost-open", SUITE_DOCUMENT);
  await page.waitForFunction(() => /^Abierto/.test(document.getElementById("ost-status").textContent));
  await problemsSettled();
  const verdict = "#ost-s0-req-f0-name-r0-verdict";
  const sample = "#ost-s0-req-f0-name-r0-sample";
  await page.evaluate((id) => {
    const node = document.querySelector(id);
    window.__verdictNode = node;
    window.__verdicts = [];
    new MutationObserver(() => window.__verdicts.push(node.textContent)).observe(node, {
      childList: true,
      characterData: true,
      subtree: true,
    });
  }, verdict);
  const tests = await holdRequests("**/ostrino/api/pattern", (body) => body.samples[0]);
  try {
    await page.fill(sample, "Lay");
    await tests.gate("Lay").arrived;
    await page.fill(sample, "LayerSetName");
    await tests.gate("LayerSetName").arrived;
    // The older answer ("no coincide") reaches the page first.
    const older = page.waitForResponse((r) => r.url().endsWith("/api/pattern") && /"Lay"/.test(r.request().postData()));
    tests.gate("Lay").release();
    await (await older).finished();
    tests.gate("LayerSetName").release();
    await page.waitForFunction((id) => document.querySelector(id).textContent === "coincide", verdict);
    // What the row showed from the first of the two texts on; the answer for the text the file
    // opened with may come in among them.
    const shown = await page.evaluate((id) => {
      if (window.__verdictNode !== document.querySelector(id)) throw new Error("the verdict was drawn anew");
      return window.__verdicts;
    }, verdict);
    assert.ok(!shown.includes("no coincide"), JSON.stringify(shown));
  } finally {
    await tests.end();
  }
});

test("opens a suite document, tests its pattern live, and lists an invalid pattern as a problem", async () => {
  await page.setInputFiles("#ost-open", SUITE_DOCUMENT);
  await page.waitForFunction(() => /^Abierto/.test(document.getElementById("ost-status").textContent));
  assert.equal(await page.inputValue("#ost-s0-name"), "Name restrictions will match any result 1/3");
  assert.equal(await page.inputValue("#ost-s0-req-f0-name-r0-value"), ".*Name.*");
  assert.deepEqual(await problemsSettled(), []);

  const verdict = "#ost-s0-req-f0-name-r0-verdict";
  await page.fill("#ost-s0-req-f0-name-r0-sample", "LayerSetName");
  await page.waitForFunction((id) => document.querySelector(id).textContent === "coincide", verdict);

  await page.fill("#ost-s0-req-f0-name-r0-value", "[Name");
  await page.waitForFunction((id) => document.querySelector(id).textContent === "patrón no válido", verdict);
  const problems = await problemsSettled();
  assert.ok(
    problems.some((p) => /requisito 1: el patrón «\[Name» no es una expresión regular de XML Schema/.test(p)),
    JSON.stringify(problems),
  );
  assert.equal(await page.getAttribute("#ost-s0-req-f0-name-r0-value", "aria-invalid"), "true");
  // The page refuses to save what the checker could not read, and keeps the document.
  await page.click("#ost-save");
  await page.waitForSelector("#ost-status.is-error");
  assert.match(await page.textContent("#ost-status"), /No se pudo guardar/);

  // XML Schema expressions are anchored: "Name.*" matches no attribute of the class, which the
  // engine says; "LayerSet.*" does.
  await page.fill("#ost-s0-req-f0-name-r0-value", "Name.*");
  await page.waitForFunction((id) => document.querySelector(id).textContent === "no coincide", verdict);
  const anchored = await problemsSettled();
  assert.ok(
    anchored.some((p) => /la clase IFCMATERIALLAYERSET no tiene el atributo «Name\.\*» en IFC2X3, IFC4 /.test(p)),
    JSON.stringify(anchored),
  );
  // The engine's problem is the audit's, by its code.
  assert.equal(await page.locator('#ost-problems li[data-code="attribute.unknown"]').count(), 1);
  await page.fill("#ost-s0-req-f0-name-r0-value", "LayerSet.*");
  await page.waitForFunction((id) => document.querySelector(id).textContent === "coincide", verdict);
  assert.deepEqual(await problemsSettled(), []);
  assert.equal(await page.getAttribute("#ost-s0-req-f0-name-r0-value", "aria-invalid"), null);
});

test("an IDS file that is not valid is refused with its lines, and the document in edit stays", async () => {
  await page.fill("#ost-info-title", "En edición");
  await page.click("#ost-add-spec");
  await page.fill("#ost-s0-name", "Mía");
  const broken = (await readFile(SUITE_DOCUMENT, "utf8")).replace("</simpleValue>", "</simplevalue>");
  await page.setInputFiles("#ost-open", {
    name: "roto.ids",
    mimeType: "application/xml",
    buffer: Buffer.from(broken),
  });
  await page.waitForSelector("#ost-status.is-error");
  assert.match(await page.textContent("#ost-status"), /No se pudo abrir roto\.ids: .*no ha cambiado/);
  const lines = await page.$$eval("#ost-open-problems li", (items) => items.map((li) => li.textContent));
  assert.ok(lines.length > 0 && lines.every((l) => /^Línea \d+: /.test(l)), JSON.stringify(lines));
  assert.ok(
    lines.some((l) => l.startsWith("Línea 12: ")),
    JSON.stringify(lines),
  );
  assert.equal(await page.inputValue("#ost-info-title"), "En edición");
  assert.equal(await page.inputValue("#ost-s0-name"), "Mía");
});

test("the main controls work from the keyboard and keep the focus where the user is", async () => {
  const focused = () => page.evaluate(() => document.activeElement.id);
  const headings = () => page.$$eval(".ost-spec h3", (h) => h.map((x) => x.textContent));

  await page.focus("#ost-add-spec");
  await page.keyboard.press("Enter");
  assert.equal(await focused(), "ost-s0-name");
  await page.keyboard.type("Primera");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "ost-s0-identifier");
  await page.focus("#ost-add-spec");
  await page.keyboard.press("Space");
  assert.equal(await focused(), "ost-s1-name");
  await page.keyboard.type("Segunda");

  await page.focus("#ost-s0-down");
  await page.keyboard.press("Enter");
  assert.deepEqual(await headings(), ["1. Segunda", "2. Primera"]);
  assert.equal(await focused(), "ost-s1-up");
  await page.keyboard.press("Enter");
  assert.deepEqual(await headings(), ["1. Primera", "2. Segunda"]);
  assert.equal(await focused(), "ost-s0-down");

  await page.focus("#ost-s0-duplicate");
  await page.keyboard.press("Enter");
  assert.deepEqual(await headings(), ["1. Primera", "2. Primera (copia)", "3. Segunda"]);
  assert.equal(await focused(), "ost-s1-name");
  await page.focus("#ost-s1-delete");
  await page.keyboard.press("Enter");
  assert.deepEqual(await headings(), ["1. Primera", "2. Segunda"]);
  assert.equal(await focused(), "ost-s1-name");

  // A facet kind chosen by typing its first letter, added with Enter, and its first field focused.
  await page.focus("#ost-s0-req-add-kind");
  await page.keyboard.type("M");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "ost-s0-req-add");
  await page.keyboard.press("Enter");
  assert.equal(await page.getAttribute("#ost-s0-req-f0", "data-facet"), "material");
  assert.equal(await focused(), "ost-s0-req-f0-value-kind");

  await page.focus("#ost-info-title");
  await page.keyboard.type("Teclado");
  await page.fill("#ost-s0-app-f0-name-simple", "IFCWALL");
  await page.fill("#ost-s1-app-f0-name-simple", "IFCSLAB");
  assert.deepEqual(await problemsSettled(), []);
  await page.focus("#ost-save");
  const [download] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
  const { status, body } = await parse(await readFile(await download.path(), "utf8"));
  assert.equal(status, 200, JSON.stringify(body));
  assert.deepEqual(
    body.specifications.map((s) => s.name),
    ["Primera", "Segunda"],
  );

  // "Abrir IDS…" is reached with Tab from "Nuevo documento" and opens the file chooser.
  await page.focus("#ost-new");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "ost-open");
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.keyboard.press("Space")]);
  await chooser.setFiles(SUITE_DOCUMENT);
  await page.waitForFunction(() => /^Abierto/.test(document.getElementById("ost-status").textContent));
  assert.deepEqual(await headings(), ["1. Name restrictions will match any result 1/3"]);
});
