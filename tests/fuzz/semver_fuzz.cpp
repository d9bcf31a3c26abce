// The semantic-version parser: what parses prints back to text that parses to an equal version,
// and the release order over two parsed versions is consistent.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/semver.hpp"
#include "updater/version_order.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\n');
    const auto first = shell::SemVer::parse(input.substr(0, split));
    if (!first) return 0;
    const auto again = shell::SemVer::parse(first->to_string());
    if (!again || *again != *first || again->build != first->build) std::abort();
    if (split == std::string_view::npos) return 0;
    const auto second = shell::SemVer::parse(input.substr(split + 1));
    if (!second) return 0;
    const auto antisymmetric = [](std::strong_ordering ab, std::strong_ordering ba) {
        return (ab < 0) == (ba > 0) && (ab == 0) == (ba == 0);
    };
    using shell::facilities::updater::compare_release_versions;
    if (!antisymmetric(compare_release_versions(*first, *second), compare_release_versions(*second, *first)))
        std::abort();
    if (!antisymmetric(*first <=> *second, *second <=> *first)) std::abort();
    return 0;
}
