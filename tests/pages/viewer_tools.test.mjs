// Cuts, storey plans and measuring in the built viewer, in Chromium with no network: a cut through
// the fixture wall takes its half out of picking, a storey plan of the sample house shows only
// what lies at or below its cut, and a distance between two corners of the millimetre wall reads
// the wall's length in millimetres. Screenshots go to the tests' output
// folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ViewerPage, PROMPT } from "./lib/viewer-page.mjs";
import { SAMPLES, outputDir } from "../support/paths.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const WALL = path.join(here, "fixtures", "wall.ifc");
const WALL_MM = path.join(here, "fixtures", "typed-wall-mm.ifc");
const HOUSE = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");
const OUT = outputDir();

// Each test has a page of its own, opened on one model.
let viewer;
async function openOn(t, file) {
  viewer = await ViewerPage.open();
  const opened = viewer;
  t.after(() => opened.close());
  // Conversions and picks slow down on a busy machine; every wait below gets a minute.
  viewer.page.setDefaultTimeout(60000);
  await viewer.choose(file);
  const name = path.basename(file);
  assert.equal(await viewer.loadEnd(name), `${name} cargado.`);
  await still();
}

const data = (name) => viewer.page.evaluate((n) => document.getElementById("viewer-container").dataset[n], name);

// Waits until no camera command moves the view.
const still = () => viewer.page.waitForSelector("#viewer-container:not([aria-busy])", { timeout: 60000 });

async function view(name) {
  await viewer.page.click(`[data-view="${name}"]`);
  await still();
}

// Clicks at a point and waits until the viewer has dealt with it (a pick or a tool's click).
async function clickAt(at) {
  const { releases } = await viewer.pickProgress();
  await viewer.press(at);
  await viewer.picksDone(releases + 1);
}

// The panel's title after a click at a point (null for the prompt).
async function pickedAt(at) {
  await clickAt(at);
  const panel = await viewer.panel();
  return panel.notices.includes(PROMPT) ? null : panel.title;
}

test("section planes cut the wall for the eye and for picking", async (t) => {
  await openOn(t, WALL);
  const { page } = viewer;
  const centre = await viewer.centre();
  const planes = () => page.locator("#section-list li");

  await t.test("a cut on the wall's end face, dragged to its middle, leaves one half pickable", async () => {
    // From the side the wall shows its end face; the cut made there keeps the whole wall.
    await view("lateral");
    await page.click("#section-add");
    assert.equal(await page.getAttribute("#section-add", "aria-pressed"), "true");
    await clickAt(centre);
    await page.waitForFunction(() => document.getElementById("viewer-container").dataset.sectionPlanes === "1");
    assert.equal(await page.getAttribute("#section-add", "aria-pressed"), "false", "one cut per use of the tool");
    assert.equal(await planes().first().getAttribute("data-normal"), "-1.000 0.000 0.000");

    // From the front, the cut's arrow points along the wall: drag it to the middle of the view.
    await view("alzado");
    const left = { x: centre.x - 120, y: centre.y };
    const right = { x: centre.x + 120, y: centre.y };
    assert.equal(await pickedAt(left), "Muro de prueba");
    assert.equal(await pickedAt(right), "Muro de prueba");
    const [gx, gy, dx, dy] = (await planes().first().getAttribute("data-grip")).split(" ").map(Number);
    const grab = { x: gx + dx * 25, y: gy + dy * 25 };
    const before = await planes().first().getAttribute("data-offset");
    await page.mouse.move(grab.x, grab.y);
    await page.mouse.down();
    await page.mouse.move(grab.x + (centre.x - gx) / 2, grab.y, { steps: 5 });
    await page.mouse.move(grab.x + (centre.x - gx), grab.y, { steps: 5 });
    await page.mouse.up();
    await page.waitForFunction((b) => document.querySelector("#section-list li")?.dataset.offset !== b, before, {
      timeout: 10000,
    });
    const offset = Number(await planes().first().getAttribute("data-offset"));
    assert.ok(Math.abs(offset - 2.5) < 0.5, `the cut stands near the wall's middle (x = 2.5), saw ${offset}`);

    await page.screenshot({ path: path.join(OUT, "section.png") });
    assert.equal(await pickedAt(right), null, "the half the cut takes away is not picked");
    assert.equal(await pickedAt(left), "Muro de prueba", "the half it keeps is");
  });

  await t.test("flipping keeps the other half; taking the cut away brings the wall back", async () => {
    const left = { x: centre.x - 120, y: centre.y };
    const right = { x: centre.x + 120, y: centre.y };
    await planes().first().locator('button:text-is("Invertir")').click();
    await page.waitForFunction(
      () => document.querySelector("#section-list li")?.dataset.normal === "1.000 0.000 0.000",
    );
    assert.equal(await pickedAt(left), null);
    assert.equal(await pickedAt(right), "Muro de prueba");

    await planes().first().locator('button:text-is("Quitar")').click();
    await page.waitForFunction(() => document.getElementById("viewer-container").dataset.sectionPlanes === "0");
    assert.equal(await page.isVisible("#section-list"), false);
    assert.equal(await pickedAt(left), "Muro de prueba");
    assert.equal(await pickedAt(right), "Muro de prueba");
  });

  await t.test("a section box puts six cuts around the selection, and several cuts hold at once", async () => {
    assert.equal(await pickedAt(centre), "Muro de prueba");
    await page.click("#section-box");
    await page.waitForFunction(() => document.getElementById("viewer-container").dataset.sectionPlanes === "6");
    const normals = await planes().evaluateAll((rows) => rows.map((r) => r.dataset.normal).sort());
    assert.deepEqual(normals, [
      "-1.000 0.000 0.000",
      "0.000 -1.000 0.000",
      "0.000 0.000 -1.000",
      "0.000 0.000 1.000",
      "0.000 1.000 0.000",
      "1.000 0.000 0.000",
    ]);
    assert.equal(await pickedAt(centre), "Muro de prueba", "the box holds the whole wall");
    await page.click('#section-list button[data-action="clear"]');
    await page.waitForFunction(() => document.getElementById("viewer-container").dataset.sectionPlanes === "0");
  });
});

test("measuring reads the file's unit, and measurements are listed and taken away", async (t) => {
  await openOn(t, WALL_MM);
  const { page } = viewer;
  await view("alzado");
  const rows = () => page.locator("#measure-list li");

  await t.test("a distance between the wall's top corners is its length in millimetres", async () => {
    const corners = await topCorners();
    await page.click("#measure-distance");
    await clickAt({ x: corners.left.x + 3, y: corners.left.y + 3 });
    assert.equal(await data("measurePending"), "1");
    assert.equal(await data("measureSnap"), "vértice");
    await clickAt({ x: corners.right.x - 3, y: corners.right.y + 3 });
    assert.equal(await data("measurements"), "1");
    assert.equal(await data("measureSnap"), "vértice");
    assert.equal(await rows().first().getAttribute("data-unit"), "mm");
    assert.equal(Number(await rows().first().getAttribute("data-value")), 5000);
    assert.equal(await rows().first().locator("span").textContent(), "Distancia: 5000 mm");
    assert.equal(await page.locator(".measure-label").first().textContent(), "5000 mm");
    await page.screenshot({ path: path.join(OUT, "measure.png") });
  });

  await t.test("the area of the wall's front face, in the file's area unit", async () => {
    await page.click("#measure-area");
    assert.equal(await page.getAttribute("#measure-distance", "aria-pressed"), "false");
    await clickAt(await viewer.centre());
    assert.equal(await data("measurements"), "2");
    assert.equal(await rows().nth(1).getAttribute("data-unit"), "m²");
    assert.equal(Number(await rows().nth(1).getAttribute("data-value")), 15);
    await page.keyboard.press("Escape");
    assert.equal(await page.getAttribute("#measure-area", "aria-pressed"), "false");
  });

  await t.test("measurements go one by one, or all at once", async () => {
    await rows().first().locator('button:text-is("Eliminar")').click();
    assert.equal(await data("measurements"), "1");
    assert.deepEqual(await rows().evaluateAll((r) => r.map((x) => x.dataset.kind)), ["area"]);
    assert.equal(await page.locator(".measure-label").count(), 1);
    await page.click("#measure-distance");
    const corners = await topCorners();
    await clickAt({ x: corners.left.x + 3, y: corners.left.y + 3 });
    await clickAt({ x: corners.right.x - 3, y: corners.right.y + 3 });
    assert.equal(await data("measurements"), "2");
    await page.click('#measure-list button[data-action="clear"]');
    assert.equal(await data("measurements"), "0");
    assert.equal(await page.locator(".measure-label").count(), 0);
    assert.equal(await page.isVisible("#measure-list"), false);
    await page.keyboard.press("Escape");
  });
});

test("a storey plan of the sample house", { skip: !existsSync(HOUSE) && `no ${HOUSE}` }, async (t) => {
  await openOn(t, HOUSE);
  const { page } = viewer;
  await view("planta");
  const box = await viewer.area();
  // A grid of points over the middle of the view, where the house lies seen from above.
  const grid = [];
  for (let i = 1; i <= 4; i++)
    for (let j = 1; j <= 4; j++)
      grid.push({ x: box.x + (box.width * (i + 1)) / 7, y: box.y + (box.height * (j + 1)) / 7 });
  // The heights (world Y, metres) that clicks on the grid land at.
  async function heights() {
    const ys = [];
    for (const at of grid) {
      await clickAt(at);
      const point = await data("pickPoint");
      if (point) ys.push(Number(point.split(" ")[1]));
    }
    return ys;
  }

  const options = await page.locator("#storey-plan option").evaluateAll((o) => o.map((x) => [x.value, x.textContent]));
  const ground = options.find(([value]) => value);
  assert.ok(ground, `a plan listed per storey, saw ${JSON.stringify(options)}`);

  let before;
  await t.test("the plan shows only what is at or below its cut", async () => {
    before = await heights();
    await page.selectOption("#storey-plan", ground[0]);
    await page.waitForFunction(() => document.getElementById("viewer-container").dataset.planCut);
    await still();
    const cut = Number(await data("planCut"));
    assert.ok(
      before.some((y) => y > cut + 0.01),
      `from above, without the plan, clicks reach above ${cut}`,
    );
    assert.equal(await page.getAttribute("#camera-projection", "aria-pressed"), "true");
    const inPlan = await heights();
    assert.ok(inPlan.length > 0, "the plan shows something");
    const above = inPlan.filter((y) => y > cut + 0.001);
    assert.deepEqual(above, [], `nothing above the cut at ${cut} is reached`);
    // A click beside the house drops the last pick's highlight before the picture.
    await clickAt({ x: box.x + 15, y: box.y + 15 });
    assert.equal(await data("pickPoint"), undefined);
    await page.screenshot({ path: path.join(OUT, "plan.png") });
  });

  await t.test("leaving the plan restores the camera and the cuts", async () => {
    await page.selectOption("#storey-plan", "");
    await page.waitForFunction(() => !document.getElementById("viewer-container").dataset.planCut);
    await still();
    assert.equal(await page.getAttribute("#camera-projection", "aria-pressed"), "false");
    // The same clicks land where they did before the plan: same camera, nothing cut.
    const round = (ys) => ys.map((y) => y.toFixed(2));
    assert.deepEqual(round(await heights()), round(before));
  });
});

// The top corners of what is drawn in the 3D area, found on a screenshot: the page background
// shows wherever no model is drawn.
async function topCorners() {
  const box = await viewer.area();
  const png = await viewer.page.screenshot({ clip: box });
  return viewer.page.evaluate(
    async ({ b64, box }) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const ctx = new OffscreenCanvas(img.width, img.height).getContext("2d");
      ctx.drawImage(img, 0, 0);
      const { data, width, height } = ctx.getImageData(0, 0, img.width, img.height);
      const at = (x, y) => data.slice((y * width + x) * 4, (y * width + x) * 4 + 3);
      const bg = at(2, 2);
      const drawn = (x, y) => {
        const c = at(x, y);
        return Math.abs(c[0] - bg[0]) + Math.abs(c[1] - bg[1]) + Math.abs(c[2] - bg[2]) > 60;
      };
      // The grid lies below the middle of the view; the wall's top is above it.
      for (let y = 0; y < height / 2; y++) {
        const xs = [];
        for (let x = 0; x < width; x++) if (drawn(x, y) && drawn(x, y + 2) && drawn(x, y + 4)) xs.push(x);
        if (xs.length > 20) {
          return { left: { x: box.x + xs[0], y: box.y + y }, right: { x: box.x + xs.at(-1), y: box.y + y } };
        }
      }
      return null;
    },
    { b64: png.toString("base64"), box },
  );
}
