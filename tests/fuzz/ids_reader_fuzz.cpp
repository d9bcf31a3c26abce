// The IDS reader on arbitrary bytes: every input is either a valid document or a list of
// problems, never a crash, a hang or an escaping exception (the reader is noexcept).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ids/document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto result = ifc_sidecar::ids::read_ids(bytes);
    // A refused document always says why.
    if (!result.valid() && result.problems.empty()) __builtin_trap();
    return 0;
}
