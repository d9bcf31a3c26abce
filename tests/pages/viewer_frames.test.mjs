// Drawing on demand in the built viewer, in Chromium with no network: after a camera move, a
// highlight, a visibility change and a cut, the picture the viewer comes to rest on is the one it
// shows when it draws every animation frame; at rest it draws nothing, and while another page
// covers it nothing at all.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ViewerPage } from "./lib/viewer-page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const SAMPLES = process.env.TARVELA_SAMPLES ?? path.join(here, "..", "fixtures", "samples");
const HOUSE = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");
const WAIT = { timeout: 60000 };

// `scope` is the page or the frame that holds the viewer.
const frameState = (scope) =>
  scope.evaluate(() => {
    const { frames, drawing } = document.getElementById("viewer-container").dataset;
    return { frames: Number(frames), drawing: drawing === "true" };
  });

// Waits until the viewer has drawn more than `frames` frames and its picture can no longer change
// (no frame to come, nothing under way in the models manager).
const restsAfter = (scope, frames) =>
  scope.waitForFunction(
    (n) => {
      const { frames, drawing } = document.getElementById("viewer-container").dataset;
      return Number(frames) > n && drawing === "false";
    },
    frames,
    WAIT,
  );

// Waits for `count` of the page's own animation frames.
const animationFrames = (scope, count) =>
  scope.evaluate(
    (n) =>
      new Promise((resolve) => {
        const step = () => (--n <= 0 ? resolve() : requestAnimationFrame(step));
        requestAnimationFrame(step);
      }),
    count,
  );

async function picture(viewer) {
  return viewer.page.screenshot({ clip: await viewer.area() });
}

// The picture drawing every frame shows: a few frames drawn that way, then back to drawing on
// demand (the picture on screen is then that one).
async function everyFrameReference(viewer, scope = viewer.page) {
  const { frames } = await frameState(scope);
  await scope.evaluate(() => (document.getElementById("viewer-container").dataset.draw = "continuous"));
  await scope.waitForFunction(
    (n) => Number(document.getElementById("viewer-container").dataset.frames) >= n + 3,
    frames,
    WAIT,
  );
  const png = await picture(viewer);
  await scope.evaluate(() => delete document.getElementById("viewer-container").dataset.draw);
  return png;
}

// How many pixels two screenshots of the same size differ in.
function differingPixels(viewer, a, b) {
  return viewer.page.evaluate(
    async ([a, b]) => {
      const decode = async (b64) => {
        const img = new Image();
        img.src = `data:image/png;base64,${b64}`;
        await img.decode();
        const ctx = new OffscreenCanvas(img.width, img.height).getContext("2d");
        ctx.drawImage(img, 0, 0);
        return ctx.getImageData(0, 0, img.width, img.height).data;
      };
      const [x, y] = await Promise.all([decode(a), decode(b)]);
      let n = 0;
      for (let i = 0; i < x.length; i += 4) if (x[i] !== y[i] || x[i + 1] !== y[i + 1] || x[i + 2] !== y[i + 2]) n++;
      return n;
    },
    [a.toString("base64"), b.toString("base64")],
  );
}

test("each change ends on the picture drawing every frame shows, and a picture at rest costs no frame", async (t) => {
  const viewer = await ViewerPage.open();
  t.after(() => viewer.close());
  const { page } = viewer;
  page.setDefaultTimeout(60000);
  await viewer.choose(HOUSE);
  assert.equal(await viewer.loadEnd("Ifc4_SampleHouse.ifc"), "Ifc4_SampleHouse.ifc cargado.");
  await restsAfter(page, 0);
  const centre = await viewer.centre();

  // Each change is made with the viewer drawing on demand, and waited for by the frames it draws.
  const changes = [
    ["an orbit by dragging, with the smoothing after it", () => viewer.press(centre, 160, 60)],
    [
      "a highlight by a click",
      async () => {
        const { releases } = await viewer.pickProgress();
        await viewer.press(centre);
        await viewer.picksDone(releases + 1);
        assert.notEqual((await viewer.panel()).title, null, "the click picked an element");
      },
    ],
    ["the spaces shown", () => page.click("#spaces-toggle")],
    [
      "a cut on the picked face",
      async () => {
        await page.click("#section-add");
        const { releases } = await viewer.pickProgress();
        await viewer.press(centre);
        await viewer.picksDone(releases + 1);
        await page.waitForFunction(() => document.getElementById("viewer-container").dataset.sectionPlanes === "1");
      },
    ],
    ["the cut flipped", () => page.click('#section-list li button:text-is("Invertir")')],
  ];
  for (const [what, change] of changes) {
    await t.test(what, async () => {
      const before = await picture(viewer);
      const { frames } = await frameState(page);
      await change();
      await restsAfter(page, frames);
      const shown = await picture(viewer);
      assert.ok((await differingPixels(viewer, before, shown)) > 100, `${what} changes the picture`);
      const reference = await everyFrameReference(viewer);
      assert.equal(await differingPixels(viewer, shown, reference), 0, `${what}: the picture at rest is the reference`);
      await restsAfter(page, frames);
    });
  }

  await t.test("at rest, animation frames go by and the viewer draws none", async () => {
    const { frames } = await frameState(page);
    await animationFrames(page, 30);
    assert.deepEqual(await frameState(page), { frames, drawing: false });
  });
});

test("covered by another page, the viewer draws nothing; uncovered, it draws what it owes", async (t) => {
  // The viewer in a frame of a page of its own origin, as the application holds it.
  const OUTER = '<!doctype html><iframe id="viewer-frame" src="index.html" style="width:1200px;height:650px"></iframe>';
  const viewer = await ViewerPage.open({
    page: "outer.html",
    waitFor3d: false,
    beforeLoad: (context) =>
      context.route("**/outer.html", (route) => route.fulfill({ contentType: "text/html", body: OUTER })),
  });
  t.after(() => viewer.close());
  const { page } = viewer;
  const frame = await (await page.waitForSelector("#viewer-frame")).contentFrame();
  await frame.waitForSelector("#viewer-container canvas", WAIT);
  await frame.setInputFiles("#file-input", HOUSE);
  await frame.waitForFunction(() => document.getElementById("status").textContent.endsWith("cargado."), null, WAIT);
  await restsAfter(frame, 0);

  const cover = (covered) =>
    page.evaluate((c) => document.getElementById("viewer-frame").classList.toggle("is-hidden", c), covered);
  await cover(true);
  const { frames } = await frameState(frame);
  // A camera command while covered: the camera still comes to rest, and no frame is drawn.
  await frame.click('[data-view="planta"]');
  await frame.waitForSelector("#viewer-container:not([aria-busy])", WAIT);
  await animationFrames(frame, 10);
  assert.equal((await frameState(frame)).frames, frames, "nothing drawn while covered");

  await cover(false);
  await restsAfter(frame, frames);
  const shown = await page.screenshot({ clip: await (await frame.$("#viewer-container")).boundingBox() });
  const { frames: drawn } = await frameState(frame);
  await frame.evaluate(() => (document.getElementById("viewer-container").dataset.draw = "continuous"));
  await frame.waitForFunction(
    (n) => Number(document.getElementById("viewer-container").dataset.frames) >= n + 3,
    drawn,
    WAIT,
  );
  const reference = await page.screenshot({ clip: await (await frame.$("#viewer-container")).boundingBox() });
  assert.equal(await differingPixels(viewer, shown, reference), 0, "uncovered, the plan view is drawn");
});
