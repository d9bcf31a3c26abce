// The whole update on Linux: the test build installed from its own installer into a temporary
// folder, a signed newer installer on a loopback HTTPS server, and the new version started by
// the installer in place of the old one.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { RunningApp } from "./lib/app.mjs";
import { makeTestAuthority, serveHttps } from "./lib/https.mjs";
import { until } from "../support/until.mjs";
import { ENGINE_URL } from "../support/config.mjs";
import { tempFolder } from "../support/temp.mjs";

const port = Number(process.env.TARVELA_E2E_PORT_UPDATES);
const installer = process.env.TARVELA_E2E_INSTALLER;
const nextInstaller = process.env.TARVELA_E2E_NEXT_INSTALLER;
const nextVersion = process.env.TARVELA_E2E_NEXT_VERSION;
const updateKey = process.env.TARVELA_E2E_UPDATE_KEY;
const failureText = "No se pudo completar la actualización. Reintentá abriendo la app de nuevo.";

const overlayShown = "return !document.getElementById('update-overlay').classList.contains('is-hidden')";
const labelText = "return document.getElementById('update-progress-label').textContent";
const invoke = `
  const [command, args] = arguments;
  const done = arguments[arguments.length - 1];
  window.__TARVELA__.core.invoke(command, args).then((ok) => done({ ok }), (e) => done({ error: e.message }));`;

// Signs `file` with the test key through the release script and answers its manifest.
function publish(file, url) {
  return JSON.parse(
    execFileSync(
      process.env.TARVELA_RELEASE_SCRIPT,
      ["--installer", file, "--version", nextVersion, "--url", url, "--secret-key", updateKey],
      { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] },
    ),
  );
}

function install(run, installDir, env) {
  return execFileSync(run, ["--nox11", "--", "--quiet", "--install-dir", installDir], {
    env: { ...process.env, ...env },
    encoding: "utf8",
    stdio: "pipe",
  });
}

// Processes whose executable is `file`.
function processesRunning(file) {
  const pids = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`).replace(/ \(deleted\)$/, "") === file) pids.push(Number(entry));
    } catch {}
  }
  return pids;
}

async function engineAnswers() {
  try {
    await fetch(`${ENGINE_URL}/health`, { signal: AbortSignal.timeout(300) });
    return true;
  } catch {
    return false;
  }
}

// A gate the test opens to let the server go on.
const gate = () => {
  let open;
  const opened = new Promise((r) => (open = r));
  return { opened, open };
};

test("a newer signed release replaces the installed version, which then starts by itself", async () => {
  const root = tempFolder("install");
  const installDir = path.join(root, "Tarvela Desktop");
  const executable = path.join(installDir, "tarvela-desktop");
  const environment = {
    XDG_DATA_HOME: path.join(root, "data"),
    XDG_STATE_HOME: path.join(root, "state"),
  };
  install(installer, installDir, environment);
  assert.match(readFileSync(path.join(installDir, ".installation"), "utf8"), /^version=0\.5\.9$/m);
  const entry = readFileSync(path.join(root, "data/applications/com.tarvela.desktop.desktop"), "utf8");
  assert.match(entry, new RegExp(`^Exec="${executable}" %F$`, "m"));

  // Published the way a release is: signed by the release script, which writes the manifest.
  const published = path.join(root, `tarvela-desktop-${nextVersion}.run`);
  writeFileSync(published, readFileSync(nextInstaller));
  // The address ends in the installer's name, which its signature names.
  const downloadPath = `/tarvela-desktop-${nextVersion}.run`;
  const manifest = publish(published, `https://127.0.0.1:${port}${downloadPath}`);
  // Entries for other systems are passed over.
  manifest.platforms["windows-x86_64-nsis"] = { url: `https://127.0.0.1:${port}/setup.exe`, signature: "c2ln" };
  const body = readFileSync(published);
  // The download goes out in four slices, each let through by the test.
  const cuts = [Math.floor(body.length / 8), Math.floor(body.length / 2), body.length - 1, body.length];
  const slices = cuts.map(() => gate());
  let downloadAsked = false;
  let engineAnsweredAtDownload;

  const authority = makeTestAuthority();
  const server = await serveHttps(authority, port, async (req, res) => {
    if (req.url === "/descargas/latest.json") {
      res.writeHead(200, { "Content-Type": "application/json" });
      // Only an executable stamped by the Linux packaging looks under "linux-x86_64-makeself".
      res.end(JSON.stringify(manifest));
    } else if (req.url === downloadPath) {
      downloadAsked = true;
      engineAnsweredAtDownload = await engineAnswers();
      let sent = 0;
      for (const [i, cut] of cuts.entries()) {
        await slices[i].opened;
        if (i === 0) res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": body.length });
        res.write(body.subarray(sent, cut));
        sent = cut;
      }
      res.end();
    } else {
      res.writeHead(404);
      res.end();
    }
  });

  const updaterRoot = path.join(root, "tmp");
  mkdirSync(updaterRoot);
  let app;
  let successor;
  try {
    app = await RunningApp.start({
      binary: executable,
      env: { CURL_CA_BUNDLE: authority.caFile, TMPDIR: updaterRoot },
    });
    const { session } = app;
    await session.waitFor(overlayShown, { timeout: 30000 });
    await until("the download request", () => downloadAsked, { timeout: 30000 });
    assert.equal(await session.execute(labelText), "Preparando descarga…");
    // The engine was stopped, and gone quiet, before the download was asked for.
    assert.equal(engineAnsweredAtDownload, false);

    // After each slice the label rests on the share received so far, rounded, and the bar with it.
    for (const [i, cut] of cuts.slice(0, -1).entries()) {
      slices[i].open();
      const pct = Math.min(100, Math.round((cut / body.length) * 100));
      const expected = `Descargando actualización… ${pct}%`;
      await session.waitFor(`${labelText} === ${JSON.stringify(expected)}`);
      assert.equal(
        await session.execute("return document.getElementById('update-progress-bar').style.width"),
        `${pct}%`,
      );
    }
    slices.at(-1).open();

    // Verified, written, started: the application ends with 0 and the installer takes over.
    assert.equal(await app.exitStatus(30000), 0);
    const log = path.join(app.dir, "state/com.tarvela.desktop/install.log");
    await until("the installer to finish", () => existsSync(log) && readFileSync(log, "utf8").includes("starting"), {
      timeout: 60000,
    });
    assert.match(
      readFileSync(path.join(installDir, ".installation"), "utf8"),
      new RegExp(`^version=${nextVersion.replaceAll(".", "\\.")}$`, "m"),
    );
    // The installer took away the folder the updater wrote it into.
    const updaterDirs = readdirSync(updaterRoot).filter((n) => n.startsWith(`Tarvela Desktop-${nextVersion}-updater-`));
    assert.deepEqual(updaterDirs, []);

    // The new version is up on the same automation address, with the arguments it was given.
    successor = await app.attachToSuccessor(60000);
    assert.deepEqual(await successor.executeAsync(invoke, "core/app/version", {}), { ok: nextVersion });
    const [pid] = processesRunning(executable);
    assert.ok(pid, "the installed executable runs");
    assert.notEqual(pid, app.pid);
    assert.deepEqual(readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").filter(Boolean).slice(1), [
      "--automation",
    ]);
    // It checked again, found itself up to date and shows no overlay; its engine answers.
    await until(
      "the second check",
      () => server.requests.filter((r) => r.url === "/descargas/latest.json").length === 2,
      { timeout: 30000 },
    );
    await until("the new version's engine", engineAnswers, { timeout: 30000 });
    await successor.waitFor("return document.documentElement.dataset.updateCheck === 'none'");
    assert.equal(await successor.execute(overlayShown), false);
  } finally {
    for (const gateToOpen of slices) gateToOpen.open();
    await successor?.delete();
    for (const pid of processesRunning(executable)) {
      try {
        process.kill(pid, "SIGTERM");
      } catch {}
    }
    await until("the new version to end", () => processesRunning(executable).length === 0, { timeout: 15000 }).catch(
      () => {},
    );
    await app?.stop();
    await server.close();
  }
});

test("a download without a size shows no percentage until it is installed", async () => {
  const root = tempFolder("nosize");
  // Signed with the trusted key, but no installer: the failure comes after "Instalando…".
  const published = path.join(root, "nuevo.run");
  writeFileSync(published, Buffer.alloc(200000, "sin instalador "));
  const { signature } = publish(published, `https://127.0.0.1:${port}/nuevo.run`).platforms["linux-x86_64-makeself"];
  const body = readFileSync(published);
  const release = gate();

  const authority = makeTestAuthority();
  const server = await serveHttps(authority, port, async (req, res) => {
    if (req.url === "/descargas/latest.json") {
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ version: `v${nextVersion}`, url: `https://127.0.0.1:${port}/nuevo.run`, signature }));
    } else if (req.url === "/nuevo.run") {
      await release.opened;
      // No Content-Length: the body goes out in chunks.
      res.writeHead(200, { "Content-Type": "application/octet-stream" });
      for (let at = 0; at < body.length; at += 50000) {
        res.write(body.subarray(at, at + 50000));
        await new Promise((r) => setTimeout(r, 150));
      }
      res.end();
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  const updaterRoot = tempFolder("tmp");
  let app;
  try {
    app = await RunningApp.start({ env: { CURL_CA_BUNDLE: authority.caFile, TMPDIR: updaterRoot } });
    const { session } = app;
    await session.waitFor(overlayShown, { timeout: 30000 });
    // The viewer frame starts its 3D view after the page's load, on the same page thread; while
    // that runs, answers that arrive meanwhile are handled together and the labels between them
    // never show. The download begins once it is up, so that each label has its turn.
    await session.switchToFrame(await session.find("#viewer-frame"));
    await session.waitFor("return performance.getEntriesByName('lumbra-3d-ready').length > 0", { timeout: 120000 });
    await session.switchToFrame(null);
    // Every label and bar width the page shows from here on.
    await session.execute(`
      const label = document.getElementById('update-progress-label');
      const bar = document.getElementById('update-progress-bar');
      window.__shown = [label.textContent + ' | ' + bar.style.width];
      new MutationObserver(() => window.__shown.push(label.textContent + ' | ' + bar.style.width))
        .observe(document.getElementById('update-overlay'), { subtree: true, childList: true, characterData: true, attributes: true });`);
    release.open();
    await session.waitFor(`${labelText} === ${JSON.stringify(failureText)}`, { timeout: 30000 });
    const shown = [...new Set(await session.execute("return window.__shown"))];
    assert.deepEqual(shown, [
      "Preparando descarga… | ",
      "Descargando actualización… | ",
      "Instalando… | 100%",
      `${failureText} | 100%`,
    ]);
    // Nothing was written and the application is still there.
    assert.deepEqual(
      readdirSync(updaterRoot).filter((n) => n.includes("-updater-")),
      [],
    );
    assert.equal(await app.exitStatus(100).catch(() => "running"), "running");
  } finally {
    release.open();
    await app?.stop();
    await server.close();
  }
});
