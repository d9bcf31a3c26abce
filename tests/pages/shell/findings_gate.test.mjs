// The Shell page's gate for Quenda's findings: a request of the expected shape from the local
// engine's page in the tool frame switches to the viewer and reaches it as the viewer's own
// message; from any other origin, or in any other shape, it changes nothing. A well-formed
// request from the engine sent last marks the end of each case: messages arrive in order, so once
// it has reached the viewer, everything posted before it has been dealt with.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { ShellBrowser } from "./lib/shell-page.mjs";
import { StandIn } from "./lib/stand-ins.mjs";

const FAILING = ["3cUkl32yn9qRSPvBJVyWaG", "3cUkl32yn9qRSPvBJVyWax"];
const PASSING = ["0LV8Pt1E95ywXXX$PL2ZBo"];

// Runs in a frame: builds the request, lets `mutation` (source text working on `m`) spoil it,
// and posts it to the Shell page; a well-formed one moves its bytes. Gives the bytes' length
// left in the frame.
const POST = ({ mutation, title, FAILING, PASSING }) => {
  const bytes = new TextEncoder().encode("ISO-10303-21;\nEND-ISO-10303-21;\n").buffer;
  let m = {
    type: "quenda.findings",
    version: 1,
    title,
    file: { name: "casa.ifc", bytes },
    failing: FAILING.slice(),
    passing: PASSING.slice(),
  };
  if (mutation) m = new Function("m", `${mutation}; return m;`)(m);
  window.parent.postMessage(m, "*", mutation ? [] : [bytes]);
  return bytes.byteLength;
};

// Shapes the gate must refuse, each a change to a well-formed request.
const MALFORMED = [
  ["another type", `m.type = "quenda.other"`],
  ["another version", `m.version = 2`],
  ["an extra field", `m.extra = true`],
  ["a field missing", `delete m.passing`],
  ["an extra field in the file", `m.file.path = "/home/casa.ifc"`],
  ["a GlobalId too short", `m.failing = ["3cUkl32yn9qRSPvBJVyWa"]`],
  ["a GlobalId with a foreign character", `m.passing = ["3cUkl32yn9qRSPvBJVyW-G"]`],
  ["a number for a GlobalId", `m.failing = [42]`],
  ["a list that is not an array", `m.failing = { 0: "3cUkl32yn9qRSPvBJVyWaG", length: 1 }`],
  ["more GlobalIds than the bound", `m.failing = new Array(500001).fill("3cUkl32yn9qRSPvBJVyWaG")`],
  ["bytes as a typed array", `m.file.bytes = new Uint8Array(m.file.bytes)`],
  ["bytes as text", `m.file.bytes = "ISO-10303-21;"`],
  ["no bytes", `m.file.bytes = new ArrayBuffer(0)`],
  ["a file name with a folder", `m.file.name = "../casa.ifc"`],
  ["a file name that is not IFC", `m.file.name = "casa.ids"`],
  ["an empty title", `m.title = ""`],
  ["a title as a number", `m.title = 7`],
  ["a string", `m = "quenda.findings"`],
  ["null", `m = null`],
];

// The same for a comparison of two versions: both files' bytes move with a well-formed request.
const POST_COMPARISON = ({ mutation, title, FAILING, PASSING }) => {
  const bytes = () => new TextEncoder().encode("ISO-10303-21;\nEND-ISO-10303-21;\n").buffer;
  let m = {
    type: "quenda.comparison",
    version: 1,
    title,
    old: { name: "casa-v1.ifc", bytes: bytes() },
    new: { name: "casa-v2.ifc", bytes: bytes() },
    added: PASSING.slice(),
    removed: [],
    shape: [FAILING[0]],
    data: [FAILING[1]],
    changes: [[FAILING[1], "Name: Puerta → Puerta 2"]],
  };
  const moved = [m.old.bytes, m.new.bytes];
  if (mutation) m = new Function("m", `${mutation}; return m;`)(m);
  window.parent.postMessage(m, "*", mutation ? [] : moved);
  return moved[0].byteLength + moved[1].byteLength;
};

const MALFORMED_COMPARISONS = [
  ["a field missing", `delete m.changes`],
  ["an extra field in a version", `m.old.path = "/home/casa.ifc"`],
  ["a version that is not IFC", `m.new.name = "casa.ids"`],
  ["the same bytes for both versions", `m.new.bytes = m.old.bytes`],
  ["a change without its text", `m.changes = [["3cUkl32yn9qRSPvBJVyWaG"]]`],
  ["a change of a malformed GlobalId", `m.changes = [["3cUkl32yn9qRSPvBJVyW-G", "Name"]]`],
  ["a change text over the bound", `m.changes = [["3cUkl32yn9qRSPvBJVyWaG", "x".repeat(4001)]]`],
  ["a GlobalId list that is not an array", `m.removed = "3cUkl32yn9qRSPvBJVyWaG"`],
];

let browser;
let engine;
let remote;

before(async () => {
  browser = await ShellBrowser.launch();
  engine = await StandIn.start("engine");
  remote = await StandIn.start("remote");
});
after(async () => {
  await browser?.close();
  await engine?.close();
  await remote?.close();
});

// The Shell page with Quenda shown from `origin` ("engine" forced local, or the "remote" site).
async function openQuenda(origin) {
  const shell = await browser.open({ sites: { quenda: remote }, engine });
  // Counts every time the viewer frame is uncovered.
  await shell.page.evaluate(() => {
    window.__viewerShown = 0;
    const frame = document.getElementById("viewer-frame");
    new MutationObserver(() => {
      if (!frame.classList.contains("is-hidden")) window.__viewerShown++;
    }).observe(frame, { attributes: true, attributeFilter: ["class"] });
  });
  if (origin === "engine") await shell.toggleSwitch();
  await shell.click("quenda");
  const url = origin === "engine" ? `${engine.url}quenda/` : remote.url;
  assert.equal((await shell.settled(url)).front, "tool");
  return shell;
}

// The frame showing `standIn`'s page, once that page has loaded in it.
async function frameOf(shell, standIn, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const frame = shell.page.frames().find((f) => f.url().startsWith(standIn.url));
    if (frame) {
      await frame.waitForLoadState("load");
      return frame;
    }
    if (Date.now() > end) throw new Error(`no frame shows ${standIn.name}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
const received = (shell) =>
  shell.page.evaluate(() =>
    document.getElementById("viewer-frame").contentWindow.received.map(({ origin, data }) => ({
      origin,
      // The bytes come from another frame's realm: told by their tag, not by instanceof.
      data: {
        ...data,
        bytes: Object.prototype.toString.call(data.bytes) === "[object ArrayBuffer]" ? data.bytes.byteLength : null,
      },
    })),
  );
const untilReceived = (shell, count) =>
  shell.page.waitForFunction((n) => document.getElementById("viewer-frame").contentWindow.received.length >= n, count, {
    timeout: 30000,
  });

test("a well-formed request from the engine switches to the viewer and reaches it with only what it uses", async () => {
  const shell = await openQuenda("engine");
  const left = await (await frameOf(shell, engine)).evaluate(POST, { title: "Puertas exteriores", FAILING, PASSING });
  assert.equal(left, 0, "the frame's bytes moved with the message");
  await untilReceived(shell, 1);
  assert.deepEqual(await received(shell), [
    {
      origin: new URL(shell.server.url).origin,
      data: {
        type: "findings",
        version: 1,
        title: "Puertas exteriores",
        name: "casa.ifc",
        bytes: 32,
        failing: FAILING,
        passing: PASSING,
      },
    },
  ]);
  const state = await shell.state();
  assert.equal(state.front, "viewer");
  assert.deepEqual(state.active, ["viewer"]);
  assert.deepEqual(shell.pageErrors, []);
});

test("malformed requests from the engine change nothing", async () => {
  const shell = await openQuenda("engine");
  const frame = await frameOf(shell, engine);
  for (const [, mutation] of MALFORMED) await frame.evaluate(POST, { mutation, title: "x", FAILING, PASSING });
  await frame.evaluate(POST, { title: "marca", FAILING, PASSING });
  await untilReceived(shell, 1);
  const got = await received(shell);
  assert.deepEqual(
    got.map((m) => m.data.title),
    ["marca"],
    `forwarded besides the marker: ${JSON.stringify(got.slice(0, -1)).slice(0, 300)}`,
  );
  assert.equal(await shell.page.evaluate(() => window.__viewerShown), 1, "only the marker uncovered the viewer");
});

test("a well-formed request from another origin changes nothing", async () => {
  const shell = await openQuenda("remote");
  // From the remote site in the tool frame, and from the Shell page's own origin.
  await (await frameOf(shell, remote)).evaluate(POST, { title: "remoto", FAILING, PASSING });
  await shell.page.evaluate(POST, { title: "propio", FAILING, PASSING });
  assert.equal((await shell.state()).front, "tool");
  // The engine's page then sends the marker from the same frame.
  await shell.toggleSwitch();
  await shell.settled(`${engine.url}quenda/`);
  await (await frameOf(shell, engine)).evaluate(POST, { title: "marca", FAILING, PASSING });
  await untilReceived(shell, 1);
  assert.deepEqual(
    (await received(shell)).map((m) => m.data.title),
    ["marca"],
  );
  assert.equal(await shell.page.evaluate(() => window.__viewerShown), 1);
});

test("a comparison from the engine reaches the viewer with both files moved; malformed ones change nothing", async () => {
  const shell = await openQuenda("engine");
  const frame = await frameOf(shell, engine);
  for (const [, mutation] of MALFORMED_COMPARISONS)
    await frame.evaluate(POST_COMPARISON, { mutation, title: "x", FAILING, PASSING });
  const left = await frame.evaluate(POST_COMPARISON, { title: "v1 → v2", FAILING, PASSING });
  assert.equal(left, 0, "both files' bytes moved with the message");
  await untilReceived(shell, 1);
  const got = await shell.page.evaluate(() =>
    document.getElementById("viewer-frame").contentWindow.received.map(({ data }) => ({
      ...data,
      oldBytes: data.oldBytes?.byteLength,
      newBytes: data.newBytes?.byteLength,
    })),
  );
  assert.deepEqual(got, [
    {
      type: "comparison",
      version: 1,
      title: "v1 → v2",
      oldName: "casa-v1.ifc",
      oldBytes: 32,
      newName: "casa-v2.ifc",
      newBytes: 32,
      added: PASSING,
      removed: [],
      shape: [FAILING[0]],
      data: [FAILING[1]],
      changes: [[FAILING[1], "Name: Puerta → Puerta 2"]],
    },
  ]);
  assert.equal(
    await shell.page.evaluate(() => window.__viewerShown),
    1,
    "only the well-formed one uncovered the viewer",
  );
  assert.deepEqual(shell.pageErrors, []);
});
