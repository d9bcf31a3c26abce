// The Shell page in the real application: it is the first page, the viewer entry is active, and a
// Quenda click with the remote site unreachable ends on the local engine's page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer as createHttpServer } from "node:http";
import { createServer as createTcpServer } from "node:net";
import { RunningApp } from "./lib/app.mjs";
import { ENGINE_PORT } from "../support/config.mjs";

const LOCAL_QUENDA = `http://127.0.0.1:${ENGINE_PORT}/quenda/`;

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}
const close = (server) => new Promise((resolve) => server?.close(() => resolve()) ?? resolve());

// The remote site's port, held so that nothing else answers there: every connection is dropped.
async function unreachableSite(port) {
  const site = { connections: 0 };
  const server = createTcpServer((socket) => {
    site.connections++;
    socket.destroy();
  });
  try {
    await listen(server, port);
  } catch (e) {
    throw new Error(`port ${port} of the Quenda stand-in is in use (${e.code})`, { cause: e });
  }
  site.close = () => close(server);
  return site;
}

async function engineAnswers(timeout) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    try {
      await fetch(LOCAL_QUENDA, { signal: AbortSignal.timeout(500) });
      return true;
    } catch {}
    await new Promise((r) => setTimeout(r, 200));
  }
  return false;
}

// The engine the application started, or, while that engine does not serve the tool pages yet, a
// stand-in on its port: only when the port is free, so a real engine is never shadowed.
async function localEngine(t) {
  if (await engineAnswers(5000)) {
    t.diagnostic("local engine: the application's own");
    return { requests: null, close: async () => {} };
  }
  const requests = [];
  const server = createHttpServer((request, response) => {
    requests.push({ path: request.url, dest: request.headers["sec-fetch-dest"] ?? null });
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(
      '<!DOCTYPE html><html lang="es"><head><meta charset="UTF-8"><title>Quenda local</title></head><body></body></html>',
    );
  });
  try {
    await listen(server, ENGINE_PORT);
  } catch (e) {
    throw new Error(`port ${ENGINE_PORT} is taken but does not serve /quenda/ (${e.code})`, { cause: e });
  }
  t.diagnostic("local engine: a stand-in of this test (the application's engine did not serve /quenda/)");
  return { requests, close: () => close(server) };
}

test("Shell page: first page with the viewer in front; Quenda falls back to the local engine", async (t) => {
  const port = Number(process.env.TARVELA_E2E_PORT_QUENDA);
  assert.ok(port > 0, "TARVELA_E2E_PORT_QUENDA must name the Quenda stand-in's port");
  const site = await unreachableSite(port);
  const app = await RunningApp.start();
  let engine;
  try {
    const { session } = app;
    await session.waitFor("return document.readyState === 'complete'");
    assert.equal(await session.url(), "app://localhost/index.html");
    const start = await session.execute(`
      const hidden = (id) => document.getElementById(id).classList.contains("is-hidden");
      return {
        active: [...document.querySelectorAll(".taskbar-item.is-active")].map((e) => e.dataset.tool),
        viewerHidden: hidden("viewer-frame"), toolHidden: hidden("tool-frame"),
        checking: !hidden("connection-checking"), notice: !hidden("offline-notice"),
        quendaRemote: document.querySelector('[data-tool="quenda"]').dataset.urlOnline,
      };`);
    assert.deepEqual(start, {
      active: ["viewer"],
      viewerHidden: false,
      toolHidden: true,
      checking: false,
      notice: false,
      quendaRemote: `http://127.0.0.1:${port}/`,
    });

    engine = await localEngine(t);
    await (await session.find('.taskbar-item[data-tool="quenda"]')).click();
    await session.waitFor(
      `const hidden = (id) => document.getElementById(id).classList.contains("is-hidden");
       return hidden("connection-checking") &&
         (!hidden("offline-notice") || document.getElementById("tool-frame").getAttribute("src") === arguments[0]);`,
      { args: [LOCAL_QUENDA], timeout: 15000 },
    );
    const end = await session.execute(`
      const hidden = (id) => document.getElementById(id).classList.contains("is-hidden");
      return {
        active: [...document.querySelectorAll(".taskbar-item.is-active")].map((e) => e.dataset.tool),
        viewerHidden: hidden("viewer-frame"), toolHidden: hidden("tool-frame"),
        notice: hidden("offline-notice") ? null : document.getElementById("offline-notice-text").textContent,
        src: document.getElementById("tool-frame").getAttribute("src"),
      };`);
    assert.deepEqual(end, {
      active: ["quenda"],
      viewerHidden: true,
      toolHidden: false,
      notice: null,
      src: LOCAL_QUENDA,
    });
    assert.ok(site.connections >= 1, "the remote site was tried first");

    // The frame really shows the engine's page.
    await session.switchToFrame(await session.find("#tool-frame"));
    await session.waitFor("return location.href === arguments[0] && document.readyState === 'complete'", {
      args: [LOCAL_QUENDA],
    });
    await session.switchToParent();
    if (engine.requests) {
      // The probe, then the frame's navigation.
      assert.deepEqual(
        engine.requests.map((r) => r.path),
        ["/quenda/", "/quenda/"],
      );
    }
  } finally {
    await app.stop();
    await engine?.close();
    await site.close();
  }
});
