// Real exported models in the built viewer, in Chromium with no network: both load into one
// page, and a click on what is in view describes an element.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import { ViewerPage } from "./lib/viewer-page.mjs";
import { hasOwnPropertySets, readEntities } from "./lib/step-counts.mjs";
import { SAMPLES } from "../support/paths.mjs";

const FILES = ["Ifc4_SampleHouse.ifc", "Ifc2x3_Duplex_Architecture.ifc"];
const missing = FILES.filter((f) => !existsSync(path.join(SAMPLES, f)));

let viewer;
before(async () => {
  if (missing.length === 0) viewer = await ViewerPage.open();
});
after(async () => {
  await viewer?.close();
});

test(
  "sample models load side by side and can be picked",
  { skip: missing.length > 0 ? `no ${missing.join(", ")} in ${SAMPLES}` : false },
  async (t) => {
    for (const name of FILES) {
      await t.test(name, async () => {
        await viewer.choose(path.join(SAMPLES, name));
        assert.equal(await viewer.loadEnd(name), `${name} cargado.`);
        const log = await viewer.statusLog();
        assert.deepEqual(log.slice(-2), [`Procesando ${name}...`, `${name} cargado.`]);

        const writes = await viewer.panelWrites();
        await viewer.press(await viewer.centre());
        await viewer.page.waitForFunction((w) => window.__panelWrites > w, writes, { timeout: 60000 });
        const panel = await viewer.panel();
        assert.match(panel.category, /^IFC[A-Z0-9]+$/);
        assert.match(panel.guid, /^GlobalId: [0-9A-Za-z_$]{22}$/);
        assert.ok(panel.title.length > 0);
        assert.equal(panel.sections[0].title, "Atributos");
        // Spaces are hidden after a load, so the click lands on what is behind them, which may
        // carry no property sets of its own: the file says whether the panel must list some.
        assert.notEqual(panel.category, "IFCSPACE");
        const guid = panel.guid.slice("GlobalId: ".length);
        // The models lie side by side: the element may come from any file loaded so far.
        const loaded = FILES.slice(0, FILES.indexOf(name) + 1).map((f) => readEntities(path.join(SAMPLES, f)));
        const holder = loaded.find((entities) => [...entities.values()].some((e) => e.args.startsWith(`'${guid}'`)));
        assert.ok(holder, `element ${guid} comes from a loaded file`);
        const owns = hasOwnPropertySets(holder, guid);
        const ownSets = await viewer.page.$$eval(
          '#properties-panel .panel-section[data-kind="set"]:not(.panel-extra-inherited)',
          (sections) => sections.length,
        );
        assert.equal(ownSets > 0, owns, `property sets listed as the file has them (${guid})`);
        for (const s of panel.sections) assert.ok(s.rows.length > 0, `section ${s.title} has rows`);
      });
    }
    assert.deepEqual(viewer.unexpectedRequests(), []);
    assert.deepEqual(viewer.pageErrors, []);
  },
);
