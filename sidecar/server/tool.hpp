#pragma once
// One offline tool of the engine. Each tool lives in its own folder under tools/ and owns every
// route below its base path ("/<slug>/"), so a tool can grow without touching the others.
#include <string>
#include <string_view>

#include "server/httplib_fwd.hpp"

namespace ifc_sidecar {

struct Tool {
    std::string_view slug;
    // `base` is "/<slug>/"; the tool serves its entry page there.
    void (*mount)(httplib::Server& server, const std::string& base);
};

}  // namespace ifc_sidecar
