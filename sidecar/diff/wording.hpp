#pragma once
// The one catalogue of the comparison's words: the code reports and pages use for each kind of
// change and each reason an element could not be paired, and how a person reads it in Spanish
// (pages, reports) and English (command line, logs).
#include <span>
#include <string_view>
#include <utility>

#include "diff/comparison.hpp"

namespace ifc_sidecar::diff {

struct Words {
    std::string_view code;
    std::string_view es;
    std::string_view en;
};

const Words& words(ChangeKind kind);
const Words& words(UnpairedReason reason);
// The Spanish name of a field the comparison names itself (Location, Type...); IFC's own
// attribute and property names come back as they are.
std::string_view field_es(std::string_view field);
// Every field the comparison names itself, with its Spanish name, for pages that word reports.
std::span<const std::pair<std::string_view, std::string_view>> named_fields();

}  // namespace ifc_sidecar::diff
