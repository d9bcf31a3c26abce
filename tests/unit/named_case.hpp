#pragma once
// Parameterised tests over a table of named cases. A case derives from NamedCase; its name names
// the test (INSTANTIATE_TEST_SUITE_P's last argument, case_name) and is what a failure shows of
// the case, where GoogleTest would otherwise print its bytes.
#include <ostream>
#include <string>

namespace test_support {

struct NamedCase {
    const char* name;
};

inline std::ostream& operator<<(std::ostream& os, const NamedCase& c) {
    return os << c.name;
}

inline constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

}  // namespace test_support
