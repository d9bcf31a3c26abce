#pragma once
#include <string_view>

namespace shell::facilities::updater {

// An internet date-time as RFC 3339 section 5.6 writes it, with its calendar and clock ranges
// ("2026-03-01T10:00:00Z", "2026-03-01t10:00:00.5+01:00").
bool is_rfc3339_date_time(std::string_view text);

}  // namespace shell::facilities::updater
