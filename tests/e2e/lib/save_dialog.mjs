// The application's downloads as a user meets them: a download folder of the test's own, and the
// real GTK save dialog that each finished download opens, driven with xdotool.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { RunningApp } from "./app.mjs";
import { until } from "../../support/until.mjs";
import { tempFolder, removeTempFolder } from "../../support/temp.mjs";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const xdo = (...args) =>
  execFileSync("xdotool", args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();

// Folders for one test: the download folder and a folder the user picks in the dialog. GLib reads
// the download folder from user-dirs.dirs under XDG_CONFIG_HOME; GTK_USE_PORTAL=0 keeps the dialog
// in the application's own process even when a portal runs on the session bus, so that xdotool
// can reach it.
export function downloadFolders() {
  const root = tempFolder("downloads");
  const dirs = {
    root,
    config: path.join(root, "config"),
    downloads: path.join(root, "Descargas"),
    chosen: path.join(root, "Proyectos"),
  };
  for (const dir of [dirs.config, dirs.downloads, dirs.chosen]) mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dirs.config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${dirs.downloads}"\n`);
  return {
    dirs,
    env: { XDG_CONFIG_HOME: dirs.config, GTK_USE_PORTAL: "0" },
    remove: () => removeTempFolder(root),
  };
}

export async function startAppWithDownloads() {
  const { dirs, env, remove } = downloadFolders();
  const app = await RunningApp.start({ env });
  await app.session.waitFor("return document.readyState === 'complete'");
  return {
    app,
    dirs,
    cleanup: async () => {
      await app.stop();
      remove();
    },
  };
}

// The names the save dialogs were preset with, in order, from the application's log.
export const dialogsAsked = (app) =>
  app
    .log()
    .split("\n")
    .filter((l) => l.includes("save dialog: "))
    .map((l) => l.slice(l.indexOf("save dialog: ") + 13));

// Visible top-level windows of the application other than the main window: the save dialogs.
// The search also returns windows without an owning process (the root, GTK's hidden helpers);
// only windows that name the application's process count.
export function dialogWindows(app) {
  let ids;
  try {
    ids = xdo("search", "--onlyvisible", "--pid", String(app.pid), "").split("\n").filter(Boolean);
  } catch {
    return [];
  }
  return ids.filter((id) => {
    try {
      return xdo("getwindowpid", id) === String(app.pid) && xdo("getwindowname", id) !== "Tarvela Desktop";
    } catch {
      return false;
    }
  });
}

// Without a window manager nothing gives the dialog the keyboard; take it explicitly, and wait
// until the server says the window has it: keys sent from then on reach the dialog after its
// focus event.
export async function focus(id) {
  await until(`the keyboard for window ${id}`, () => {
    try {
      xdo("windowfocus", "--sync", id);
    } catch {
      return false;
    }
    return xdo("getwindowfocus") === id;
  });
}

// On a busy machine the dialog may take the keys before its name field is ready and drop them;
// the keys are idempotent (select all, type, confirm), so they are given again while it stays open.
export async function answerDialog(app, keys) {
  const id = await until("a save dialog", () => dialogWindows(app)[0]);
  for (let attempt = 1; ; attempt++) {
    await focus(id);
    keys();
    try {
      await until("the dialog to close", () => !dialogWindows(app).includes(id), { timeout: 10000 });
      return;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}

// Types an existing file's path into the save dialog and waits for the question the dialog asks
// before replacing it; `answer` then takes that question, and the save dialog is left open or
// closed as it decides. Returns the save dialog's window.
export async function chooseExisting(app, file, answer) {
  const chooser = await until("a save dialog", () => dialogWindows(app)[0]);
  await focus(chooser);
  typePath(file)();
  const question = await until("the question before replacing", () => dialogWindows(app).find((id) => id !== chooser));
  await focus(question);
  answer();
  await until("the question to close", () => !dialogWindows(app).includes(question));
  return chooser;
}

export const typePath = (file) => () => {
  xdo("key", "ctrl+a");
  xdo("type", "--delay", "15", file);
  xdo("key", "Return");
};
export const cancel = () => xdo("key", "Escape");
export const confirm = () => xdo("key", "Return");
