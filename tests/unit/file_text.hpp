#pragma once
// What a file holds, byte for byte, for tests that compare it or hand it on. A file that cannot be
// read gives an empty string, which the test's own expectation then refuses.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace test_support
