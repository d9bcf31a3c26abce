#pragma once
#include "server/tool.hpp"

namespace ifc_sidecar::quenda {

// Model review: the entry page, POST <base>revision (the raw .ifc file as body, the summary
// as JSON), the IDS check (ids_route.hpp) and the comparison of two versions (diff_route.hpp).
extern const Tool kQuendaTool;

}  // namespace ifc_sidecar::quenda
