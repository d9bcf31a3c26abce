#pragma once
// POST <base>ids: a model and one or more IDS documents as multipart form data (fields "model"
// and "ids"), answered with the check report. With "Accept: application/x-ndjson" the answer
// streams progress lines before the report, so the page can show how far the check is.
#include <string>

#include "server/httplib_fwd.hpp"

namespace ifc_sidecar::quenda {

void mount_ids_check(httplib::Server& server, const std::string& base);

}  // namespace ifc_sidecar::quenda
