#pragma once
// What the build step makes of fixtures/context_app, its "viewer" folder mounted at /viewer as the
// application's build mounts the built viewer: the generator's own tests and the tests of the
// context generated at build time check against the same lists.
#include <filesystem>
#include <string_view>
#include <utility>

namespace shell::testing {

inline const std::filesystem::path kContextApp = std::filesystem::path(TEST_FIXTURES_DIR) / "context_app";

// Every asset in walk order, with the file it is made from.
inline const std::pair<std::string_view, std::filesystem::path> kContextAppAssets[] = {
    {"/about.html", kContextApp / "frontend/about.html"},
    {"/assets/logo.png", kContextApp / "frontend/assets/logo.png"},
    {"/docs/index.html", kContextApp / "frontend/docs/index.html"},
    {"/index.html", kContextApp / "frontend/index.html"},
    {"/main.js", kContextApp / "frontend/main.js"},
    {"/viewer/index.html", kContextApp / "viewer/index.html"},
    {"/viewer/viewer.mjs", kContextApp / "viewer/viewer.mjs"},
    {"/viewer/wasm/engine.wasm", kContextApp / "viewer/wasm/engine.wasm"},
};

// The scripts' hashes in walk order. main.js is stored with CRLF line endings and hashes as its LF
// form; the digests were computed outside this code (sed 's/\r$//' | openssl dgst -sha256 -binary |
// base64).
inline constexpr std::string_view kContextAppScriptHashes[] = {
    "'sha256-WEJ4FhkJLMJIoZOwFjhBzeuqyNXYeZHrOs51QI2oDAg='",
    "'sha256-4aNr/pAAB/awnyLgtHI+iL5O9duqZOSeQIHd/32mfQs='",
};

}  // namespace shell::testing
