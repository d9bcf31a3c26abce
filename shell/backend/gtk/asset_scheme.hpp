#pragma once
#include <webkit2/webkit2.h>

#include "shell/platform/backend.hpp"

namespace shell::gtk {

// Registers the asset origin's scheme on a web context: served from the table, treated by the
// engine as secure and CORS-enabled (not "local": module scripts would fail their CORS check).
void register_asset_scheme(WebKitWebContext* context, const std::string& scheme,
                           const platform::AssetHandler* handler);

}  // namespace shell::gtk
