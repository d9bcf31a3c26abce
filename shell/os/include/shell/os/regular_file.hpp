#pragma once
// Reading and writing whole files through one open handle, so that what is checked (the kind of
// file) is what is read: a path checked first and opened afterwards may have been swapped in
// between for a FIFO, which would hold the reader until some writer comes along.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::os {

struct RegularFileRead {
    std::uint64_t max_bytes = 0;
    // Off: a symbolic link (on Windows, any reparse point) in the last component is refused
    // ("not_a_file") rather than followed.
    bool follow_links = true;
    // Sets the file's modification time to now through the open handle, as a use of it.
    bool touch = false;
};

// Opens `path` once without waiting (a FIFO or a device opens at once and is refused), checks that
// the open handle is a regular file and reads it to its end. Errors: "not_found", "not_a_file",
// "too_large" (more than max_bytes, however large the file said it was when opened), "unreadable".
Result<std::string> read_regular_file(const std::filesystem::path& path, const RegularFileRead& options);

// Writes `parts` one after the other into a new file that only this user may read and write
// (0600 where the system has modes). Nothing may be at `path` already, not even a link: "exists";
// other failures "io", after which the partly written file is removed.
Result<void> write_new_private_file(const std::filesystem::path& path,
                                    std::span<const std::string_view> parts);

}  // namespace shell::os
