#pragma once
#include "server/tool.hpp"

namespace ifc_sidecar::quenda {

// Model review: the entry page and POST <base>revision (the raw .ifc file as body, the summary
// as JSON).
extern const Tool kQuendaTool;

}  // namespace ifc_sidecar::quenda
