#pragma once
// Compresses frontend files into brotli stream files that the generated source embeds. A
// stream file is named after its source's content and the compression settings, so an
// unchanged file is never compressed twice and a changed one always changes the generated
// source that names it (which is what makes the build recompile it).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "shell/codegen/frontend_walk.hpp"
#include "shell/result.hpp"

namespace shell::codegen {

// Quality 11 compresses a 6 MB script in about 13 s on one core, and the content-named stream
// files mean that happens once per change of that file, so the densest setting is affordable.
struct CompressionPolicy {
    int quality = 11;
    int window_bits = 22;  // the asset table's decoder expects every stream to announce this
};

struct StoredStream {
    std::string key;
    std::filesystem::path stream_file;
    std::uintmax_t source_size = 0;
    std::uintmax_t stream_size = 0;
    bool reused = false;  // found from an earlier run instead of compressed now
};

// Results come back in the order of `files`; up to `jobs` files are compressed at once.
// Stream files in `dir` that no file needs any more are removed.
Result<std::vector<StoredStream>> store_streams(std::span<const FrontendFile> files,
                                                const std::filesystem::path& dir,
                                                const CompressionPolicy& policy, unsigned jobs);

}  // namespace shell::codegen
