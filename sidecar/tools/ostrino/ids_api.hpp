#pragma once
// The editor page's HTTP interface to the IDS document model:
//   POST <base>api/parse  an IDS document → its JSON form (see ids/document_json.hpp); 422 with
//                         {"error", "problems": [{"line", "en", "es"}]} when it is refused
//   POST <base>api/write  the JSON form → the IDS document (application/xml); 400 when the body
//                         is not JSON, 422 with {"error", "problems": [{"path", "part", "code",
//                         "en", "es"}]} when the form is not a document the checker would accept:
//                         "path" is the facet's place in the form, "part" the field the audit
//                         faults in it ("name", "dataType", "value"...)
#include <string>

#include "server/httplib_fwd.hpp"

namespace ifc_sidecar::ostrino {

void mount_ids_api(httplib::Server& server, const std::string& base);

}  // namespace ifc_sidecar::ostrino
