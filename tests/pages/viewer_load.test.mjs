// The viewer's load path in Chromium with no network: conversion in the viewer's own worker,
// the progress bar and "Cancelar", and the model cache (the browser's Cache API stands in for the
// application's native cache when there is no bridge).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ViewerPage } from "./lib/viewer-page.mjs";
import { SAMPLES } from "../support/paths.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const WALL = path.join(here, "fixtures", "wall.ifc");
const HOUSE = path.join(SAMPLES, "Ifc4_SampleHouse.ifc");

let viewer;
// Conversion workers the page started, in order. The viewer starts its one as it starts, so
// conversions are counted apart (window.__conversions, per page).
const converters = [];
before(async () => {
  viewer = await ViewerPage.open();
  viewer.page.on("worker", (worker) => {
    if (/convert-worker/.test(worker.url())) converters.push(worker.url());
  });
  // Counts WebAssembly modules made on the page's own thread (init scripts do not reach workers)
  // and the files handed to the conversion worker, and keeps every value the progress bar takes.
  await viewer.page.addInitScript(() => {
    window.__conversions = 0;
    const NativeWorker = window.Worker;
    window.Worker = class extends NativeWorker {
      constructor(url, options) {
        super(url, options);
        if (!/convert-worker/.test(String(url))) return;
        this.postMessage = (message, transfer) => {
          if (message?.bytes) window.__conversions++;
          return super.postMessage(message, transfer);
        };
      }
    };
    window.__pageWasm = 0;
    for (const name of ["instantiate", "instantiateStreaming", "compile", "compileStreaming"]) {
      const original = WebAssembly[name];
      WebAssembly[name] = function (...args) {
        window.__pageWasm++;
        return original.apply(this, args);
      };
    }
    window.__progress = [];
    document.addEventListener("DOMContentLoaded", () => {
      const bar = document.getElementById("load-progress-bar");
      new MutationObserver(() => window.__progress.push(bar.getAttribute("aria-valuenow"))).observe(bar, {
        attributes: true,
        attributeFilter: ["aria-valuenow"],
      });
    });
  });
  await reload();
});
after(async () => {
  await viewer?.close();
});

async function reload() {
  await viewer.page.reload();
  await viewer.page.waitForSelector("#viewer-container canvas");
}

async function pickCentre() {
  const writes = await viewer.panelWrites();
  await viewer.press(await viewer.centre());
  await viewer.page.waitForFunction((w) => window.__panelWrites > w, writes, { timeout: 60000 });
  return viewer.panel();
}

const conversions = () => viewer.page.evaluate(() => window.__conversions);
const loadSource = () => viewer.page.evaluate(() => document.getElementById("status").dataset.source ?? null);
const progressShown = () => viewer.page.isVisible("#load-progress");

test("a load converts in the viewer's worker, never on the page's thread", async () => {
  await viewer.choose(WALL);
  assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
  assert.equal(converters.length, 1, "one conversion worker ran");
  assert.equal(await conversions(), 1, "the file went to it");
  assert.equal(await viewer.page.evaluate(() => window.__pageWasm), 0, "no WebAssembly module on the page's thread");
  assert.equal(await progressShown(), false, "the progress bar is hidden once the load has ended");
  assert.deepEqual(viewer.unexpectedRequests(), []);
});

test("a second open of the same bytes is served by the cache and describes the same element", async (t) => {
  const first = await pickCentre();
  assert.equal(first.title, "Muro de prueba");

  await t.test("after a reload", async () => {
    await reload();
    await viewer.choose(WALL);
    assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
    assert.equal(await conversions(), 0, "no conversion ran");
    assert.equal(await loadSource(), "cache");
    assert.deepEqual(await pickCentre(), first);
  });

  await t.test("a damaged entry is converted again and replaced", async () => {
    // Cuts the kept model short, keeping the headers that name its length and digest.
    const damaged = await viewer.page.evaluate(async () => {
      const cache = await caches.open("lumbra-models");
      const [request] = await cache.keys();
      const kept = await cache.match(request);
      const bytes = new Uint8Array(await kept.arrayBuffer());
      await cache.put(request, new Response(bytes.slice(0, bytes.length >> 1), { headers: kept.headers }));
      return request.url;
    });
    assert.ok(damaged);
    await reload();
    await viewer.choose(WALL);
    assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
    assert.equal(await conversions(), 1, "the file was converted again");
    assert.equal(await loadSource(), "conversion");
    assert.deepEqual(await pickCentre(), first);

    await reload();
    await viewer.choose(WALL);
    assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
    assert.equal(await conversions(), 0, "the replaced entry serves the next open");
  });
});

test("progress and Cancelar on a sample model", { skip: existsSync(HOUSE) ? false : `no ${HOUSE}` }, async (t) => {
  await t.test("progress rises between 0 and 100 while the bar is shown", async () => {
    await reload();
    await viewer.choose(HOUSE);
    await viewer.page.waitForSelector("#load-progress", { state: "visible", timeout: 30000 });
    assert.equal(await viewer.loadEnd("Ifc4_SampleHouse.ifc", 300000), "Ifc4_SampleHouse.ifc cargado.");
    const values = (await viewer.page.evaluate(() => window.__progress)).map(Number);
    const during = values.filter((v) => v > 0 && v < 100);
    assert.ok(during.length >= 3, `at least three values between 0 and 100, saw ${values}`);
    for (const v of values) assert.ok(Number.isInteger(v) && v >= 0 && v <= 100, `integer in 0..100: ${v}`);
    for (let i = 1; i < values.length; i++) {
      if (values[i] !== 0) assert.ok(values[i] >= values[i - 1], `progress never goes back: ${values}`);
    }
    assert.equal(await progressShown(), false);
  });

  await t.test("Cancelar ends the running load and the queued file still loads", async () => {
    // The house is kept by now; clearing the cache makes its next open a real conversion.
    await viewer.page.click("#clear-cache");
    await viewer.page.waitForFunction(
      () => document.getElementById("status").textContent === "Caché de modelos vaciada.",
    );
    await reload();
    await viewer.choose(HOUSE);
    await viewer.page.waitForFunction(
      () => Number(document.getElementById("load-progress-bar").getAttribute("aria-valuenow")) > 0,
      null,
      { timeout: 60000 },
    );
    assert.equal(await conversions(), 1, "the house is being converted");
    await viewer.choose(WALL);
    await viewer.page.click("#cancel-load");
    // The queued file starts at once, so the cancelled load's text is read from the status log.
    assert.equal(await viewer.loadEnd("wall.ifc"), "wall.ifc cargado.");
    const log = await viewer.statusLog();
    assert.deepEqual(log.slice(-4), [
      "Procesando Ifc4_SampleHouse.ifc...",
      "Error al procesar Ifc4_SampleHouse.ifc: cancelado",
      "Procesando wall.ifc...",
      "wall.ifc cargado.",
    ]);
    assert.equal((await pickCentre()).title, "Muro de prueba");
  });

  assert.deepEqual(viewer.unexpectedRequests(), []);
  assert.deepEqual(viewer.pageErrors, []);
});
