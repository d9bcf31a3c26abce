#pragma once
// The words an IDS 1.0 document may use where the IDS schema lists them, compiled from the
// schema at build time: one list for the reader, the editor's form and the pages.
#include <algorithm>
#include <span>
#include <string_view>

namespace ifc_sidecar::ids {

std::span<const std::string_view> ifc_versions();  // IFC2X3, IFC4, IFC4X3_ADD2
std::span<const std::string_view>
partof_relations();  // IFCRELAGGREGATES ... "IFCRELVOIDSELEMENT IFCRELFILLSELEMENT"

inline bool is_ifc_version(std::string_view version) {
    auto all = ifc_versions();
    return std::find(all.begin(), all.end(), version) != all.end();
}

inline bool is_partof_relation(std::string_view relation) {
    auto all = partof_relations();
    return std::find(all.begin(), all.end(), relation) != all.end();
}

}  // namespace ifc_sidecar::ids
