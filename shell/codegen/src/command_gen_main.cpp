// shell-command-gen: turns a facility's command table (commands.json) into the C++ dispatch table
// and the declarations of its handlers. Run by the build (see ShellContext.cmake), not by hand.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "shell/codegen/command_table.hpp"

namespace {

int fail(const std::string& message) {
    std::cerr << "shell-command-gen: error: " << message << "\n";
    return 1;
}

// Leaves an unchanged file untouched, so that what includes it is not rebuilt.
bool write_if_changed(const std::filesystem::path& path, const std::string& text) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in && std::string(std::istreambuf_iterator<char>(in), {}) == text) return true;
    }
    const auto temporary = std::filesystem::path(path).concat(".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: shell-command-gen TABLE OUT_DIR");
    const std::filesystem::path table_file = argv[1], out_dir = argv[2];
    std::ifstream in(table_file, std::ios::binary);
    if (!in) return fail("cannot open " + table_file.string());
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) return fail(table_file.string() + " is not valid JSON");
    auto table = shell::codegen::parse_command_table(json);
    if (!table) return fail(table_file.string() + ": " + table.error().message);
    const auto sources = shell::codegen::emit_dispatch(*table);
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (!write_if_changed(out_dir / sources.header_name, sources.header) ||
        !write_if_changed(out_dir / sources.source_name, sources.source))
        return fail("cannot write into " + out_dir.string());
    return 0;
}
