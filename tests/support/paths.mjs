// Where the tests find their data and leave what they produce. CTest names every folder in the
// environment; run by hand, a test falls back to the repository's own fixtures.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

// The sample models (tests/fixtures/samples).
export const SAMPLES = process.env.TARVELA_SAMPLES ?? path.join(REPO_ROOT, "tests", "fixtures", "samples");

// One sample model by file name.
export const sample = (name) => path.join(SAMPLES, name);

// The IDS test cases (tests/fixtures/ids/testcases).
export const IDS_TESTCASES =
  process.env.TARVELA_IDS_TESTCASES ?? path.join(REPO_ROOT, "tests", "fixtures", "ids", "testcases");

let fallbackOutput = null;

// The folder where tests leave screenshots and other output to be looked at afterwards: the
// build tree under CTest, else one temporary folder for the whole run.
export function outputDir() {
  if (process.env.TARVELA_TEST_OUT) return process.env.TARVELA_TEST_OUT;
  fallbackOutput ??= mkdtempSync(path.join(tmpdir(), "tarvela-test-output-"));
  return fallbackOutput;
}
