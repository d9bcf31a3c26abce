#pragma once
#include <memory>

#include "shell/facility.hpp"

namespace shell::facilities {

class ProcessFacility final : public Facility {
public:
    std::string_view name() const override { return "process"; }
};

inline std::unique_ptr<Facility> make_process() { return std::make_unique<ProcessFacility>(); }

}  // namespace shell::facilities
