// The bridge router on any request: the input is split at NUL bytes into method, origin, path,
// body and window label (an origin of "-" stands for none). Every call is answered exactly once,
// and a call that is not a POST from the asset origin never runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../unit/shell/bridge_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static shell_test::BridgeHarness harness;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> fields;
    while (fields.size() < 4) {
        const auto nul = input.find('\0');
        fields.emplace_back(input.substr(0, nul));
        input = nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);
    }
    shell::platform::BridgeRequest request;
    request.method = fields[0];
    if (fields[1] != "-") request.origin = fields[1];
    request.path = fields[2];
    request.body = fields[3];
    request.window_label = std::string(input);

    const int runs_before = harness.runs();
    const auto answer = harness.call(request);
    if (answer.finish_calls != 1) std::abort();
    const bool ran = harness.runs() != runs_before;
    if (ran && (request.method != "POST" || request.origin != shell_test::BridgeHarness::kAssetOrigin))
        std::abort();
    return 0;
}
