// Spaces in the built viewer, in Chromium with no network: hidden after a load and never picked
// while hidden (a click goes through to the element behind), shown and picked again with the
// "Espacios" toggle, and left hidden by the tree's "Mostrar todo".
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import { ViewerPage } from "./lib/viewer-page.mjs";
import { SAMPLES } from "../support/paths.mjs";

// The house's spaces fill its rooms, so the middle of the first view lies inside one.
const HOUSE = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");

let viewer;
before(async () => {
  if (existsSync(HOUSE)) viewer = await ViewerPage.open();
});
after(async () => {
  await viewer?.close();
});

async function categoryAtCentre() {
  const writes = await viewer.panelWrites();
  await viewer.press(await viewer.centre());
  await viewer.page.waitForFunction((w) => window.__panelWrites > w, writes, { timeout: 60000 });
  return (await viewer.panel()).category;
}

const pressed = () => viewer.page.getAttribute("#spaces-toggle", "aria-pressed");

test(
  "spaces stay out of the way until the toggle shows them",
  { skip: existsSync(HOUSE) ? false : `no ${HOUSE}` },
  async () => {
    await viewer.choose(HOUSE);
    assert.equal(await viewer.loadEnd("Ifc4_SampleHouse.ifc", 300000), "Ifc4_SampleHouse.ifc cargado.");
    assert.equal(await pressed(), "false");
    const behind = await categoryAtCentre();
    assert.match(behind ?? "", /^IFC[A-Z]+$/, "the click reaches an element");
    assert.notEqual(behind, "IFCSPACE", "a hidden space is never picked");

    await viewer.page.click("#spaces-toggle");
    assert.equal(await pressed(), "true");
    assert.equal(await categoryAtCentre(), "IFCSPACE", "a shown space in front is picked");

    await viewer.page.click("#spaces-toggle");
    assert.equal(await pressed(), "false");
    assert.equal(await categoryAtCentre(), behind, "hidden again, the click goes through once more");

    // "Mostrar todo" in the tree brings back what the user hid, not what the toggle hides.
    await viewer.page.click("#structure-toggle");
    await viewer.page.click('#structure-panel button:text-is("Mostrar todo")');
    await viewer.page.click("#structure-toggle");
    assert.equal(await pressed(), "false");
    assert.equal(await categoryAtCentre(), behind, "after Mostrar todo the spaces are still hidden");
    assert.deepEqual(viewer.pageErrors, []);
  },
);
