// Shell page: starts the mandatory update check, then wires the taskbar that switches the content
// area between the built-in viewer and the remote tools (or their local-engine variants).

checkForMandatoryUpdate();

// ---- Mandatory update ------------------------------------------------------------------------
// A newer version is mandatory: cover the window, stop the engine (the installer replaces its
// executable), download, install and relaunch. Without the bridge, offline, or when the check
// fails, the page carries on as if there were no update.
// The engine's address comes from the configuration document, filled into the page by the build.
const ENGINE_HEALTH_URL = new URL("health", document.body.dataset.engineUrl).href;
const UPDATE_FAILED_TEXT = "No se pudo completar la actualización. Reintentá abriendo la app de nuevo.";

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The check's outcome stays on the document ("unavailable", "failed", "none" or "update"), so that
// whoever watches the page can tell the answer has come back and been acted on.
function noteUpdateCheck(outcome) {
  document.documentElement.dataset.updateCheck = outcome;
}

// The overlay alone only stops the mouse: the keyboard would still reach the taskbar and the
// frames under it. Everything under it turns inert, and the focus moves into it, out of any frame.
function coverWithUpdateOverlay() {
  const overlay = document.getElementById("update-overlay");
  document.querySelector(".app-shell").inert = true;
  overlay.classList.remove("is-hidden");
  overlay.querySelector(".update-overlay-box").focus();
}

async function checkForMandatoryUpdate() {
  const bridge = window.__TARVELA__;
  if (!bridge || !bridge.updater || !bridge.process) return noteUpdateCheck("unavailable");

  let update;
  try {
    update = await bridge.updater.check();
  } catch {
    return noteUpdateCheck("failed"); // offline or a failed check: carry on as if there were none
  }
  if (!update) return noteUpdateCheck("none");

  const bar = document.getElementById("update-progress-bar");
  const label = document.getElementById("update-progress-label");
  coverWithUpdateOverlay();
  noteUpdateCheck("update");

  let expectedTotal = 0;
  let received = 0;

  try {
    await bridge.core.invoke("kill_sidecar");
  } catch {
    // Stopping the engine is best effort; the health probe below decides.
  }
  // The installer replaces the engine's executable: wait until it has really gone quiet. Only a
  // refused connection means it has; a probe that merely runs out of time (a busy machine, an
  // engine still finishing a request) means it is still there.
  const waitStarted = Date.now();
  while (Date.now() - waitStarted < 5000) {
    if ((await probe(ENGINE_HEALTH_URL, 1000)) === "failed") break;
    await pause(200);
  }

  const onEvent = (event) => {
    switch (event && event.event) {
      case "Started": {
        const length = event.data && event.data.contentLength;
        expectedTotal = typeof length === "number" ? length : 0;
        label.textContent = "Descargando actualización…";
        break;
      }
      case "Progress": {
        received += (event.data && event.data.chunkLength) || 0;
        if (expectedTotal > 0) {
          const pct = Math.min(100, Math.floor((received / expectedTotal) * 100 + 0.5));
          bar.style.width = `${pct}%`;
          label.textContent = `Descargando actualización… ${pct}%`;
        }
        break;
      }
      case "Finished":
        bar.style.width = "100%";
        label.textContent = "Instalando…";
        break;
      default:
        break;
    }
  };

  try {
    await update.downloadAndInstall(onEvent);
    await bridge.process.relaunch();
  } catch {
    label.textContent = UPDATE_FAILED_TEXT;
  }
}

// ---- Tool switching ----------------------------------------------------------------------------

const PROBE_TIMEOUT_MS = 3500;
const FORCE_OFFLINE_KEY = "forceOffline";
const DEFAULT_LABEL = "Esta herramienta";

const taskbar = document.querySelector(".taskbar");
const items = Array.from(document.querySelectorAll(".taskbar-item"));
const viewerFrame = document.getElementById("viewer-frame");
const toolFrame = document.getElementById("tool-frame");
const checkingOverlay = document.getElementById("connection-checking");
const offlineNotice = document.getElementById("offline-notice");
const offlineNoticeText = document.getElementById("offline-notice-text");
const offlineRetry = document.getElementById("offline-retry");
const forceOfflineCheckbox = document.getElementById("force-offline-checkbox");

let activeItem = null;
// Activations are not serialised: each one takes a number, and only the latest may change the
// frame, the overlays or the notice once its probes come back.
let latestActivation = 0;

// How a probe of `url` ends: "answered", "timeout" (something holds the connection but has not
// answered within the limit) or "failed" (refused, or no such host). Any response, error statuses
// and opaque ones included, is an answer; the body is never read, so the target needs no
// cross-origin headers.
async function probe(url, timeoutMs) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    await fetch(url, { method: "GET", mode: "no-cors", cache: "no-store", signal: controller.signal });
    return "answered";
  } catch {
    return controller.signal.aborted ? "timeout" : "failed";
  } finally {
    clearTimeout(timer);
  }
}

async function isReachable(url, timeoutMs = PROBE_TIMEOUT_MS) {
  return (await probe(url, timeoutMs)) === "answered";
}

function isForceOfflineEnabled() {
  try {
    return localStorage.getItem(FORCE_OFFLINE_KEY) === "1";
  } catch {
    return false;
  }
}

function showChecking(visible) {
  checkingOverlay.classList.toggle("is-hidden", !visible);
}

function showOfflineNotice(visible, message) {
  if (message) offlineNoticeText.textContent = message;
  offlineNotice.classList.toggle("is-hidden", !visible);
}

// Always navigates anew, through about:blank, so that a click reconnects even when the address is
// unchanged. The second step waits for a timer rather than an animation frame: a frame just
// brought to the front may not get animation frames before it has painted.
function setToolFrame(url) {
  showOfflineNotice(false);
  pendingToolUrl = null;
  toolFrame.src = "about:blank";
  setTimeout(() => {
    pendingToolUrl = url;
    toolFrame.src = url;
  }, 0);
}

// Some web views finish the blank step after the address was set, and the address is then never
// loaded: when the frame reports a load and still shows the blank page, set the address once more.
// A tool's page is of another origin, so reading its location throws: the address has loaded.
let pendingToolUrl = null;
toolFrame.addEventListener("load", () => {
  if (!pendingToolUrl) return;
  let blank;
  try {
    blank = toolFrame.contentWindow.location.href === "about:blank";
  } catch {
    blank = false;
  }
  const url = pendingToolUrl;
  pendingToolUrl = null;
  if (blank && toolFrame.getAttribute("src") === url) toolFrame.src = url;
});

function emptyToolFrameWithNotice(message) {
  pendingToolUrl = null;
  toolFrame.src = "about:blank";
  showOfflineNotice(true, message);
}

async function openTool(item) {
  const activation = ++latestActivation;
  const current = () => activation === latestActivation;

  const onlineUrl = item.dataset.urlOnline;
  const offlineUrl = item.dataset.urlOffline;
  const labelElement = item.querySelector(".taskbar-item-label");
  const label = labelElement ? labelElement.textContent.trim() : DEFAULT_LABEL;

  // A notice from an earlier outcome gives way, so that the check in progress is what shows.
  showOfflineNotice(false);
  showChecking(true);

  const forcedLocal = Boolean(offlineUrl) && isForceOfflineEnabled();
  const online = forcedLocal ? false : await isReachable(onlineUrl);
  if (!current()) return;

  if (online) {
    showChecking(false);
    setToolFrame(onlineUrl);
    return;
  }

  if (offlineUrl) {
    const local = await isReachable(offlineUrl);
    if (!current()) return;
    showChecking(false);
    if (local) {
      setToolFrame(offlineUrl);
    } else {
      emptyToolFrameWithNotice(
        `${label} no pudo conectarse ni al servidor ni al motor local. Reintentá en unos segundos.`,
      );
    }
    return;
  }

  showChecking(false);
  emptyToolFrameWithNotice(`${label} necesita conexión a internet para funcionar.`);
}

function activate(item) {
  for (const other of items) other.classList.remove("is-active");
  item.classList.add("is-active");
  activeItem = item;

  if (item.dataset.tool === "viewer") {
    // Leaving for the viewer also voids any check still running for a tool.
    latestActivation++;
    showChecking(false);
    showOfflineNotice(false);
    toolFrame.classList.add("is-hidden");
    // The viewer frame is only uncovered, never navigated: a reload would lose the open model.
    viewerFrame.classList.remove("is-hidden");
    return;
  }

  viewerFrame.classList.add("is-hidden");
  toolFrame.classList.remove("is-hidden");
  openTool(item);
}

function reopenActiveTool() {
  if (activeItem && activeItem.dataset.tool !== "viewer") openTool(activeItem);
}

// ---- Quenda's findings and comparisons in the viewer -------------------------------------------------
// What the Shell page lets through from the local engine's Quenda to the viewer: one message
// shape, checked field by field. Anything else, extra fields included, is not a request at all.
// The result is a new message holding only what the viewer uses.
const REQUEST_TYPE = "quenda.findings";
const VIEWER_TYPE = "findings";
// An IFC GlobalId: 22 characters of its own base-64 alphabet.
const GLOBAL_ID = /^[0-9A-Za-z_$]{22}$/;
// More elements than any model the viewer can open holds, each list on its own.
const MAX_GLOBAL_IDS = 500000;
const MAX_TITLE = 500;
const MAX_NAME = 255;

const isRecord = (value, keys) =>
  value !== null &&
  typeof value === "object" &&
  Object.getPrototypeOf(value) === Object.prototype &&
  Object.keys(value).sort().join() === [...keys].sort().join();

const isText = (value, max) => typeof value === "string" && value.length > 0 && value.length <= max;

const isGlobalIdList = (value) =>
  Array.isArray(value) &&
  value.length <= MAX_GLOBAL_IDS &&
  value.every((id) => typeof id === "string" && GLOBAL_ID.test(id));

// A file name as the user's file chooser gave it: no folders, an IFC file (or one zipped).
const isFileName = (value) =>
  isText(value, MAX_NAME) && ![...value].some((c) => c < " " || c === "/" || c === "\\") && /\.ifc(zip)?$/i.test(value);

// The viewer's message for `data` when `data` is a well-formed request, else null.
function readFindingsRequest(data) {
  if (!isRecord(data, ["type", "version", "title", "file", "failing", "passing"])) return null;
  if (data.type !== REQUEST_TYPE || data.version !== 1 || !isText(data.title, MAX_TITLE)) return null;
  const file = data.file;
  if (!isRecord(file, ["name", "bytes"]) || !isFileName(file.name)) return null;
  if (!(file.bytes instanceof ArrayBuffer) || file.bytes.byteLength === 0) return null;
  if (!isGlobalIdList(data.failing) || !isGlobalIdList(data.passing)) return null;
  return {
    type: VIEWER_TYPE,
    version: 1,
    title: data.title,
    name: file.name,
    bytes: file.bytes,
    failing: data.failing.slice(),
    passing: data.passing.slice(),
  };
}

// What the local Quenda's comparison of two versions asks the viewer to show: both versions'
// files, the GlobalIds of each kind of change, and per changed element the lines that say what
// changed (old → new).
const COMPARISON_TYPE = "quenda.comparison";
const VIEWER_COMPARISON_TYPE = "comparison";
const MAX_CHANGE_TEXT = 4000;

const isFile = (file) =>
  isRecord(file, ["name", "bytes"]) &&
  isFileName(file.name) &&
  file.bytes instanceof ArrayBuffer &&
  file.bytes.byteLength > 0;

const isChangeList = (value) =>
  Array.isArray(value) &&
  value.length <= MAX_GLOBAL_IDS &&
  value.every(
    (entry) =>
      Array.isArray(entry) &&
      entry.length === 2 &&
      typeof entry[0] === "string" &&
      GLOBAL_ID.test(entry[0]) &&
      isText(entry[1], MAX_CHANGE_TEXT),
  );

// The viewer's message for `data` when `data` is a well-formed comparison request, else null.
function readComparisonRequest(data) {
  const keys = ["type", "version", "title", "old", "new", "added", "removed", "shape", "data", "changes"];
  if (!isRecord(data, keys)) return null;
  if (data.type !== COMPARISON_TYPE || data.version !== 1 || !isText(data.title, MAX_TITLE)) return null;
  if (!isFile(data.old) || !isFile(data.new) || data.old.bytes === data.new.bytes) return null;
  if (![data.added, data.removed, data.shape, data.data].every(isGlobalIdList)) return null;
  if (!isChangeList(data.changes)) return null;
  return {
    type: VIEWER_COMPARISON_TYPE,
    version: 1,
    title: data.title,
    oldName: data.old.name,
    oldBytes: data.old.bytes,
    newName: data.new.name,
    newBytes: data.new.bytes,
    added: data.added.slice(),
    removed: data.removed.slice(),
    shape: data.shape.slice(),
    data: data.data.slice(),
    changes: data.changes.map(([id, text]) => [id, text]),
  };
}

// The origin of an address, or null when there is none.
function originOf(url) {
  try {
    return url ? new URL(url).origin : null;
  } catch {
    return null;
  }
}

// The local Quenda asks to show a report's elements, or a comparison, in the viewer. Only the engine's own origin,
// from the frame that shows the tool, is heard; the viewer gets the checked fields alone, with the
// model's bytes moved on, not copied.
const engineOrigin = originOf(items.find((item) => item.dataset.tool === "quenda")?.dataset.urlOffline);
const viewerItem = items.find((item) => item.dataset.tool === "viewer");

window.addEventListener("message", (event) => {
  if (!engineOrigin || event.origin !== engineOrigin || event.source !== toolFrame.contentWindow) return;
  const findings = readFindingsRequest(event.data);
  const comparison = findings ? null : readComparisonRequest(event.data);
  if (!findings && !comparison) return;
  activate(viewerItem);
  if (findings) viewerFrame.contentWindow.postMessage(findings, location.origin, [findings.bytes]);
  else viewerFrame.contentWindow.postMessage(comparison, location.origin, [comparison.oldBytes, comparison.newBytes]);
});

// ---- Start-up --------------------------------------------------------------------------------

forceOfflineCheckbox.checked = isForceOfflineEnabled();

forceOfflineCheckbox.addEventListener("change", () => {
  try {
    localStorage.setItem(FORCE_OFFLINE_KEY, forceOfflineCheckbox.checked ? "1" : "0");
  } catch {
    // Storing the preference is optional; on failure the stored value stays as it was.
  }
  reopenActiveTool();
});

for (const item of items) {
  item.addEventListener("click", () => activate(item));
}

offlineRetry.addEventListener("click", reopenActiveTool);

// The taskbar is application chrome, not page content; frames and overlays keep the default menu.
taskbar.addEventListener("contextmenu", (event) => event.preventDefault());
