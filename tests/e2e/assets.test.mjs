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
    const cases = [
      // path, status, type, a fragment of the body that identifies the document
      ["/", 200, "text/html", "<title>Tarvela Desktop</title>"],
      ["/index.html", 200, "text/html", "<title>Tarvela Desktop</title>"],
      ["/viewer", 200, "text/html", "<title>Lumbra</title>"],
      ["/viewer/", 200, "text/html", "<title>Lumbra</title>"],
      ["/no/such/script.js", 200, "text/html", "<title>Tarvela Desktop</title>"],
      ["/main.js", 200, "text/javascript", "Shell page script"],
      ["/styles.css", 200, "text/css", ".viewer-frame"],
      ["/%76iewer/index.html", 200, "text/html", "<title>Lumbra</title>"],
      ["/viewer%2Findex.html", 200, "text/html", "<title>Lumbra</title>"],
    ];
    const results = await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      Promise.all(arguments[0].map(async (p) => {
        const r = await fetch(p);
        return [p, r.status, r.headers.get("content-type"), await r.text(), r.headers.get("content-security-policy")];
      })).then(done, (e) => done(String(e)));`, cases.map((c) => c[0]));
    assert.ok(Array.isArray(results), String(results));
    for (const [[path, status, type, fragment], [, gotStatus, gotType, body, csp]] of cases.map((c, i) => [c, results[i]])) {
      assert.equal(gotStatus, status, path);
      assert.equal(gotType, type, path);
      assert.ok(body.includes(fragment), `${path} body`);
      assert.equal(csp, null, `${path} carries no content security policy`);
    }
    // The Shell document is served byte for byte, CRLF line breaks included.
    assert.ok(results[1][3].includes("\r\n"));
  } finally {
    await app.stop();
  }
});
