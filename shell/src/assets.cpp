/*
 * Finds assets by key through a sorted index of pointers and decompresses them anew on each
 * request. The index points into the entries given to the constructor, so these must outlive the
 * table.
 */
#include <algorithm>

#include "shell/assets.hpp"

namespace shell {

AssetTable::AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {
    sorted_.reserve(entries_.size());
    for (const auto& e : entries_) sorted_.push_back(&e);
    // Stable, so that lookups agree with a linear scan should a key ever appear twice.
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [](const AssetEntry* a, const AssetEntry* b) { return a->key < b->key; });
}

const AssetEntry* AssetTable::find(std::string_view key) const {
    // The search yields the first key not less than the wanted one, so equality still has to be
    // tested.
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                     [](const AssetEntry* e, std::string_view k) { return e->key < k; });
    return it != sorted_.end() && (*it)->key == key ? *it : nullptr;
}

bool AssetTable::contains(std::string_view key) const {
    return find(key) != nullptr;
}

std::optional<Bytes> AssetTable::get(std::string_view key) const {
    const AssetEntry* e = find(key);
    if (e == nullptr) return std::nullopt;
    return brotli_decompress(e->data);
}

}  // namespace shell
