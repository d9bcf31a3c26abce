#pragma once
// Where the viewer keeps converted models: the user's cache folder (data that can be made again),
// bounded so that it never grows without end.
#include "blob_cache/blob_store.hpp"

namespace tarvela {

// $XDG_CACHE_HOME/com.tarvela.desktop/models (~/.cache/... when the variable is unset), 2 GiB.
shell::facilities::BlobStoreOptions model_cache_options();

}  // namespace tarvela
