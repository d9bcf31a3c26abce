// Quenda's findings in the built viewer, in Chromium with no network: a findings message opens
// the checked model from its bytes, colours the failing and the passing elements and ghosts the
// rest (counts read back from the kit, and the colours seen on screen); the same bytes again use
// the open model; the legend's button brings the normal view back; bytes that are no model get a
// Spanish message.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { ViewerPage } from "./lib/viewer-page.mjs";
import { SAMPLES } from "../support/paths.mjs";

const HOUSE = "Ifc4_SampleHouse.ifc";
const present = existsSync(path.join(SAMPLES, HOUSE));
// The house's three doors: the exterior one passes "Puertas exteriores", the two interior ones fail.
const FAILING = ["3cUkl32yn9qRSPvBJVyWaG", "3cUkl32yn9qRSPvBJVyWax"];
const PASSING = ["3cUkl32yn9qRSPvBJVyWYp"];
const FIXTURE_URL = "/__fixtures__/";

let viewer;
before(async () => {
  if (!present) return;
  viewer = await ViewerPage.open({
    beforeLoad: (context) =>
      context.route(`**${FIXTURE_URL}*`, (route) => {
        const name = path.basename(new URL(route.request().url()).pathname);
        const body = name === HOUSE ? readFileSync(path.join(SAMPLES, HOUSE)) : Buffer.from("hola, no soy IFC");
        return route.fulfill({ status: 200, body, contentType: "application/octet-stream" });
      }),
  });
});
after(async () => {
  await viewer?.close();
});

// Posts a findings message as the Shell page would, with the bytes fetched from `file`.
function post({ file = HOUSE, title = "Puertas exteriores", failing = FAILING, passing = PASSING } = {}) {
  return viewer.page.evaluate(
    async ({ url, name, title, failing, passing }) => {
      const bytes = await (await fetch(url)).arrayBuffer();
      const message = { type: "findings", version: 1, title, name, bytes, failing, passing };
      window.postMessage(message, location.origin, [bytes]);
    },
    { url: FIXTURE_URL + file, name: file, title, failing, passing },
  );
}

// The legend once it shows `title` and has settled in `states`, with its counts.
async function legendIn(states, title) {
  await viewer.page.waitForFunction(
    ([s, t]) => {
      const legend = document.getElementById("findings-legend");
      return s.includes(legend?.dataset.state) && (t === undefined || legend.querySelector("h2").textContent === t);
    },
    [states, title],
    { timeout: 120000 },
  );
  return viewer.page.evaluate(() => {
    const legend = document.getElementById("findings-legend");
    const { state, failing, passing, ghosted, missing } = legend.dataset;
    return {
      state,
      hidden: legend.hidden,
      title: legend.querySelector("h2").textContent,
      rows: [...legend.querySelectorAll("li")].map((li) => li.textContent.trim()),
      note: legend.querySelector(".findings-note").textContent,
      counts: { failing, passing, ghosted: Number(ghosted), missing },
    };
  });
}

// How many pixels of the 3D area are drawn in the failing colour.
async function redPixels() {
  // A clip of the page, not an element screenshot: that one waits for the canvas to be "stable".
  const png = await viewer.page.screenshot({ clip: await viewer.area() });
  return viewer.page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const ctx = new OffscreenCanvas(img.width, img.height).getContext("2d");
    ctx.drawImage(img, 0, 0);
    const data = ctx.getImageData(0, 0, img.width, img.height).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      if (r > 150 && r > g + 90 && r > b + 90) n++;
    }
    return n;
  }, png.toString("base64"));
}

// Polls the red pixel count until `wanted` holds for it (the kit draws a frame or two later).
async function redUntil(wanted, timeout = 30000) {
  const end = Date.now() + timeout;
  let n = await redPixels();
  while (!wanted(n) && Date.now() < end) n = await redPixels();
  return n;
}

const opens = async () => (await viewer.statusLog()).filter((t) => t.startsWith("Procesando")).length;

test("findings open the checked model and colour its elements", { skip: !present && `no ${HOUSE}` }, async (t) => {
  await t.test(
    "a specification: the model opens from the bytes, failing and passing coloured, the rest ghosted",
    async () => {
      await post();
      const legend = await legendIn(["shown", "error"], "Puertas exteriores");
      assert.deepEqual(legend.counts, { failing: "2", passing: "1", ghosted: legend.counts.ghosted, missing: "0" });
      assert.ok(legend.counts.ghosted > 50, `the rest of the house is ghosted (${legend.counts.ghosted})`);
      assert.equal(legend.title, "Puertas exteriores");
      assert.deepEqual(legend.rows, ["No cumplen: 2", "Cumplen: 1", "Resto del modelo (atenuado)"]);
      assert.equal(legend.hidden, false);
      assert.equal(await viewer.status(), `${HOUSE} cargado.`);
      assert.equal(await opens(), 1);
      const red = await redUntil((n) => n > 50);
      assert.ok(red > 50, `the failing doors are drawn in their colour (${red} pixels)`);
    },
  );

  await t.test("one element of the open model: no second load, unknown GlobalIds counted", async () => {
    await post({
      title: "Puertas exteriores · 3cUkl32yn9qRSPvBJVyWaG",
      failing: [FAILING[0], "0000000000000000000000"],
      passing: [],
    });
    const legend = await legendIn(["shown"], "Puertas exteriores · 3cUkl32yn9qRSPvBJVyWaG");
    assert.deepEqual({ ...legend.counts, ghosted: 0 }, { failing: "1", passing: "0", ghosted: 0, missing: "1" });
    assert.equal(legend.note, "1 elementos del informe no están en el modelo abierto.");
    assert.equal(await opens(), 1, "the open model was used");
  });

  await t.test("the legend's button brings the normal view back", async () => {
    assert.ok((await redUntil((n) => n > 0)) > 0);
    await viewer.page.getByRole("button", { name: "Volver a la vista normal" }).click();
    const legend = await legendIn(["cleared"]);
    assert.equal(legend.hidden, true);
    const red = await redUntil((n) => n === 0);
    assert.equal(red, 0, "nothing is left in the failing colour");
  });

  await t.test("bytes that are no model: a Spanish message, nothing coloured", async () => {
    await post({ file: "roto.ifc", title: "Roto" });
    const legend = await legendIn(["error"], "Roto");
    assert.equal(legend.note, "No se pudo abrir roto.ifc; los resultados no se pueden mostrar.");
    assert.match(await viewer.status(), /^Error al procesar roto\.ifc: /);
  });

  assert.deepEqual(viewer.unexpectedRequests(), []);
  assert.deepEqual(viewer.pageErrors, []);
});
