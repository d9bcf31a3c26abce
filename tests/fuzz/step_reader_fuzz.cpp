// The STEP reader on arbitrary bytes: every input is either read to the end or refused with a
// ParseError, never a crash, a hang or an exception of another kind; and what its scan accepts,
// instance by instance, parses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "step/step_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t instances = 0;
    try {
        ifc_sidecar::step::read(text, [&instances](const ifc_sidecar::step::Entity&) { ++instances; });
    } catch (const ifc_sidecar::step::ParseError&) {
    }
    // The model's path: a scan that accepts the file, then each instance's records parsed on
    // their own, which must never fail on what the scan accepted.
    try {
        ifc_sidecar::step::scan(text, [&text](const ifc_sidecar::step::InstanceSpan& span) {
            try {
                (void)ifc_sidecar::step::parse_arguments(text.substr(span.begin, span.end - span.begin));
            } catch (const ifc_sidecar::step::ParseError&) {
                std::abort();
            }
        });
    } catch (const ifc_sidecar::step::ParseError&) {
    }
    // String literals reach the review's answer through the decoder on their own as well.
    (void)ifc_sidecar::step::decode_string(text);
    return 0;
}
