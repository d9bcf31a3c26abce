#pragma once
#include <memory>

#include "shell/facility.hpp"

namespace shell::facilities {

// Child processes for pages. "execute" runs a program allowed by the call's scope to its end and
// answers with its exit and output; the other commands are defined for the access table but
// not offered to pages on this platform yet.
class ChildProcessFacility final : public Facility {
public:
    std::string_view name() const override { return "child-process"; }
    std::vector<std::string_view> commands() const override {
        return {"execute", "kill", "open", "spawn", "stdin_write"};
    }
    void invoke(FacilityCall& call) override;
};

inline std::unique_ptr<Facility> make_child_process() {
    return std::make_unique<ChildProcessFacility>();
}

// The sidecar name a scope entry allows for `program` ("binaries/ifc-sidecar" → "ifc-sidecar"),
// or nothing when no allow entry names it as a sidecar.
std::optional<std::string> sidecar_allowed_by(const Scope* scope, std::string_view program);

}  // namespace shell::facilities
