// A zipped model (.ifczip) named on the application's command line opens as the .ifc inside it.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { RunningApp } from "./lib/app.mjs";
import { SAMPLES, sample } from "../support/paths.mjs";
import { tempFolder } from "../support/temp.mjs";

const WALL = sample("Ifc4_WallElementedCase.ifc");
const skip = existsSync(WALL) ? false : `no samples in ${SAMPLES}`;

const SETTLED =
  "const t = document.getElementById('status').textContent; return (t.endsWith('cargado.') || t.startsWith('Error')) && t";

let scratch;
before(() => {
  scratch = tempFolder("ifczip");
});

test("tarvela-desktop model.ifczip opens the model inside", { skip }, async () => {
  const zipped = path.join(scratch, "muro.ifczip");
  // Python's zipfile writes the archive as exchange platforms do (deflated, one entry).
  execFileSync("python3", [
    "-c",
    "import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED).write(sys.argv[2], 'muro.ifc')",
    zipped,
    WALL,
  ]);
  const app = await RunningApp.start({ args: [zipped] });
  try {
    await app.enterViewer();
    const { session } = app;
    assert.equal(await session.waitFor(SETTLED, { timeout: 240000, interval: 250 }), "muro.ifczip cargado.");
    // The tree names the model once it has taken it in, after the status line says it loaded.
    const models = await session.waitFor(
      `const names = [...document.querySelectorAll('#structure-panel [role="treeitem"][aria-level="1"] .structure-label')]
         .map((label) => label.textContent);
       return names.length > 0 && names`,
      { timeout: 60000, interval: 250 },
    );
    assert.deepEqual(models, ["muro.ifczip"]);
  } finally {
    await app.stop();
  }
});
