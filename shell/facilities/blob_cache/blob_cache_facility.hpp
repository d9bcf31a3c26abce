#pragma once
// Pages keep and fetch bytes that can be made again (a converted model, for example) in a bounded
// folder of the user's cache; the bytes travel over the bridge as they are, never through JSON.
// On the bridge: blobCache.get(key, version) resolves with a Uint8Array, or null when nothing
// sound is kept; blobCache.put(key, version, bytes) copies the bytes before it returns, so the
// caller may hand them on at once. Store work runs on the executor, so a large file never holds
// the main loop.
#include <memory>

#include "blob_cache_commands.hpp"
#include "blob_store.hpp"
#include "shell/facility.hpp"

namespace shell::facilities {

class BlobCacheFacility final : public Facility {
public:
    explicit BlobCacheFacility(BlobStoreOptions options) : store_(std::move(options)) {}
    std::string_view name() const override { return "blob-cache"; }
    std::span<const CommandSpec> command_table() const override { return blob_cache_commands::table(); }
    const BlobStore& store() const { return store_; }

private:
    BlobStore store_;
};

inline std::unique_ptr<Facility> make_blob_cache(BlobStoreOptions options) {
    return std::make_unique<BlobCacheFacility>(std::move(options));
}

}  // namespace shell::facilities
