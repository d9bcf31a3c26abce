/*
 * Reads whole files and replaces files only when their content differs. New content goes to a
 * temporary file that is then renamed over the target, so a failed write leaves the old file in
 * place.
 */
#include "shell/codegen/file_io.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <system_error>

namespace shell::codegen {
namespace fs = std::filesystem;

Result<Bytes> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return make_error("io", "cannot open " + path.string());
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return make_error("io", "cannot read " + path.string());
    return data;
}

// Returns false when the file already holds these bytes and is left untouched, true when it was
// written. A file that cannot be read counts as different.
Result<bool> write_file_if_changed(const fs::path& path, std::span<const std::uint8_t> content) {
    if (const auto existing = read_file(path);
        existing && std::equal(existing->begin(), existing->end(), content.begin(), content.end()))
        return false;

    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (ec) return make_error("io", "cannot create " + path.parent_path().string() + ": " + ec.message());

    // Unique per call: two workers may store the same content under the same name at once.
    static std::atomic<unsigned> counter{0};
    // The temporary sits beside the target, which keeps the rename within one directory.
    fs::path temp = path;
    temp += ".tmp" + std::to_string(counter++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
        // Closing flushes the buffer, so the check must come after it to catch a late failure such
        // as a full disk.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return make_error("io", "cannot write " + temp.string());
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return make_error("io", "cannot replace " + path.string() + ": " + ec.message());
    }
    return true;
}

Result<bool> write_file_if_changed(const fs::path& path, std::string_view content) {
    return write_file_if_changed(
        path, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

}  // namespace shell::codegen
