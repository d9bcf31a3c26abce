#pragma once
// An in-memory asset table built the way the generator builds one: brotli streams at quality
// 11 with a 22-bit window.
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/assets.hpp"

namespace shell::testing {

class OwnedAssetTable {
public:
    OwnedAssetTable(std::initializer_list<std::pair<std::string_view, std::string_view>> files) {
        for (const auto& [key, content] : files) {
            keys_.emplace_back(key);
            streams_.push_back(brotli_compress(
                std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()), 11, 22));
        }
        for (std::size_t i = 0; i < keys_.size(); ++i) entries_.push_back({keys_[i], streams_[i]});
        table_ = AssetTable(entries_);
    }
    OwnedAssetTable(const OwnedAssetTable&) = delete;
    OwnedAssetTable& operator=(const OwnedAssetTable&) = delete;

    const AssetTable& table() const { return table_; }

private:
    std::deque<std::string> keys_;  // stable addresses for the entries' views
    std::deque<Bytes> streams_;
    std::vector<AssetEntry> entries_;
    AssetTable table_;
};

inline std::string as_text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace shell::testing
