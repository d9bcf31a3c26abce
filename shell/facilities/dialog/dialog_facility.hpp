#pragma once
#include <memory>

#include "shell/facility.hpp"

namespace shell::facilities {

class DialogFacility final : public Facility {
public:
    std::string_view name() const override { return "dialog"; }
};

inline std::unique_ptr<Facility> make_dialog() { return std::make_unique<DialogFacility>(); }

}  // namespace shell::facilities
