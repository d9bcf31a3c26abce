#pragma once
// Reading the editor's JSON form from the bytes of a request, within bounds: a form is a few
// levels deep and holds what a person enters, so a body nested deeper or holding more values is
// refused while it is read, before it can cost more than a small multiple of its size.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ifc_sidecar::ids {

inline constexpr int kMaxFormDepth = 32;
inline constexpr std::size_t kMaxFormValues = 2'000'000;

struct FormTextResult {
    std::optional<nlohmann::json> form;  // set when the text was read
    std::string en, es;                  // why not
};

FormTextResult read_form_text(std::string_view text);

}  // namespace ifc_sidecar::ids
