// What the tests take from the application's own configuration (host/tarvela.conf.json), so that
// a changed setting there does not leave the tests looking elsewhere.
import { readFileSync } from "node:fs";
import path from "node:path";
import { REPO_ROOT } from "./paths.mjs";

export const APP_CONFIG = JSON.parse(readFileSync(path.join(REPO_ROOT, "host", "tarvela.conf.json"), "utf8"));

// The local engine's port and address.
export const ENGINE_PORT = APP_CONFIG.engine.port;
export const ENGINE_URL = `http://127.0.0.1:${ENGINE_PORT}`;
