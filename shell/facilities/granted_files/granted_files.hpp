#pragma once
// Files the user handed to the application (named when starting it, for example), which its pages
// may read by an opaque token and in no other way: a page never names a path of its own, so a
// page can reach nothing the user did not give. Safe to use from any thread.
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace shell::facilities {

struct GrantedFile {
    std::string token;
    std::string name;  // the file's own name, for the page to show
};

class GrantedFiles {
public:
    // Grants `path` (made absolute against the current folder) and hands it over to the pages:
    // the next take_handed_over() returns it. The file need not exist; reading it then fails.
    GrantedFile grant(const std::filesystem::path& path);
    // Grants the files of one drop and hands them over in place of those of an earlier drop that
    // no page has taken: files let go where no page took them must not open with a later drop,
    // and their tokens are revoked.
    void grant_drop(const std::vector<std::filesystem::path>& paths);
    // What was granted since the last call, in the order it was granted.
    std::vector<GrantedFile> take_handed_over();
    // The path behind a token, or nothing for a token that was never given out or was revoked.
    std::optional<std::filesystem::path> path_of(std::string_view token) const;
    // As path_of(), and revokes the token: the caller is about to hand the file over.
    std::optional<std::filesystem::path> redeem(std::string_view token);

private:
    struct HandedOver {
        GrantedFile file;
        bool dropped = false;
    };
    GrantedFile add(const std::filesystem::path& path, bool dropped);  // mutex_ held

    mutable std::mutex mutex_;
    std::map<std::string, std::filesystem::path, std::less<>> paths_;
    std::vector<HandedOver> handed_over_;
};

// Reads a granted file whole, through one open handle whose type is checked (a FIFO put in the
// file's place never holds the reader). Errors: "not_found", "not_a_file", "too_large" (more
// than `max_bytes`), "unreadable".
Result<std::string> read_granted_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace shell::facilities
