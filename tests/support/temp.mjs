// Temporary folders for tests: each one private to the test process, and removed when the process
// ends, whether its tests passed or not. TARVELA_E2E_KEEP keeps them for a look afterwards.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const made = new Set();
const keep = () => Boolean(process.env.TARVELA_E2E_KEEP);

// Another process (a web view's helper, say) may still be writing into a folder when it goes.
function remove(dir) {
  rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

process.on("exit", () => {
  if (keep()) return;
  for (const dir of made) {
    try {
      remove(dir);
    } catch {
      // Nothing is left to report to once the process ends.
    }
  }
});

// A new empty folder whose name starts with `tarvela-<label>-`.
export function tempFolder(label) {
  const dir = mkdtempSync(path.join(tmpdir(), `tarvela-${label}-`));
  made.add(dir);
  return dir;
}

// Removes a folder made by tempFolder before the process ends.
export function removeTempFolder(dir) {
  if (keep()) return;
  made.delete(dir);
  remove(dir);
}
