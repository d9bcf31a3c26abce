#pragma once
#include <string_view>

#include "shell/access.hpp"

namespace shell::facilities {

// A URL may be opened when an allow entry's "url" glob matches it and no deny entry does.
// Without a scope nothing may be opened.
bool url_in_scope(const Scope* scope, std::string_view url);

}  // namespace shell::facilities
