#pragma once
#include <compare>

#include "shell/semver.hpp"

namespace shell::facilities::updater {

// Semantic-version precedence with the build metadata as the last tiebreak, so that a rebuilt
// release ("1.2.0+2") counts as newer than the one it replaces ("1.2.0+1", "1.2.0").
std::strong_ordering compare_release_versions(const SemVer& a, const SemVer& b);

// Whether a published version replaces the running one: strictly greater only.
bool is_newer_release(const SemVer& candidate, const SemVer& current);

}  // namespace shell::facilities::updater
