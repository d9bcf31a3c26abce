#include "granted_files.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>

#include "shell/os/regular_file.hpp"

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
    std::erase_if(handed_over_, [this](const HandedOver& entry) {
        if (entry.dropped) paths_.erase(entry.file.token);
        return entry.dropped;
    });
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

std::optional<std::filesystem::path> GrantedFiles::redeem(std::string_view token) {
    std::lock_guard lock(mutex_);
    auto it = paths_.find(token);
    if (it == paths_.end()) return std::nullopt;
    auto path = std::move(it->second);
    paths_.erase(it);
    return path;
}

Result<std::string> read_granted_file(const std::filesystem::path& path, std::size_t max_bytes) {
    // The user named the file, so a link they named it by is theirs to follow.
    return os::read_regular_file(path, {max_bytes, /*follow_links=*/true, /*touch=*/false});
}

}  // namespace shell::facilities
