// The Shell page's stylesheet in Chromium at the main window's size: the computed values of the
// rules the behaviour relies on (widths, active colours, stack levels, hidden frames that keep
// their size) and a screenshot for a look by eye.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { ShellBrowser } from "./lib/shell-page.mjs";
import { outputDir } from "../../support/paths.mjs";

let browser;
let shell;
before(async () => {
  browser = await ShellBrowser.launch({ viewport: { width: 1400, height: 900 } });
  shell = await browser.open();
});
after(async () => {
  await browser?.close();
});

const styleOf = (selector, props, pseudo = null) =>
  shell.page.evaluate(
    ([s, p, ps]) => {
      const cs = getComputedStyle(document.querySelector(s), ps);
      return Object.fromEntries(p.map((name) => [name, cs.getPropertyValue(name)]));
    },
    [selector, props, pseudo],
  );
const box = (selector) => shell.page.locator(selector).first().boundingBox();
// Lets the colour and position transitions run to their end values.
const transitionsDone = () => shell.page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));

test("taskbar: fixed 220 px column, 192 px entries 6 px apart, switch and footer at the bottom", async () => {
  const [bar, content, logo] = [await box(".taskbar"), await box(".content-area"), await box(".taskbar-logo img")];
  assert.deepEqual([bar.x, bar.width, bar.height], [0, 220, 900]);
  assert.deepEqual([content.x, content.width, content.height], [220, 1180, 900]);
  assert.equal(logo.width, 150);
  assert.equal(await shell.page.evaluate(() => document.querySelector(".taskbar-logo img").naturalWidth), 400);

  const entries = await shell.page.locator(".taskbar-item").evaluateAll((els) =>
    els.map((e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, w: r.width, top: r.top, bottom: r.bottom };
    }),
  );
  assert.equal(entries.length, 4);
  for (const [i, e] of entries.entries()) {
    assert.deepEqual([e.x, e.w], [14, 192]);
    if (i > 0) assert.equal(e.top - entries[i - 1].bottom, 6);
  }
  const footer = await box(".taskbar-footer");
  assert.equal(footer.y + footer.height, 900 - 20, "footer sits on the taskbar's bottom padding");

  // The content area may shrink; the taskbar never does.
  await shell.page.setViewportSize({ width: 1000, height: 650 });
  assert.equal((await box(".taskbar")).width, 220);
  assert.equal((await box(".content-area")).width, 780);
  await shell.page.setViewportSize({ width: 1400, height: 900 });
});

test("entry colours: active, under the pointer, and active under the pointer", async () => {
  const props = ["background-color", "color", "box-shadow"];
  const active = {
    "background-color": "rgb(8, 92, 234)",
    color: "rgb(255, 255, 255)",
    "box-shadow": "rgba(8, 92, 234, 0.4) 0px 4px 14px 0px",
  };
  assert.deepEqual(await styleOf('.taskbar-item[data-tool="viewer"]', props), active);
  assert.deepEqual(await styleOf('.taskbar-item[data-tool="quenda"]', props), {
    "background-color": "rgba(0, 0, 0, 0)",
    color: "rgba(255, 255, 255, 0.78)",
    "box-shadow": "none",
  });

  await shell.entry("quenda").hover();
  await transitionsDone();
  assert.deepEqual(await styleOf('.taskbar-item[data-tool="quenda"]', props), {
    "background-color": "rgba(255, 255, 255, 0.08)",
    color: "rgb(255, 255, 255)",
    "box-shadow": "none",
  });
  await shell.entry("viewer").hover();
  await transitionsDone();
  assert.deepEqual(await styleOf('.taskbar-item[data-tool="viewer"]', props), active);
  await shell.page.mouse.move(700, 450);
});

test("stack levels: hidden frame below, frame in front, status overlays above, update overlay on top", async () => {
  const levels = await shell.page.evaluate(() => {
    const z = (id) => getComputedStyle(document.getElementById(id));
    return {
      viewer: [z("viewer-frame").zIndex, z("viewer-frame").pointerEvents],
      tool: [z("tool-frame").zIndex, z("tool-frame").pointerEvents],
      checking: [getComputedStyle(document.querySelector(".status-overlay")).zIndex],
      update: [z("update-overlay").zIndex, z("update-overlay").position],
    };
  });
  assert.deepEqual(levels, {
    viewer: ["0", "auto"],
    tool: ["-1", "none"],
    checking: ["1"],
    update: ["1000", "fixed"],
  });
  // A hidden frame keeps its size, its place and its rendering.
  const content = await box(".content-area");
  for (const id of ["#tool-frame", "#viewer-frame"]) assert.deepEqual(await box(id), content);
  assert.deepEqual(await styleOf("#tool-frame", ["display", "visibility"]), {
    display: "block",
    visibility: "visible",
  });
  // Status overlays are taken out of the layout when hidden.
  assert.equal(await box("#connection-checking"), null);
  assert.equal(await box("#update-overlay"), null);
});

test("with both status overlays shown the notice is on top; the update overlay covers the taskbar", async () => {
  // Whether the element drawn on top at a point lies inside the element `id`.
  const hitIn = (x, y, id) =>
    shell.page.evaluate(([px, py, i]) => Boolean(document.elementFromPoint(px, py)?.closest(`#${i}`)), [x, y, id]);
  await shell.page.evaluate(() => {
    for (const id of ["connection-checking", "offline-notice"])
      document.getElementById(id).classList.remove("is-hidden");
  });
  assert.equal(await hitIn(800, 200, "offline-notice"), true);
  assert.equal(await hitIn(800, 200, "connection-checking"), false);
  assert.equal(
    await shell.page.evaluate(() => document.elementFromPoint(100, 200).closest(".taskbar") !== null),
    true,
    "status overlays leave the taskbar uncovered",
  );

  await shell.page.evaluate(() => document.getElementById("update-overlay").classList.remove("is-hidden"));
  for (const [x, y] of [
    [100, 200],
    [800, 450],
    [1390, 890],
  ])
    assert.equal(await hitIn(x, y, "update-overlay"), true);
  assert.deepEqual(await styleOf("#update-overlay", ["background-color"]), {
    "background-color": "rgba(1, 18, 97, 0.92)",
  });
  const label = await styleOf("#update-progress-label", ["font-size", "color", "margin-top"]);
  const text = await styleOf("#update-overlay-text", ["font-size", "color"]);
  assert.deepEqual(label, { "font-size": "12.48px", color: "rgba(255, 255, 255, 0.55)", "margin-top": "0px" });
  assert.deepEqual(text, { "font-size": "14.08px", color: "rgba(255, 255, 255, 0.75)" });
  assert.equal((await styleOf("#update-progress-bar", ["width"])).width, "0px");

  await shell.page.evaluate(() => {
    for (const id of ["connection-checking", "offline-notice", "update-overlay"])
      document.getElementById(id).classList.add("is-hidden");
  });
});

test("switch: invisible but focusable checkbox, space toggles it, track and thumb follow", async () => {
  assert.deepEqual(await styleOf("#force-offline-checkbox", ["opacity", "width", "height", "position"]), {
    opacity: "0",
    width: "0px",
    height: "0px",
    position: "absolute",
  });
  await shell.page.focus("#force-offline-checkbox");
  assert.equal(await shell.page.evaluate(() => document.activeElement.id), "force-offline-checkbox");
  await shell.page.keyboard.press("Space");
  assert.equal((await shell.state()).switchOn, true);
  await transitionsDone();
  assert.deepEqual(await styleOf(".offline-toggle-track", ["background-color"]), {
    "background-color": "rgb(255, 149, 19)",
  });
  assert.deepEqual(await styleOf(".offline-toggle-thumb", ["transform"]), { transform: "matrix(1, 0, 0, 1, 15, 0)" });
  const [track, thumb] = [await box(".offline-toggle-track"), await box(".offline-toggle-thumb")];
  assert.equal(track.x + track.width - (thumb.x + thumb.width), 2, "same 2 px margin on the right as on the left");
  await shell.page.keyboard.press("Space");
  assert.equal((await shell.state()).switchOn, false);
});

test("screenshot at 1400 × 900 shows the taskbar, its active entry and the content area", async (t) => {
  await shell.page.mouse.move(700, 450);
  await transitionsDone();
  const dir = outputDir();
  mkdirSync(dir, { recursive: true });
  const file = path.join(dir, "shell-page.png");
  const png = await shell.page.screenshot({ path: file });
  t.diagnostic(`screenshot: ${file}`);

  // Decoded by the browser's own image decoder in a page of its own, then sampled where the
  // layout puts known colours: the PNG must show the page, not merely exist.
  const entry = await box('.taskbar-item[data-tool="viewer"]');
  const points = {
    taskbarTop: [5, 300],
    taskbarBottom: [5, 850],
    activeEntry: [Math.round(entry.x + 4), Math.round(entry.y + entry.height / 2)],
    content: [800, 450],
    contentEdge: [221, 899],
  };
  const decoder = await shell.page.context().newPage();
  try {
    const image = await decoder.evaluate(
      async ([base64, at]) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext("2d");
        context.drawImage(bitmap, 0, 0);
        const pixel = ([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3));
        return {
          width: bitmap.width,
          height: bitmap.height,
          at: Object.fromEntries(Object.entries(at).map(([name, xy]) => [name, pixel(xy)])),
        };
      },
      [png.toString("base64"), points],
    );
    assert.deepEqual([image.width, image.height], [1400, 900]);
    const near = (actual, expected, name) =>
      assert.ok(
        actual.every((v, i) => Math.abs(v - expected[i]) <= 3),
        `${name}: rgb(${actual}) is not rgb(${expected})`,
      );
    near(image.at.activeEntry, [8, 92, 234], "active entry");
    // The content area shows the viewer frame (the stand-in's #e8eefc) edge to edge.
    near(image.at.content, [0xe8, 0xee, 0xfc], "content area");
    near(image.at.contentEdge, [0xe8, 0xee, 0xfc], "content area's corner");
    // The taskbar's gradient runs from navy-dark (#011261) at the top towards navy-bright (#014ccb).
    for (const name of ["taskbarTop", "taskbarBottom"]) {
      const [r, g, b] = image.at[name];
      assert.ok(r <= 3 && b > 90 && b > g, `${name}: rgb(${image.at[name]}) is not the taskbar's navy`);
    }
    assert.ok(image.at.taskbarBottom[2] > image.at.taskbarTop[2], "the gradient brightens downwards");
  } finally {
    await decoder.close();
  }
});
