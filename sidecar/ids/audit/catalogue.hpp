#pragma once
// The one place where audit problems become words: Spanish for pages and reports, English for the
// command line and logs.
#include <string>
#include <string_view>

#include "ids/audit/problem.hpp"

namespace ifc_sidecar::ids::audit {

enum class Language { Spanish, English };

// A stable name for the code ("attribute.unknown"), for JSON answers and pages.
std::string_view code_id(Code code);

// What is wrong, naming the facts: "the class IFCDOORTYPE has no attribute 'Width' in IFC4X3".
std::string message(const Problem& problem, Language language);
// How to mend it; empty when the message says it already.
std::string advice(const Problem& problem, Language language);
// Where it is: "specification 2 'Walls', requirement 1 (line 14)"; empty for no place.
std::string where(const Place& place, Language language);
// One line for a log or a list: where, what, and how to mend it.
std::string full_text(const Problem& problem, Language language);

}  // namespace ifc_sidecar::ids::audit
