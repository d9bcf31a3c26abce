#pragma once
// Pages keep and fetch bytes that can be made again (a converted model, for example) in a bounded
// folder of the user's cache; the bytes travel over the bridge as they are, never through JSON.
// Store work runs on a thread of the facility's own, so a large file never holds the main loop.
#include <memory>

#include "blob_store.hpp"
#include "shell/async_runtime.hpp"
#include "shell/facility.hpp"

namespace shell::facilities {

class BlobCacheFacility final : public Facility {
public:
    explicit BlobCacheFacility(BlobStoreOptions options)
        : store_(std::make_shared<BlobStore>(std::move(options))) {}
    std::string_view name() const override { return "blob-cache"; }
    std::vector<std::string_view> commands() const override { return {"get", "put", "clear"}; }
    void invoke(FacilityCall& call) override;

private:
    std::shared_ptr<BlobStore> store_;
    // Declared last: destroyed first, so that queued store work ends before the store goes.
    AsyncRuntime io_{1};
};

inline std::unique_ptr<Facility> make_blob_cache(BlobStoreOptions options) {
    return std::make_unique<BlobCacheFacility>(std::move(options));
}

}  // namespace shell::facilities
