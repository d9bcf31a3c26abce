// The script bridge in the real application: who gets it, who may call what, and the opener's
// page behaviour.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync, readFileSync, existsSync, chmodSync } from "node:fs";
import path from "node:path";
import { RunningApp } from "./lib/app.mjs";
import { serve, html } from "./lib/loopback.mjs";
import { productVersion } from "./lib/version.mjs";
import { tempFolder } from "../support/temp.mjs";

const invoke = `
  const [command, args] = arguments;
  const done = arguments[arguments.length - 1];
  window.__TARVELA__.core.invoke(command, args)
    .then((ok) => done({ ok }), (e) => done({ error: e.message, code: e.code }));`;

test("application pages get the bridge before their first script and may call the granted commands", async () => {
  const app = await RunningApp.start();
  try {
    const { session } = app;
    await session.waitFor("return document.readyState === 'complete'");
    const members = await session.execute(
      "const b = window.__TARVELA__; return b && ['core', 'updater', 'process'].filter((m) => m in b)",
    );
    assert.deepEqual(members, ["core", "updater", "process"]);
    // The bridge cannot be replaced or redefined by page code.
    assert.equal(
      await session.execute(`
      try { window.__TARVELA__ = null; } catch {}
      try { Object.defineProperty(window.__TARVELA__, "updater", { value: 1 }); } catch {}
      return typeof window.__TARVELA__.updater.check`),
      "function",
    );

    assert.deepEqual(await session.executeAsync(invoke, "core/app/version", {}), { ok: productVersion() });
    // The run line the foreign-page test looks for, so its absence there means something.
    assert.match(app.log(), /bridge: running \/core\/app\/version from app:\/\/localhost\n/);
    const unknown = await session.executeAsync(invoke, "no_such_command", {});
    assert.equal(unknown.code, "command_not_found");
    const exit = await session.executeAsync(invoke, "process/exit", {});
    assert.equal(exit.code, "refused");
    assert.match(exit.error, /process:exit.*access-control set does not allow/);
    for (const command of [
      "dialog/message",
      "dialog/save",
      "dialog/open",
      "child-process/spawn",
      "child-process/kill",
      "child-process/stdin_write",
      "child-process/open",
      "opener/open_path",
    ]) {
      const refused = await session.executeAsync(invoke, command, {});
      assert.equal(refused.code, "refused", command);
    }

    // Before the first line of a page's own script runs.
    await session.cmd("POST", "/url", { url: "app://localhost/bridge-probe.html" });
    await session.waitFor("return document.readyState === 'complete'");
    assert.deepEqual(await session.execute("return window.__probe"), {
      root: "object",
      core: "function",
      updater: "function",
      process: "function",
    });
    await session.cmd("POST", "/url", { url: "app://localhost/index.html" });
    await session.waitFor("return document.readyState === 'complete'");

    // The viewer frame is a page of the application too.
    await session.switchToFrame(await session.find("#viewer-frame"));
    await session.waitFor("return !!window.__TARVELA__");
    assert.deepEqual(await session.executeAsync(invoke, "core/app/name", {}), { ok: "Tarvela Desktop" });
    const check = await session.executeAsync(invoke, "updater/check", {});
    assert.notEqual(check.code, "refused", JSON.stringify(check));
  } finally {
    await app.stop();
  }
});

test("a foreign page in a frame has no bridge and its hand-made calls are refused", async () => {
  const site = await serve(html("<!doctype html><title>sitio</title><p>sitio remoto</p>"));
  const app = await RunningApp.start();
  try {
    const { session } = app;
    await session.waitFor("return document.readyState === 'complete'");
    await session.execute(
      `
      const frame = document.createElement("iframe");
      frame.id = "foreign-frame";
      frame.src = arguments[0];
      document.body.appendChild(frame);`,
      site.origin + "/",
    );
    await session.switchToFrame(await session.find("#foreign-frame"));
    await session.waitFor("return document.readyState === 'complete' && location.href.startsWith('http')");
    assert.equal(await session.execute("return typeof window.__TARVELA__"), "undefined");

    const commands = [
      "kill_sidecar",
      "updater/check",
      "updater/download_and_install",
      "process/restart",
      "process/exit",
      "opener/open_url",
      "core/app/version",
      "child-process/execute",
      "blob-cache/get",
      "blob-cache/put",
      "blob-cache/clear",
      "granted-files/pending",
      "granted-files/read",
    ];
    const outcomes = await session.executeAsync(
      `
      const done = arguments[arguments.length - 1];
      Promise.all(arguments[0].map(async (command) => {
        const results = [];
        for (const mode of ["cors", "no-cors"]) {
          try {
            const r = await fetch("ipc://localhost/" + command, { method: "POST", mode, body: "{}" });
            results.push(r.type === "opaque" ? "opaque" : await r.text());
          } catch (e) {
            results.push("rejected");
          }
        }
        return results;
      })).then(done, (e) => done(String(e)));`,
      commands,
    );
    assert.ok(Array.isArray(outcomes), String(outcomes));
    outcomes.forEach((results, i) => {
      for (const r of results) assert.ok(r === "rejected" || r === "opaque", `${commands[i]}: ${r}`);
    });
    // The native side saw the calls and refused each one without running it.
    const log = app.log();
    for (const command of commands) {
      const refusals = log.split("\n").filter((l) => l.includes(`bridge: refused /${command} from ${site.origin}`));
      assert.ok(refusals.length >= 1, `${command} reached the bridge and was refused\n${log}`);
    }
    const ran = log.split("\n").filter((l) => l.includes("bridge: running ") && l.includes(`from ${site.origin}`));
    assert.deepEqual(ran, [], "no call from the foreign page was run");
  } finally {
    await app.stop();
    await site.close();
  }
});

test("a link for another window opens in the system's handler, not in the page", async () => {
  const bin = tempFolder("opener");
  const record = path.join(bin, "opened.txt");
  writeFileSync(path.join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$@" >> "${record}"\n`);
  chmodSync(path.join(bin, "xdg-open"), 0o755);
  const app = await RunningApp.start({ env: { PATH: `${bin}:${process.env.PATH}` } });
  try {
    const { session } = app;
    await session.waitFor("return document.readyState === 'complete'");
    await session.execute(
      `
      for (const [id, href, target] of arguments[0]) {
        const a = document.createElement("a");
        a.id = id; a.href = href; a.target = target; a.textContent = id;
        a.style.cssText = "position:fixed;left:300px;z-index:99999;background:#fff;top:" + (40 + 30 * document.links.length) + "px";
        document.body.appendChild(a);
      }`,
      [
        ["docs", "https://docs.example.org/guia?x=1", "_blank"],
        ["file", "file:///etc/hostname", "_blank"],
        ["later", "mailto:soporte@example.org", "_blank"],
      ],
    );
    await (await session.find("#docs")).click();
    const end = Date.now() + 10000;
    while (!existsSync(record) && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
    assert.equal(readFileSync(record, "utf8"), "https://docs.example.org/guia?x=1\n");
    assert.equal(await session.url(), "app://localhost/index.html");
    // Only web, mail and telephone addresses are handed over.
    await (await session.find("#file")).click();
    // A link clicked after it reaching the handler marks that the file link had its turn.
    await (await session.find("#later")).click();
    while (!readFileSync(record, "utf8").includes("mailto:") && Date.now() < end + 10000)
      await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(readFileSync(record, "utf8").split("\n").filter(Boolean).sort(), [
      "https://docs.example.org/guia?x=1",
      "mailto:soporte@example.org",
    ]);
  } finally {
    await app.stop();
  }
});
