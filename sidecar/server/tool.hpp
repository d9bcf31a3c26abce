#pragma once
// One offline tool of the engine. Each tool lives in its own folder under tools/ and owns every
// route below its base path ("/<slug>/"), so a tool can grow without touching the others.
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace ifc_sidecar {

class Tool {
public:
    virtual ~Tool() = default;
    virtual std::string_view slug() const = 0;
    // `base` is "/<slug>/"; the tool serves its entry page there.
    virtual void mount(httplib::Server& server, const std::string& base) const = 0;
};

}  // namespace ifc_sidecar
