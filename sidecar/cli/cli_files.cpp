/*
 * Reads and writes whole files as byte strings, in binary mode so that no line ending is
 * translated, and cuts folders off paths for reports.
 */
#include "cli/cli_files.hpp"

#include <fstream>
#include <sstream>

namespace ifc_sidecar::cli {

// A stream buffer and its copy would hold a large model twice.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    auto size = in.tellg();
    // A pipe reports -1 here and some special files 0; both go to the stream copy below.
    if (size > 0 && in.seekg(0)) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        // The peek must meet the end: a file that grew after it was measured is read again below
        // rather than returned cut short.
        if (in.read(bytes.data(), size) && in.peek() == std::char_traits<char>::eof()) return bytes;
    }
    std::ifstream again(path, std::ios::binary);
    if (!again) return std::nullopt;
    std::ostringstream out;
    out << again.rdbuf();
    return out.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

std::string base_name(const std::string& path) {
    // Both separators count on every platform, so "a/b\c.ifc" gives "c.ifc".
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace ifc_sidecar::cli
