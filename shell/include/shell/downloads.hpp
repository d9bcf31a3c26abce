#pragma once
// The portable half of downloads: a free name in the download folder so that a download never
// replaces a file, the name the save dialog offers, when a chosen path is the file itself, and a
// move that never loses a file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// A name a server or page suggested, made safe to use as one component of a path: separators
// become "_", and an empty name, "." or ".." becomes "descarga".
std::string safe_download_name(std::string_view suggested);

// `name` with " (n)" inserted before its extension, as browsers number a name already taken:
// "prueba.ifc" -> "prueba (1).ifc". A leading dot is part of the stem (".bashrc" -> ".bashrc (1)"),
// and a compression suffix after a short extension counts as one (".tar.gz", ".ifc.xz").
// n == 0 gives the name unchanged.
std::string numbered_download_name(std::string_view name, unsigned n);

// The first of `name`, "name (1)", "name (2)", ... that names nothing in `folder` (a dangling
// link counts as taken), or nothing when `folder` is no folder or every candidate up to a
// generous limit is taken.
std::optional<std::filesystem::path> free_download_path(const std::filesystem::path& folder,
                                                        std::string_view name);

// The downloaded file's last path component as UTF-8 (invalid bytes become U+FFFD), or
// "descarga" when the path ends in a root or a parent-directory component.
std::string suggested_download_name(const std::filesystem::path& downloaded);

// Equal component by component: separator runs and a trailing separator do not matter, letter
// case does.
bool same_download_path(const std::filesystem::path& a, const std::filesystem::path& b);

enum class DownloadMove {
    unchanged,     // the chosen path is the downloaded file itself
    moved,         // the file is at the chosen path and gone from where it was
    copy_failed,   // nothing changed: the file stays, a file already at the chosen path is untouched
    delete_failed  // the file is at the chosen path and still where it was
};

// Copies through a temporary file beside the destination and renames it into place, so that a
// failed copy never leaves a partial file where the user had one; deletes the original only
// once the copy is in place.
DownloadMove move_download(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace shell
