// A downloaded release as the updater meets it: recognised by its first bytes, and from a ZIP
// archive the installer entry chosen (every name checked first) and written into a fresh folder
// that nothing may leave.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "updater/payload_format.hpp"
#include "updater/zip_extract.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace shell::facilities::updater;
    const std::span<const std::uint8_t> payload(data, size);
    if (recognise_payload(payload) != PayloadFormat::Zip) return 0;

    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "tarvela-zip-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    const fs::path inside = root / "out";
    fs::create_directory(inside);
    constexpr std::uint64_t kMaxBytes = 1 << 20;
    const auto installer = find_installer_entry(
        payload, [](std::string_view name) { return name.ends_with(".exe") || name.ends_with(".msi"); },
        kMaxBytes);
    if (installer && *installer)
        (void)extract_zip_entry(payload, **installer, inside / "installer", kMaxBytes);
    // Whatever was written stays under the folder given: nothing lands beside it.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path() != inside) std::abort();
    fs::remove_all(inside);
    return 0;
}
