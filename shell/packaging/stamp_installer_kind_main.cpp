// shell-stamp-installer-kind EXECUTABLE KIND
// Writes the installer kind ("nsis", "msi", "makeself" or "none") into a built executable, in
// place, replacing the file in one rename.
#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/codegen/file_io.hpp"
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

    auto image = shell::codegen::read_file(path);
    if (!image) return fail(image.error().message);
    std::error_code ec;
    const auto mode = fs::status(path, ec).permissions();
    if (ec) return fail("cannot read " + path.string() + ": " + ec.message());
    if (auto stamped = shell::facilities::updater::stamp_installer_kind(*image, kind); !stamped)
        return fail(path.string() + ": " + stamped.error().message);
    if (auto written = shell::codegen::write_file_if_changed(path, *image); !written)
        return fail(written.error().message);
    // The rename leaves a file with default permissions: the executable keeps its own.
    fs::permissions(path, mode, ec);
    if (ec) return fail("cannot keep the permissions of " + path.string() + ": " + ec.message());
    return 0;
}
