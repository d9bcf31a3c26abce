#pragma once
// The audit's problems in English, one a line, for the messages of failed assertions.
#include <string>
#include <vector>

#include "ids/audit/catalogue.hpp"

namespace ifc_sidecar::ids::testing_support {

inline std::string english(const std::vector<audit::Problem>& problems) {
    std::string out;
    for (const auto& problem : problems) out += audit::full_text(problem, audit::Language::English) + "\n";
    return out;
}

inline std::string spanish(const audit::Problem& problem) {
    return audit::full_text(problem, audit::Language::Spanish);
}

}  // namespace ifc_sidecar::ids::testing_support
