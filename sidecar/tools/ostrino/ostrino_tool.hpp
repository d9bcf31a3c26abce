#pragma once
#include "server/tool.hpp"

namespace ifc_sidecar::ostrino {

// Specification generator: the entry page, POST <base>ids (the form, url-encoded; the IDS
// document as an attachment) and the IDS document model under <base>api/ (see ids_api.hpp).
extern const Tool kOstrinoTool;

}  // namespace ifc_sidecar::ostrino
