#pragma once
// Serves page files compiled into the engine (cmake/embed_files.cmake). The pages are shown inside
// the Shell page's tool frame, so they carry no header that would forbid framing.
#include <span>
#include <string>
#include <string_view>

#include "server/embedded_file.hpp"
#include "server/httplib_fwd.hpp"

namespace ifc_sidecar {

// The type a page file is served with, from its name's extension.
std::string_view page_file_type(std::string_view name);

// Each file under `base` + its name, and "index.html" also at `base` itself (`base` ends in "/").
void mount_page_files(httplib::Server& server, const std::string& base, std::span<const EmbeddedFile> files);

// The files every engine page links from "/shared/": the product's palette, the shared layout
// and the shared script (server/page/).
void mount_shared_page_files(httplib::Server& server);

}  // namespace ifc_sidecar
