// Lint rules for every script of the product and its tests: the pages' own scripts run in the
// web view (classic scripts for the Shell page and the bridge members, modules for the viewer),
// tests and benchmarks run in Node.
import js from "@eslint/js";
import globals from "globals";

export default [
  {
    ignores: ["**/node_modules/**", "**/build*/**", "src/viewer/**", "tests/**/fixtures/**", "viewer/dist/**"],
  },
  js.configs.recommended,
  {
    files: ["src/**/*.js", "shell/**/*.js", "sidecar/**/*.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.browser } },
  },
  {
    // The engine's shared script (sidecar/server/page/engine.js) comes before each tool's own.
    files: ["sidecar/tools/**/*.js"],
    languageOptions: { globals: { saveBlob: "readonly", element: "readonly", statusLine: "readonly" } },
  },
  {
    // A facility's bridge.js is the page behaviour the build puts inside the facility's generated
    // bridge script, where these are in scope (shell/codegen/include/shell/codegen/command_table.hpp).
    files: ["shell/facilities/*/bridge.js"],
    languageOptions: {
      globals: { root: "readonly", invoke: "readonly", commands: "readonly", api: "readonly" },
    },
  },
  {
    files: ["viewer/src/**/*.js"],
    // __KIT_VERSIONS__ is filled in by the viewer's build.
    languageOptions: { sourceType: "module", globals: { ...globals.browser, __KIT_VERSIONS__: "readonly" } },
  },
  {
    files: ["viewer/src/*worker*.js"],
    languageOptions: { globals: { ...globals.worker } },
  },
  {
    files: ["**/*.mjs", "viewer/vite.config.js", "eslint.config.js"],
    languageOptions: { sourceType: "module", globals: { ...globals.node } },
  },
  {
    // Tests and benchmarks hand functions to the page under test, which run there.
    files: ["tests/**/*.mjs", "bench/**/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    rules: {
      "no-unused-vars": ["error", { argsIgnorePattern: "^_", caughtErrors: "none", ignoreRestSiblings: true }],
      eqeqeq: ["error", "smart"],
      "no-var": "error",
      "prefer-const": "error",
      "no-empty": ["error", { allowEmptyCatch: true }],
    },
  },
];
