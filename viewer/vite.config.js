import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { defineConfig } from "vite";

const require = createRequire(import.meta.url);

// web-ifc fetches its module from "./wasm/" beside the document. The page is not cross-origin
// isolated, so only the single-threaded build is shipped, and it must be the one of the web-ifc
// version that goes into the bundle.
function webIfcWasm() {
  return {
    name: "web-ifc-wasm",
    generateBundle() {
      this.emitFile({
        type: "asset",
        fileName: "wasm/web-ifc.wasm",
        source: readFileSync(require.resolve("web-ifc/web-ifc.wasm")),
      });
    },
  };
}

// The kits' versions name the conversion that produced a kept model (see importer-settings.js).
const kitVersion = (name) =>
  JSON.parse(readFileSync(new URL(`./node_modules/${name}/package.json`, import.meta.url), "utf8")).version;

export default defineConfig({
  // The document is served from a folder of the asset origin and must find its files relatively.
  base: "./",
  plugins: [webIfcWasm()],
  define: {
    __KIT_VERSIONS__: JSON.stringify({ fragments: kitVersion("@thatopen/fragments"), webIfc: kitVersion("web-ifc") }),
  },
  // The conversion worker imports the kits as modules and shares chunks with the page.
  worker: { format: "es" },
  build: {
    // The 3D kits make one large bundle by nature; the warning tells nothing here.
    chunkSizeWarningLimit: 8000,
    // Converting the worker's large module always takes a while; the timing report adds nothing.
    rolldownOptions: { checks: { bundlerTimings: false } },
  },
});
