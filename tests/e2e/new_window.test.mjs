// A page in a frame the opener's page script does not reach (a remote tool's site) asks for a new
// window: a link with target "_blank" or window.open. A web address opens in the system's handler
// (a recording stand-in for xdg-open here); nothing else is opened, and no window of the
// application appears.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { RunningApp } from "./lib/app.mjs";
import { serve, html } from "./lib/loopback.mjs";
import { tempFolder, removeTempFolder } from "../support/temp.mjs";

const TOOL_PAGE = `<!doctype html>
<a id="archivo" href="file:///etc/hostname" target="_blank">archivo</a>
<a id="guia" href="https://docs.example.org/guia?x=1" target="_blank">guia</a>
<button id="abrir" onclick="window.open('https://ejemplo.org/abrir#parte', 'otra')">abrir</button>
<button id="datos" onclick="window.open('data:text/html,hola')">datos</button>`;

const xdo = (...args) =>
  execFileSync("xdotool", args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();

// Names of the visible top-level windows that belong to the application's process. The search
// also returns windows without an owning process; only those naming the process count.
function visibleWindowNames(pid) {
  let ids;
  try {
    ids = xdo("search", "--onlyvisible", "--pid", String(pid), "").split("\n").filter(Boolean);
  } catch {
    return [];
  }
  return ids.flatMap((id) => {
    try {
      return xdo("getwindowpid", id) === String(pid) ? [xdo("getwindowname", id)] : [];
    } catch {
      return [];
    }
  });
}

test("a remote tool's _blank link and window.open reach the system's handler with web addresses only, and open no window", async () => {
  const bin = tempFolder("new-window");
  const record = path.join(bin, "opened.txt");
  writeFileSync(path.join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$@" >> "${record}"\n`);
  chmodSync(path.join(bin, "xdg-open"), 0o755);
  const site = await serve(html(TOOL_PAGE));
  const app = await RunningApp.start({ env: { PATH: `${bin}:${process.env.PATH}` } });
  try {
    const { session } = app;
    await session.waitFor("return document.readyState === 'complete'");
    // In front of everything, so that WebDriver clicks it as a person would: a real click is
    // what lets a page open a window at all.
    await session.execute(
      `const f = document.createElement("iframe"); f.id = "herramienta-test"; f.src = arguments[0];
       f.style.cssText = "position:fixed;left:0;top:0;width:600px;height:300px;z-index:99999;background:#fff";
       document.body.append(f);`,
      `${site.origin}/`,
    );
    await session.switchToFrame(await session.find("#herramienta-test"));
    await session.waitFor("return document.readyState === 'complete' && !!document.getElementById('datos')");
    // Refused ones first: once the web addresses after them arrive, they have been dealt with.
    for (const id of ["archivo", "datos", "guia", "abrir"]) await (await session.find(`#${id}`)).click();
    const opened = () => (existsSync(record) ? readFileSync(record, "utf8").split("\n").filter(Boolean) : []);
    const end = Date.now() + 15000;
    while (opened().length < 2 && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(opened(), ["https://docs.example.org/guia?x=1", "https://ejemplo.org/abrir#parte"]);
    assert.equal(
      await session.execute("return location.href"),
      `${site.origin}/`,
      "the tool's frame stayed where it was",
    );
    await session.switchToParent();
    assert.equal(await session.url(), "app://localhost/index.html");
    assert.deepEqual((await session.cmd("GET", "/window/handles")).length, 1);
    assert.deepEqual(visibleWindowNames(app.pid), ["Tarvela Desktop"]);
    // The web view itself keeps a web page from naming a local file; a data: address reaches the
    // application, which refuses it.
    assert.match(app.log(), /new window refused: not a web address: data:text\/html,hola/);
  } finally {
    await app.stop();
    await site.close();
    removeTempFolder(bin);
  }
});
