// The mandatory update at start, in the real application against a loopback HTTPS update server.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync, writeFileSync, readFileSync } from "node:fs";
import path from "node:path";
import { RunningApp } from "./lib/app.mjs";
import { makeTestAuthority, serveHttps } from "./lib/https.mjs";
import { nextVersion } from "./lib/version.mjs";
import { tempFolder } from "../support/temp.mjs";

const port = Number(process.env.TARVELA_E2E_PORT_UPDATES);
const overlayHidden = "return document.getElementById('update-overlay').classList.contains('is-hidden')";
const label = "return document.getElementById('update-progress-label').textContent";

// WebDriver key codes.
const TAB = "\uE004";
const ENTER = "\uE007";
const SPACE = "\uE00D";
const SHIFT = "\uE008";

// Presses each chord in turn (keys of one chord held together) as the keyboard would.
function press(session, ...chords) {
  const actions = [];
  for (const chord of chords) {
    const keys = [].concat(chord);
    for (const key of keys) actions.push({ type: "keyDown", value: key });
    for (const key of [...keys].reverse()) actions.push({ type: "keyUp", value: key });
  }
  return session.cmd("POST", "/actions", { actions: [{ type: "key", id: "teclado", actions }] });
}

// Where the focus is, and what the page under the overlay shows.
const focusAndPage = `
  const el = document.activeElement;
  return {
    inShell: !!(el && el.closest(".app-shell")),
    inOverlay: !!(el && el.closest("#update-overlay")),
    active: [...document.querySelectorAll(".taskbar-item.is-active")].map((e) => e.dataset.tool),
    toolFrameShown: !document.getElementById("tool-frame").classList.contains("is-hidden"),
    forced: document.getElementById("force-offline-checkbox").checked,
  };`;

// The check runs in the background; the page notes its outcome once it has acted on it.
async function settle(session) {
  await session.waitFor("return document.readyState === 'complete'");
  return session.waitFor("return document.documentElement.dataset.updateCheck", { timeout: 30000 });
}

test("without an update server, or with nothing newer, the page carries on without the overlay", async () => {
  const offline = await RunningApp.start();
  try {
    assert.equal(await settle(offline.session), "failed");
    assert.equal(await offline.session.execute(overlayHidden), true);
  } finally {
    await offline.stop();
  }

  const authority = makeTestAuthority();
  const server = await serveHttps(authority, port, (req, res) => {
    res.writeHead(204);
    res.end();
  });
  const app = await RunningApp.start({ env: { CURL_CA_BUNDLE: authority.caFile } });
  try {
    assert.equal(await settle(app.session), "none");
    assert.equal(server.requests.length, 1);
    assert.equal(server.requests[0].url, "/descargas/latest.json");
    assert.equal(server.requests[0].headers.accept, "application/json");
    assert.equal(await app.session.execute(overlayHidden), true);
    // The page works: the viewer entry is active and the viewer frame is there.
    assert.ok(await app.session.execute("return !!document.getElementById('viewer-frame')"));
  } finally {
    await app.stop();
    await server.close();
  }
});

test("a newer release whose signature does not verify stops under the overlay with the failure text, and the keyboard reaches nothing under it", async () => {
  const keys = tempFolder("otherkey");
  // Signed, but with a key the application does not trust.
  execFileSync("minisign", ["-G", "-W", "-p", path.join(keys, "k.pub"), "-s", path.join(keys, "k.key")], {
    stdio: "pipe",
  });
  const installer = path.join(keys, "installer.run");
  writeFileSync(installer, '#!/bin/sh\ntouch "$0.ran"\n');
  execFileSync("minisign", ["-S", "-W", "-s", path.join(keys, "k.key"), "-m", installer], { stdio: "pipe" });
  const signature = Buffer.from(readFileSync(`${installer}.minisig`)).toString("base64");
  const body = readFileSync(installer);

  const authority = makeTestAuthority();
  const server = await serveHttps(authority, port, (req, res) => {
    if (req.url === "/descargas/latest.json") {
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(
        JSON.stringify({ version: `v${nextVersion()}`, url: `https://127.0.0.1:${port}/installer.run`, signature }),
      );
    } else if (req.url === "/installer.run") {
      res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": body.length });
      res.end(body);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  const updaterRoot = tempFolder("tmp");
  const app = await RunningApp.start({ env: { CURL_CA_BUNDLE: authority.caFile, TMPDIR: updaterRoot } });
  try {
    const { session } = app;
    await session.waitFor("return document.readyState === 'complete'");
    await session.waitFor(`return !(${overlayHidden.replace("return ", "")})`, { timeout: 20000 });
    await session.waitFor(`return ${label.replace("return ", "")}.startsWith("No se pudo")`, { timeout: 30000 });
    assert.equal(
      await session.execute(label),
      "No se pudo completar la actualización. Reintentá abriendo la app de nuevo.",
    );
    assert.deepEqual(
      server.requests.map((r) => r.url),
      ["/descargas/latest.json", "/installer.run"],
    );
    assert.equal(server.requests[1].headers.accept, "application/octet-stream");
    // Nothing was written or run, and the application is still there. A downloaded installer that
    // ran would have left its marker beside itself, under the updater's temporary folder.
    assert.equal(await app.exitStatus(100).catch(() => "running"), "running");
    assert.deepEqual(
      readdirSync(updaterRoot, { recursive: true }).filter((n) => n.endsWith(".ran")),
      [],
    );
    assert.deepEqual(
      readdirSync(updaterRoot).filter((n) => n.includes("-updater-")),
      [],
    );

    // The keyboard reaches nothing under the overlay either: the focus is in it, Tab never
    // leaves it for the taskbar, and Enter or Space activate nothing.
    const covered = { inShell: false, inOverlay: true, active: ["viewer"], toolFrameShown: false, forced: false };
    assert.deepEqual(await session.execute(focusAndPage), covered);
    for (let i = 0; i < 10; i++) {
      await press(session, i % 3 === 2 ? [SHIFT, TAB] : TAB);
      assert.equal(
        (await session.execute(focusAndPage)).inShell,
        false,
        `Tab ${i + 1} reached the page under the overlay`,
      );
      await press(session, i % 2 ? ENTER : SPACE);
    }
    assert.deepEqual({ ...(await session.execute(focusAndPage)), inOverlay: true }, covered);
  } finally {
    await app.stop();
    await server.close();
  }
});
