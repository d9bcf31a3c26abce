// shell-stamp-installer-kind EXECUTABLE KIND
// Writes the installer kind ("nsis", "msi", "makeself" or "none") into a built executable, in
// place, replacing the file in one rename.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "updater/installer_kind_stamp.hpp"

namespace {

namespace fs = std::filesystem;
using shell::facilities::updater::InstallerKind;

int fail(const std::string& message) {
    std::fprintf(stderr, "shell-stamp-installer-kind: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: shell-stamp-installer-kind EXECUTABLE nsis|msi|makeself|none");
    const fs::path path = argv[1];
    const std::string kind_name = argv[2];
    const auto kind = shell::facilities::updater::parse_installer_kind(kind_name);
    if (kind == InstallerKind::None && kind_name != "none")
        return fail("unknown installer kind " + kind_name);

    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read " + path.string());
    std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (auto stamped = shell::facilities::updater::stamp_installer_kind(image, kind); !stamped)
        return fail(path.string() + ": " + stamped.error().message);

    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return fail("cannot read " + path.string());
    const fs::path temporary = path.string() + ".stamping";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) return fail("cannot write " + temporary.string());
    }
    std::error_code ec;
    fs::permissions(temporary, static_cast<fs::perms>(status.st_mode & 07777), ec);
    if (!ec) fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary);
        return fail("cannot replace " + path.string() + ": " + ec.message());
    }
    return 0;
}
