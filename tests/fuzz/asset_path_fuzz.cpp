// The asset origin's path resolution and type choice on any request path. A resolved path is
// always a key of the table, and the answer's type is never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"

namespace {

struct Table {
    std::vector<std::string> keys{"/index.html",        "/main.js",
                                  "/viewer/index.html", "/viewer/wasm/web-ifc.wasm",
                                  "/dir/a b.css",       "/ñ.txt"};
    std::vector<shell::Bytes> streams;
    std::vector<shell::AssetEntry> entries;
    shell::AssetTable table;

    Table() {
        for (const auto& key : keys) {
            const std::string content = "<!doctype html>" + key;
            streams.push_back(shell::brotli_compress(
                {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()}, 5, 22));
        }
        for (std::size_t i = 0; i < keys.size(); ++i) entries.push_back({keys[i], streams[i]});
        table = shell::AssetTable(entries);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Table fixture;
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    (void)shell::percent_decode_lossy(path);
    const auto resolved = shell::resolve_asset(fixture.table, path);
    if (resolved && !fixture.table.contains(resolved->key)) std::abort();
    const shell::Bytes empty;
    const auto type = shell::mime_type_for(path, resolved ? resolved->bytes : empty);
    if (type.empty()) std::abort();
    return 0;
}
