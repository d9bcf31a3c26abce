// The Linux installer run for real into temporary folders: where it may write, what it replaces
// and what it leaves; and the release script's manifest.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import {
  appendFileSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import { escaped as literal, nextVersion, productVersion } from "../e2e/lib/version.mjs";
import { tempFolder } from "../support/temp.mjs";

const installer = process.env.TARVELA_E2E_INSTALLER;
const nextInstaller = process.env.TARVELA_E2E_NEXT_INSTALLER;
const [current, next] = [productVersion(), nextVersion()];

// A scratch home for one test: the installer writes its menu entry and log under it.
function scratch() {
  const root = tempFolder("installer");
  const env = {
    ...process.env,
    HOME: root,
    XDG_DATA_HOME: path.join(root, "data"),
    XDG_STATE_HOME: path.join(root, "state"),
  };
  return { root, env };
}

// What every package installs, in the order of its file list.
const SHIPPED = ["ifc-check", "ifc-diff", "ifc-sidecar", "tarvela-desktop"];

const run = (file, args, env) => spawnSync(file, ["--nox11", "--", "--quiet", ...args], { env, encoding: "utf8" });
const installed = (dir) => readFileSync(path.join(dir, ".installation"), "utf8");

// Everything under a folder, with contents, to show that a refused run changed nothing.
function snapshot(dir) {
  if (!existsSync(dir)) return null;
  return readdirSync(dir, { recursive: true })
    .sort()
    .map((name) => {
      const file = path.join(dir, name);
      return statSync(file).isFile() ? [name, readFileSync(file, "utf8")] : [name];
    });
}

test("installs into the folder it is given, with a menu entry that names it exactly", () => {
  const { root, env } = scratch();
  // Characters a desktop entry must escape.
  const dir = path.join(root, 'Mis "apps" $HOME \\ `x`');
  const result = run(installer, ["--install-dir", dir], env);
  assert.equal(result.status, 0, result.stderr);
  assert.equal(result.stdout.includes("installing"), false, "quiet mode prints nothing of its own");

  assert.equal(installed(dir), `id=com.tarvela.desktop\nversion=${current}\n`);
  // Exactly the application, its engine and the command-line tools, with the two records.
  assert.deepEqual(readdirSync(dir).sort(), [
    ".installation",
    ".installed-files",
    "ifc-check",
    "ifc-diff",
    "ifc-sidecar",
    "tarvela-desktop",
    "uninstall.sh",
  ]);
  for (const file of SHIPPED) assert.equal(statSync(path.join(dir, file)).mode & 0o777, 0o755, file);
  assert.deepEqual(readFileSync(path.join(dir, ".installed-files"), "utf8").trim().split("\n"), SHIPPED);
  // The packaged checker is stripped; it still runs and answers a usage error as documented.
  const usage = spawnSync(path.join(dir, "ifc-check"), [], { encoding: "utf8" });
  assert.equal(usage.status, 64, usage.stderr);
  assert.match(
    usage.stderr,
    /^ifc-check: a model and at least one IDS document are needed\nusage: ifc-check MODEL\.ifc/,
  );
  assert.equal(statSync(dir).mode & 0o777, 0o755);
  const entry = readFileSync(path.join(root, "data/applications/com.tarvela.desktop.desktop"), "utf8");
  const escaped = dir.replace(/\\/g, "\\\\\\\\").replace(/["`$]/g, "\\\\$&");
  assert.ok(entry.includes(`\nExec="${escaped}/tarvela-desktop" %F\n`), entry);
  assert.match(entry, /^Icon=com\.tarvela\.desktop$/m);
  for (const size of ["32x32", "128x128", "256x256"])
    assert.ok(existsSync(path.join(root, `data/icons/hicolor/${size}/apps/com.tarvela.desktop.png`)), size);
  assert.match(
    readFileSync(path.join(root, "state/com.tarvela.desktop/install.log"), "utf8"),
    new RegExp(`Tarvela Desktop ${literal(current)} installed`),
  );

  // Without a folder: the user's own programs folder.
  const byDefault = run(installer, [], env);
  assert.equal(byDefault.status, 0, byDefault.stderr);
  assert.match(installed(path.join(root, ".local/opt/tarvela-desktop")), new RegExp(`version=${literal(current)}\n`));
});

// The desktop's own view of a folder of types: update-mime-database's glob table, when the tool
// is there (it is where the file manager looks up what opens a file).
const hasMimeDatabase = spawnSync("sh", ["-c", "command -v update-mime-database"]).status === 0;
const ifcGlobs = (data) => {
  const globs = path.join(data, "mime", "globs2");
  return existsSync(globs)
    ? readFileSync(globs, "utf8")
        .split("\n")
        .filter((l) => l.endsWith(":*.ifc") || l.endsWith(":*.ifczip"))
    : [];
};

test("registers the IFC types with the desktop, and the uninstall removes all it added", async (t) => {
  const ways = [
    ["the installation's uninstall.sh", (dir) => [path.join(dir, "uninstall.sh"), ["--quiet"]]],
    [
      "the installer's --uninstall",
      (dir) => [installer, ["--nox11", "--", "--quiet", "--uninstall", "--install-dir", dir]],
    ],
  ];
  for (const [way, command] of ways) {
    await t.test(way, () => {
      const { root, env } = scratch();
      const data = env.XDG_DATA_HOME;
      const dir = path.join(root, "opt", "it's here");
      assert.equal(run(installer, ["--install-dir", dir], env).status, 0);
      // Things of the user's that the uninstall must leave: another application's menu entry and
      // type, and a file of their own in the installation folder.
      writeFileSync(path.join(data, "applications", "otra.desktop"), "[Desktop Entry]\nName=Otra\n");
      writeFileSync(
        path.join(data, "mime", "packages", "otra.xml"),
        '<?xml version="1.0"?>\n<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">' +
          '<mime-type type="application/x-otra"><glob pattern="*.otra"/></mime-type></mime-info>\n',
      );
      writeFileSync(path.join(dir, "notas.txt"), "mine");

      const entry = readFileSync(path.join(data, "applications/com.tarvela.desktop.desktop"), "utf8");
      assert.deepEqual(
        entry
          .match(/^MimeType=(.*)$/m)?.[1]
          .split(";")
          .filter(Boolean),
        ["application/x-ifc", "application/x-ifczip"],
      );
      assert.match(entry, /^Exec=".*" %F$/m, "the file manager hands over the chosen files as paths");
      const types = readFileSync(path.join(data, "mime/packages/com.tarvela.desktop.xml"), "utf8");
      assert.match(types, /<mime-type type="application\/x-ifc">[^]*<glob pattern="\*\.ifc"\/>/);
      assert.match(types, /<mime-type type="application\/x-ifczip">[^]*<glob pattern="\*\.ifczip"\/>/);
      if (hasMimeDatabase)
        assert.deepEqual(ifcGlobs(data).sort(), ["50:application/x-ifc:*.ifc", "50:application/x-ifczip:*.ifczip"]);
      else t.diagnostic("no update-mime-database here: the type's database is not checked");

      const [file, args] = command(dir);
      const removed = spawnSync(file, args, { env, encoding: "utf8" });
      assert.equal(removed.status, 0, removed.stderr);
      assert.equal(existsSync(path.join(data, "applications/com.tarvela.desktop.desktop")), false);
      assert.equal(existsSync(path.join(data, "mime/packages/com.tarvela.desktop.xml")), false);
      for (const size of ["32x32", "128x128", "256x256"])
        assert.equal(existsSync(path.join(data, `icons/hicolor/${size}/apps/com.tarvela.desktop.png`)), false, size);
      assert.deepEqual(readdirSync(dir), ["notas.txt"], "only the user's file is left");
      assert.ok(existsSync(path.join(data, "applications", "otra.desktop")));
      assert.ok(existsSync(path.join(data, "mime", "packages", "otra.xml")));
      assert.match(
        readFileSync(path.join(root, "state/com.tarvela.desktop/install.log"), "utf8"),
        /Tarvela Desktop uninstalled/,
      );

      // With the user's file gone too, nothing is left, and there is nothing more to remove.
      rmSync(path.join(dir, "notas.txt"));
      rmSync(path.join(data, "mime", "packages", "otra.xml"));
      assert.equal(run(installer, ["--install-dir", dir], env).status, 0);
      assert.equal(spawnSync(path.join(dir, "uninstall.sh"), [], { env }).status, 0);
      assert.equal(existsSync(dir), false);
      if (hasMimeDatabase) assert.deepEqual(ifcGlobs(data), [], "the desktop no longer knows the type");
      const again = run(installer, ["--uninstall", "--install-dir", dir], env);
      assert.equal(again.status, 3);
      assert.match(again.stderr, /holds no installation/);
    });
  }
});

test("a newer package replaces the earlier files and removes those it no longer ships", () => {
  const { root, env } = scratch();
  const dir = path.join(root, "app");
  assert.equal(run(installer, ["--install-dir", dir], env).status, 0);
  // A file an earlier version installed, and one the user put there.
  writeFileSync(path.join(dir, "old-helper"), "old");
  appendFileSync(path.join(dir, ".installed-files"), "old-helper\n");
  writeFileSync(path.join(dir, "notas.txt"), "mine");

  const result = run(nextInstaller, ["--update", "--install-dir", dir], env);
  assert.equal(result.status, 0, result.stderr);
  assert.equal(installed(dir), `id=com.tarvela.desktop\nversion=${next}\n`);
  assert.equal(existsSync(path.join(dir, "old-helper")), false);
  assert.equal(readFileSync(path.join(dir, "notas.txt"), "utf8"), "mine");
  assert.deepEqual(readFileSync(path.join(dir, ".installed-files"), "utf8").trim().split("\n"), SHIPPED);
  assert.deepEqual(
    readdirSync(dir).filter((n) => n.endsWith(".new")),
    [],
  );
});

// The updater starts the installer from a folder of its own and ends at once; the installer takes
// that folder away when it is done, and no other folder it is started from.
test("an update removes the updater's folder it was started from, and only that one", () => {
  const { root, env } = scratch();
  const dir = path.join(root, "app");
  assert.equal(run(installer, ["--install-dir", dir], env).status, 0);
  const cases = [
    { folder: `Tarvela Desktop-${next}-updater-aB3dE9`, args: ["--update"], removed: true },
    { folder: `Tarvela Desktop-${next}-updater-aB3dE9`, args: [], removed: false },
    { folder: "descargas", args: ["--update"], removed: false },
  ];
  for (const { folder, args, removed } of cases) {
    const from = path.join(root, "tmp", folder);
    mkdirSync(from, { recursive: true });
    const copy = path.join(from, path.basename(nextInstaller));
    copyFileSync(nextInstaller, copy);
    const result = run(copy, [...args, "--install-dir", dir], env);
    assert.equal(result.status, 0, result.stderr);
    assert.equal(existsSync(from), !removed, `${folder} ${args.join(" ")}`);
    rmSync(from, { recursive: true, force: true });
  }
  assert.equal(installed(dir), `id=com.tarvela.desktop\nversion=${next}\n`);
});

test("refuses folders that are not its own and leaves them as they were", () => {
  const cases = [
    { name: "update with nothing installed", args: ["--update"], status: 3, setUp: () => {} },
    {
      name: "a folder with other files",
      args: [],
      status: 3,
      setUp: (dir) => writeFileSync(path.join(dir, "tesis.pdf"), "x"),
    },
    {
      name: "another application's folder",
      args: [],
      status: 3,
      setUp: (dir) => writeFileSync(path.join(dir, ".installation"), "id=org.otra.app\nversion=1.0.0\n"),
    },
    { name: "an unknown option", args: ["--bogus"], status: 2, setUp: () => {} },
    { name: "a folder option without a folder", args: ["--update", "--install-dir"], status: 2, setUp: () => {} },
  ];
  for (const c of cases) {
    const { root, env } = scratch();
    const dir = path.join(root, "app");
    mkdirSync(dir);
    c.setUp(dir);
    const before = snapshot(dir);
    const args = c.args.at(-1) === "--install-dir" ? c.args : [...c.args, "--install-dir", dir];
    const result = run(installer, args, env);
    assert.equal(result.status, c.status, `${c.name}: ${result.stderr}`);
    assert.notEqual(result.stderr, "", c.name);
    assert.deepEqual(snapshot(dir), before, c.name);
    assert.equal(existsSync(path.join(root, "data/applications")), false, c.name);
  }
});

// Living processes below `root`, read from /proc.
function descendants(root) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(ppid, [...(children.get(ppid) ?? []), Number(entry)]);
    } catch {}
  }
  const found = [];
  for (let queue = [root]; queue.length;)
    for (const child of children.get(queue.shift()) ?? []) found.push(child) && queue.push(child);
  return found;
}
const commandLine = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").filter(Boolean).join(" ");
  } catch {
    return "";
  }
};

test("an update waits for the running copy to end before replacing it", async () => {
  const { root, env } = scratch();
  const dir = path.join(root, "app");
  assert.equal(run(installer, ["--install-dir", dir], env).status, 0);
  // A stand-in for the running application: a program that runs as the installed executable.
  copyFileSync("/bin/sleep", path.join(dir, "tarvela-desktop"));
  const running = spawn(path.join(dir, "tarvela-desktop"), ["60"]);
  const log = path.join(root, "state/com.tarvela.desktop/install.log");
  const logged = () => readFileSync(log, "utf8");
  const before = logged();

  const update = spawn(nextInstaller, ["--nox11", "--", "--quiet", "--update", "--install-dir", dir], { env });
  const finished = new Promise((resolve) => update.once("exit", resolve));
  try {
    while (!logged().slice(before.length).includes(`${next}: installing into`))
      await new Promise((r) => setTimeout(r, 50));
    // It has started and now holds back while the old copy runs: its waiting loop shows as short
    // `sleep 0.1` processes under it, and a second one means it has looked again and still waits.
    const pauses = new Set();
    while (pauses.size < 2) {
      for (const pid of descendants(update.pid)) if (commandLine(pid) === "sleep 0.1") pauses.add(pid);
      if (update.exitCode !== null) break;
      await new Promise((r) => setTimeout(r, 20));
    }
    assert.equal(update.exitCode, null);
    assert.match(installed(dir), new RegExp(`version=${literal(current)}\n`));

    running.kill();
    assert.equal(await finished, 0);
  } finally {
    running.kill();
  }
  assert.match(installed(dir), new RegExp(`version=${literal(next)}\n`));
  assert.notDeepEqual(readFileSync(path.join(dir, "tarvela-desktop")), readFileSync("/bin/sleep"));
});

test("the release script signs the installer and announces it for the Linux installer kind", () => {
  const { root } = scratch();
  const published = path.join(root, `tarvela-desktop-${next}.run`);
  copyFileSync(nextInstaller, published);
  const manifest = JSON.parse(
    execFileSync(
      process.env.TARVELA_RELEASE_SCRIPT,
      [
        "--installer",
        published,
        "--version",
        next,
        "--url",
        `https://descargas.example/r/tarvela-desktop-${next}.run`,
        "--secret-key",
        process.env.TARVELA_E2E_UPDATE_KEY,
        "--notes",
        'Arreglos "varios"',
      ],
      { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] },
    ),
  );

  assert.equal(manifest.version, next);
  assert.equal(manifest.notes, 'Arreglos "varios"');
  assert.match(manifest.pub_date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
  assert.deepEqual(Object.keys(manifest.platforms), ["linux-x86_64-makeself"]);
  const entry = manifest.platforms["linux-x86_64-makeself"];
  assert.equal(entry.url, `https://descargas.example/r/tarvela-desktop-${next}.run`);
  const signatureFile = Buffer.from(entry.signature, "base64").toString();
  assert.equal(signatureFile, readFileSync(`${published}.minisig`, "utf8"));
  // The signed (trusted) comment names the file and the version, for the updater to compare.
  const trusted = signatureFile.split("\n")[2];
  assert.match(
    trusted,
    new RegExp(
      `^trusted comment: timestamp:\\d+\tfile:tarvela-desktop-${literal(next)}\\.run\tversion:${literal(next)}$`,
    ),
  );
  const publicKey = process.env.TARVELA_E2E_UPDATE_KEY.replace(/\.key$/, ".pub");
  execFileSync("minisign", ["-V", "-p", publicKey, "-m", published], { stdio: "pipe" });

  // Refused before anything is signed: a plain address, and an address that does not end in the
  // installer's name (the updater would refuse that download).
  for (const url of [
    `http://descargas.example/tarvela-desktop-${next}.run`,
    "https://descargas.example/t.run",
    `https://descargas.example/tarvela-desktop-${next}.run/`,
  ]) {
    const refused = spawnSync(
      process.env.TARVELA_RELEASE_SCRIPT,
      ["--installer", published, "--version", next, "--url", url, "--secret-key", process.env.TARVELA_E2E_UPDATE_KEY],
      { encoding: "utf8" },
    );
    assert.equal(refused.status, 2, url);
    assert.match(refused.stderr, /^release-manifest: /, url);
  }
});
