/*
 * Gives the blob store its folder and its size limit.
 */
#include "model_cache.hpp"

#include <glib.h>

namespace tarvela {

shell::facilities::BlobStoreOptions model_cache_options() {
    shell::facilities::BlobStoreOptions options;
    options.directory = std::filesystem::path(g_get_user_cache_dir()) / "com.tarvela.desktop" / "models";
    // The 64-bit operand matters: 2 << 30 is 2147483648, one more than a 32-bit int holds.
    options.max_bytes = std::uint64_t{2} << 30;
    return options;
}

}  // namespace tarvela
