// Downloads in the real application: every finished download lands under a free name in the
// download folder, then a save dialog (the real GTK one, driven with xdotool) moves it where the
// user says, asking before it replaces a file.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync, readFileSync, existsSync, readdirSync } from "node:fs";
import path from "node:path";
import { serve } from "./lib/loopback.mjs";
import {
  answerDialog,
  cancel,
  chooseExisting,
  confirm,
  dialogsAsked,
  dialogWindows,
  focus,
  startAppWithDownloads as startApp,
  typePath,
} from "./lib/save_dialog.mjs";
import { until } from "../support/until.mjs";

const MODEL = "ISO-10303-21;\nHEADER;\nFILE_NAME('Edificio A');\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";

// A loopback site with a page that links to an attachment, shown in a frame of the Shell page.
async function downloadSite() {
  return serve((req, res) => {
    if (req.url === "/modelo") {
      res.writeHead(200, {
        "Content-Type": "application/octet-stream",
        "Content-Disposition": 'attachment; filename="Edificio A.ifc"',
      });
      res.end(MODEL);
    } else if (req.url === "/prueba") {
      res.writeHead(200, {
        "Content-Type": "application/octet-stream",
        "Content-Disposition": 'attachment; filename="prueba.ifc"',
      });
      res.end(MODEL);
    } else if (req.url === "/roto") {
      // Promises more than it sends, then drops the connection: the download fails.
      res.writeHead(200, {
        "Content-Type": "application/octet-stream",
        "Content-Length": "100000",
        "Content-Disposition": 'attachment; filename="roto.ifc"',
      });
      res.write("ISO-10303-21;");
      setTimeout(() => res.destroy(), 200);
    } else {
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      res.end(
        '<!doctype html><a id="modelo" href="/modelo">Modelo</a> <a id="prueba" href="/prueba">Prueba</a> <a id="roto" href="/roto">Roto</a>',
      );
    }
  });
}

async function clickInFrame(session, site, linkId) {
  await session.execute(
    `const f = document.createElement("iframe"); f.id = "descargas-test"; f.src = arguments[0];
     document.body.append(f);`,
    `${site.origin}/`,
  );
  const frame = await session.find("#descargas-test");
  await session.switchToFrame(frame);
  await session.waitFor("return document.readyState === 'complete' && !!document.getElementById(arguments[0])", {
    args: [linkId],
  });
  // A script click: the Shell page's layout may leave an appended frame outside the viewport.
  await session.execute("document.getElementById(arguments[0]).click()", linkId);
  await session.switchToParent();
}

// A page of the asset origin offers a file it made itself through a blob: link.
const downloadBlob = (session, name, text) =>
  session.execute(
    `const a = document.createElement("a");
     a.href = URL.createObjectURL(new Blob([arguments[1]], { type: "application/octet-stream" }));
     a.download = arguments[0];
     document.body.append(a); a.click(); a.remove();`,
    name,
    text,
  );

test("a download in a frame is moved to the path typed into the save dialog", async () => {
  const site = await downloadSite();
  const { app, dirs, cleanup } = await startApp();
  try {
    await clickInFrame(app.session, site, "modelo");
    const downloaded = path.join(dirs.downloads, "Edificio A.ifc");
    await until("the file in the download folder", () => existsSync(downloaded) && dialogsAsked(app).length === 1);
    assert.deepEqual(dialogsAsked(app), ["Edificio A.ifc"]);
    assert.equal(readFileSync(downloaded, "utf8"), MODEL);

    const target = path.join(dirs.chosen, "Edificio A.ifc");
    await answerDialog(app, typePath(target));
    await until("the moved file", () => existsSync(target) && !existsSync(downloaded));
    assert.equal(readFileSync(target, "utf8"), MODEL);
    assert.deepEqual(readdirSync(dirs.downloads), []);
    assert.deepEqual(readdirSync(dirs.chosen), ["Edificio A.ifc"]);
  } finally {
    await cleanup();
    await site.close();
  }
});

test("a download never replaces a file in the download folder: it takes the next free name", async () => {
  const site = await downloadSite();
  const { app, dirs, cleanup } = await startApp();
  try {
    // Bytes that are no text, so that any rewrite of them shows.
    const existing = {
      "prueba.ifc": Buffer.from([0, 1, 2, 0xff, 0xfe, 10, 13]),
      "prueba (1).ifc": Buffer.from("ya estaba\n"),
    };
    for (const [name, bytes] of Object.entries(existing)) writeFileSync(path.join(dirs.downloads, name), bytes);

    await clickInFrame(app.session, site, "prueba");
    const arrived = path.join(dirs.downloads, "prueba (2).ifc");
    await until("the download under a free name", () => existsSync(arrived) && dialogsAsked(app).length === 1);
    // The dialog offers the name the site gave, not the numbered one.
    assert.deepEqual(dialogsAsked(app), ["prueba.ifc"]);
    await answerDialog(app, cancel);
    assert.equal(readFileSync(arrived, "utf8"), MODEL);
    for (const [name, bytes] of Object.entries(existing))
      assert.deepEqual(readFileSync(path.join(dirs.downloads, name)), bytes, name);
    assert.deepEqual(readdirSync(dirs.downloads).sort(), ["prueba (1).ifc", "prueba (2).ifc", "prueba.ifc"]);
  } finally {
    await cleanup();
    await site.close();
  }
});

test("choosing an existing file in the save dialog asks first: declining keeps both files, accepting replaces", async () => {
  const { app, dirs, cleanup } = await startApp();
  try {
    const old = path.join(dirs.chosen, "plano.ifc");
    const oldText = "una version anterior, mas larga que la nueva";
    writeFileSync(old, oldText);

    await downloadBlob(app.session, "plano.ifc", MODEL);
    const first = path.join(dirs.downloads, "plano.ifc");
    await until("the blob download", () => existsSync(first) && dialogsAsked(app).length === 1);
    assert.deepEqual(dialogsAsked(app), ["plano.ifc"]);
    // Declining the question goes back to the save dialog; cancelling that moves nothing.
    const chooser = await chooseExisting(app, old, cancel);
    assert.ok(dialogWindows(app).includes(chooser), "the save dialog stays open after the question is declined");
    assert.equal(readFileSync(old, "utf8"), oldText);
    await focus(chooser);
    cancel();
    await until("the save dialog to close", () => dialogWindows(app).length === 0);

    // Moves run one after another on the application's one free background worker (the other
    // relays the engine's output): once the accepted move below is done, a move the cancelled
    // dialog had started would have ended before it, taking the first file away.
    await downloadBlob(app.session, "plano.ifc", MODEL);
    const second = path.join(dirs.downloads, "plano (1).ifc");
    await until("the second download", () => dialogsAsked(app).length === 2);
    assert.equal(dialogsAsked(app)[1], "plano.ifc");
    assert.deepEqual(
      readdirSync(dirs.downloads).sort(),
      ["plano (1).ifc", "plano.ifc"],
      "the first download stays where it was",
    );
    await chooseExisting(app, old, confirm);
    await until("the replaced file", () => !existsSync(second));
    assert.equal(readFileSync(old, "utf8"), MODEL);
    assert.deepEqual(readdirSync(dirs.chosen), ["plano.ifc"]);
    assert.deepEqual(readdirSync(dirs.downloads), ["plano.ifc"]);
    assert.equal(readFileSync(first, "utf8"), MODEL);
  } finally {
    await cleanup();
  }
});

test("a failed download opens no save dialog", async () => {
  const site = await downloadSite();
  const { app, dirs, cleanup } = await startApp();
  try {
    await clickInFrame(app.session, site, "roto");
    // The application logs a download's end after its handler has run, so a dialog it had opened
    // for the broken one would already be listed.
    await until("the broken download to end", () => app.log().includes(`download failed: ${site.origin}/roto`));
    // A download after it shows the handler was listening all along.
    await downloadBlob(app.session, "despues.txt", "ok");
    await until("the later download's dialog", () => dialogsAsked(app).length >= 1);
    // On a busy machine the dialog can take a while to appear on screen.
    await until("the later download's dialog window", () => dialogWindows(app).length >= 1);
    assert.deepEqual(dialogsAsked(app), ["despues.txt"]);
    assert.ok(existsSync(path.join(dirs.downloads, "despues.txt")));
    assert.equal(dialogWindows(app).length, 1);
  } finally {
    await cleanup();
    await site.close();
  }
});
