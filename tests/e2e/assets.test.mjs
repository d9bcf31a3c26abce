// What pages of the asset origin receive: path resolution and response types, through the real
// scheme handler of the running application.
import { test } from "node:test";
import assert from "node:assert/strict";
import { RunningApp } from "./lib/app.mjs";

test("asset origin answers pages by the resolution rules with content-first types", async () => {
  const app = await RunningApp.start();
  try {
    const { session } = app;
    await session.waitFor("return document.readyState === 'complete'");
    // requested path, the key whose bytes must come back, the announced type
    const cases = [
      ["/", "/index.html", "text/html"],
      ["", "/index.html", "text/html"],
      ["/index.html", "/index.html", "text/html"],
      ["/index", "/index.html", "text/html"],
      ["/viewer", "/viewer/index.html", "text/html"],
      ["/viewer/", "/viewer/index.html", "text/html"],
      ["/no/such/script.js", "/index.html", "text/html"],
      ["/no/such/style.css", "/index.html", "text/html"],
      ["/main.js", "/main.js", "text/javascript"],
      ["/styles.css", "/styles.css", "text/css"],
      ["/%76iewer/index.html", "/viewer/index.html", "text/html"],
      ["/viewer%2Findex.html", "/viewer/index.html", "text/html"],
    ];
    const results = await session.executeAsync(
      `
      const done = arguments[arguments.length - 1];
      const get = async (p) => {
        const r = await fetch(p);
        return { status: r.status, type: r.headers.get("content-type"),
                 csp: r.headers.get("content-security-policy"), body: await r.text() };
      };
      Promise.all(arguments[0].map(async ([path, key]) => [await get(path), await get(key)]))
        .then(done, (e) => done(String(e)));`,
      cases,
    );
    assert.ok(Array.isArray(results), String(results));
    cases.forEach(([path, key, type], i) => {
      const [got, reference] = results[i];
      assert.equal(got.status, 200, path);
      assert.equal(got.type, type, path);
      assert.equal(got.csp, null, `${path} carries no content security policy`);
      assert.ok(got.body.length > 0, path);
      assert.equal(got.body, reference.body, `${path} serves ${key}`);
    });
    const shell = results[0][0].body;
    const viewer = results[4][0].body;
    assert.notEqual(shell, viewer);
    // The Shell document is served byte for byte, CRLF line breaks included.
    assert.ok(shell.includes("\r\n"));
  } finally {
    await app.stop();
  }
});
