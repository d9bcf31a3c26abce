/*
 * Gathers the tool's whole HTTP surface behind one mount function: the embedded page and three
 * groups of API routes go on the same server under the same base, and the exported constant pairs
 * that function with the tool's name.
 */
#include "tools/ostrino/ostrino_tool.hpp"

#include <httplib.h>

#include "server/page_files.hpp"
#include "tools/ostrino/ids_api.hpp"
#include "tools/ostrino/property_set_api.hpp"
#include "tools/ostrino/schema_api.hpp"

namespace ifc_sidecar::ostrino {

namespace page_files {
std::span<const EmbeddedFile> embedded_files();  // tools/ostrino/page/, embedded at build time
}

namespace {

void mount(httplib::Server& server, const std::string& base) {
    mount_page_files(server, base, page_files::embedded_files());
    mount_ids_api(server, base);
    mount_schema_api(server, base);
    mount_property_set_api(server, base);
}

}  // namespace

const Tool kOstrinoTool{"ostrino", mount};

}  // namespace ifc_sidecar::ostrino
