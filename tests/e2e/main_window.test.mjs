// The real application under Xvfb: its main window, the asset origin and a clean exit (the other
// ways it ends are in ending.test.mjs).
import { test } from "node:test";
import assert from "node:assert/strict";
import { RunningApp } from "./lib/app.mjs";

const exitEvents = (log) => log.split("\n").filter((l) => /run event: Exit$/.test(l)).length;

test("main window shows the Shell page from the asset origin and closing it ends the process", async () => {
  const app = await RunningApp.start();
  try {
    const { session } = app;
    await session.waitFor("return document.readyState === 'complete'");

    assert.equal(await session.url(), "app://localhost/index.html");
    assert.equal(await session.execute("return location.origin"), "app://localhost");
    assert.equal(await session.execute("return window.isSecureContext"), true);
    assert.deepEqual(await session.execute("return [window.innerWidth, window.innerHeight]"), [1400, 900]);

    const windows = app.windowsTitled("Tarvela Desktop");
    assert.equal(windows.length, 1, "one top-level window titled Tarvela Desktop");
    const geometry = app.windowGeometry(windows[0]);
    assert.deepEqual([geometry.WIDTH, geometry.HEIGHT], [1400, 900]);

    // A page script fetching /viewer/ gets the viewer document.
    const viewer = await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      const get = (p) => fetch(p).then(async (r) => ({
        status: r.status, type: r.headers.get("content-type"), body: await r.text() }));
      Promise.all([get("/viewer/"), get("/viewer/index.html"), get("/index.html")])
        .then(done, (e) => done({ error: String(e) }));`);
    assert.ok(Array.isArray(viewer), JSON.stringify(viewer));
    const [dir, doc, shellDoc] = viewer;
    assert.equal(dir.status, 200);
    assert.equal(dir.type, "text/html");
    assert.equal(dir.body, doc.body);
    assert.notEqual(dir.body, shellDoc.body);

    // The viewer frame loaded the same document from the same origin.
    const frame = await session.find("#viewer-frame");
    await session.switchToFrame(frame);
    await session.waitFor("return document.readyState === 'complete'");
    assert.equal(await session.execute("return location.href"), "app://localhost/viewer/index.html");
    await session.switchToParent();

    await session.closeWindow().catch(() => undefined);
    assert.equal(await app.exitStatus(), 0);
    assert.equal(exitEvents(app.log()), 1, app.log());
  } finally {
    await app.stop();
  }
});
