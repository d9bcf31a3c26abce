// The buildingSMART IDS test cases as test parameters: each case is a folder and a file stem
// (pass-..., fail-..., invalid-...) with a .ids document and, for the valid ones, an .ifc model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "file_text.hpp"

namespace ifc_sidecar::ids::testing_support {

using test_support::file_text;

struct SuiteCase {
    std::string folder;
    std::string stem;

    // The case's files without their extension.
    std::string base() const { return (std::filesystem::path(IDS_TESTCASES_DIR) / folder / stem).string(); }
};

inline void PrintTo(const SuiteCase& c, std::ostream* out) {
    *out << c.folder << "/" << c.stem;
}

inline std::vector<SuiteCase> suite_cases() {
    std::vector<SuiteCase> cases;
    // Without the folder (a CMake cache path) there are no cases, and CMake has said so.
    if (!std::filesystem::is_directory(IDS_TESTCASES_DIR)) return cases;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(IDS_TESTCASES_DIR))
        if (entry.path().extension() == ".ids")
            cases.push_back({entry.path().parent_path().filename().string(), entry.path().stem().string()});
    std::sort(cases.begin(), cases.end(), [](const SuiteCase& a, const SuiteCase& b) {
        return std::tie(a.folder, a.stem) < std::tie(b.folder, b.stem);
    });
    return cases;
}

inline std::string case_name(const ::testing::TestParamInfo<SuiteCase>& info) {
    std::string name = info.param.folder + "_" + info.param.stem;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

}  // namespace ifc_sidecar::ids::testing_support
