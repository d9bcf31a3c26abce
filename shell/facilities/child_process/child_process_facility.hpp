#pragma once
#include <memory>

#include "shell/facility.hpp"

namespace shell::facilities {

class ChildProcessFacility final : public Facility {
public:
    std::string_view name() const override { return "child-process"; }
};

inline std::unique_ptr<Facility> make_child_process() { return std::make_unique<ChildProcessFacility>(); }

}  // namespace shell::facilities
