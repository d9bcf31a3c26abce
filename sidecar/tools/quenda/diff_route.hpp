#pragma once
// POST <base>comparacion: two versions of a model as multipart form data (fields "old" and
// "new"), answered with the comparison as JSON, its HTML report and its BCF archive (base64).
#include <string>

#include "server/httplib_fwd.hpp"

namespace ifc_sidecar::quenda {

void mount_version_comparison(httplib::Server& server, const std::string& base);

}  // namespace ifc_sidecar::quenda
