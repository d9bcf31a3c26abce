// The product's version as the configuration document states it, and the one the update tests
// publish, which the build derives from it: tests read them here so a release bump breaks none.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const configFile = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../host/tarvela.conf.json");

export const productVersion = () => JSON.parse(readFileSync(configFile, "utf8")).version;

export function nextVersion() {
  const version = process.env.TARVELA_E2E_NEXT_VERSION;
  if (!version) throw new Error("TARVELA_E2E_NEXT_VERSION must name the test build's next version (ctest sets it)");
  return version;
}

// For regular expressions that must match the version literally.
export const escaped = (version) => version.replaceAll(".", "\\.");
