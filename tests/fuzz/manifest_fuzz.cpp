// The update manifest as the updater receives it: a body that may or may not be JSON, read into a
// manifest, the download chosen for this platform, and its version compared with the running one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "updater/manifest.hpp"
#include "updater/version_order.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace shell::facilities::updater;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto document = nlohmann::json::parse(body, nullptr, false);
    if (document.is_discarded()) return 0;
    auto manifest = parse_manifest(document);
    if (!manifest) return 0;
    static const std::string keys[] = {"linux-x86_64-makeself", "linux-x86_64"};
    static const auto current = *shell::SemVer::parse("0.5.9");
    (void)select_download(*manifest, keys);
    (void)is_newer_release(manifest->version, current);
    return 0;
}
