#pragma once
// The portable half of "move a finished download where the user wants it": the name the save
// dialog offers, when a chosen path is the file itself, and a move that never loses a file.
#include <filesystem>
#include <string>

namespace shell {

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
