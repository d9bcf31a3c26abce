/*
 * Maps random tokens to the paths behind them and reads such files within a size limit. Each grant
 * goes into two places under one mutex: the token map, which keeps it, and the hand-over list,
 * which is emptied when taken. A token therefore still resolves after its file has left the list.
 */
#include "granted_files.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <random>
#include <utility>

namespace shell::facilities {

namespace {

// 128 random bits: a token says nothing about the file and cannot be guessed from another one.
std::string new_token() {
    std::random_device random;
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 4; ++i) {
        // Each word gives eight digits, lowest nibble first, so 0x1234abcd becomes "dcba4321";
        // four words make a token of 32 digits.
        std::uint32_t word = random();
        for (int nibble = 0; nibble < 8; ++nibble, word >>= 4) token.push_back(kHex[word & 0xf]);
    }
    return token;
}

}  // namespace

GrantedFile GrantedFiles::add(const std::filesystem::path& path, bool dropped) {
    std::error_code ignored;
    auto absolute = std::filesystem::absolute(path, ignored);
    // When the path cannot be made absolute, it is stored as given instead of failing the grant.
    if (absolute.empty()) absolute = path;
    GrantedFile file{new_token(), path.filename().string()};
    while (paths_.count(file.token)) file.token = new_token();
    paths_.emplace(file.token, absolute.lexically_normal());
    handed_over_.push_back({file, dropped});
    return file;
}

GrantedFile GrantedFiles::grant(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    return add(path, false);
}

void GrantedFiles::grant_drop(const std::vector<std::filesystem::path>& paths) {
    std::lock_guard lock(mutex_);
    // Only the hand-over entries of the earlier drop go; their tokens remain in the map, and files
    // granted singly stay listed.
    std::erase_if(handed_over_, [](const HandedOver& entry) { return entry.dropped; });
    for (const auto& path : paths) add(path, true);
}

std::vector<GrantedFile> GrantedFiles::take_handed_over() {
    std::lock_guard lock(mutex_);
    std::vector<GrantedFile> files;
    files.reserve(handed_over_.size());
    for (auto& entry : handed_over_) files.push_back(std::move(entry.file));
    handed_over_.clear();
    return files;
}

std::optional<std::filesystem::path> GrantedFiles::path_of(std::string_view token) const {
    std::lock_guard lock(mutex_);
    auto it = paths_.find(token);
    if (it == paths_.end()) return std::nullopt;
    return it->second;
}

Result<std::string> read_granted_file(const std::filesystem::path& path, std::size_t max_bytes) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A missing file may also set the error code, so this test must precede the general one to
    // report "not_found".
    if (status.type() == std::filesystem::file_type::not_found)
        return make_error("not_found", "no such file: " + path.string());
    if (error) return make_error("unreadable", path.string() + ": " + error.message());
    if (status.type() != std::filesystem::file_type::regular)
        return make_error("not_a_file", "not a regular file: " + path.string());
    std::ifstream in(path, std::ios::binary);
    if (!in) return make_error("unreadable", "cannot open " + path.string());
    // Read to the end rather than trust the size seen before opening: the file may change.
    std::string bytes;
    // The size is only a hint for the allocation, capped at the limit; failing to get it does not
    // fail the read.
    if (auto size = std::filesystem::file_size(path, error); !error)
        bytes.reserve(std::min(size, std::uintmax_t{max_bytes}));
    std::array<char, 1 << 16> chunk{};
    while (in) {
        in.read(chunk.data(), chunk.size());
        // The last read usually falls short, so the count decides what is kept: 70000 bytes arrive
        // as 65536 and then 4464.
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        // Checked after every chunk, so an oversized file stops early; a file of exactly max_bytes
        // passes.
        if (bytes.size() > max_bytes)
            return make_error("too_large",
                              path.string() + " is larger than " + std::to_string(max_bytes) + " bytes");
    }
    if (in.bad()) return make_error("unreadable", "cannot read " + path.string());
    return bytes;
}

}  // namespace shell::facilities
