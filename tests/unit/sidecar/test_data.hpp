#pragma once
// The folders of test data are CMake cache paths (TARVELA_SAMPLES_DIR, TARVELA_IDS_TESTCASES_DIR,
// TARVELA_IDS_SCHEMA_DIR; tests/CMakeLists.txt) that may name folders outside the repository. A
// test that reads one that is absent is skipped (CTest counts it as skipped), never failed.
#include <gtest/gtest.h>

#include <filesystem>

// A macro, because skipping returns from the test body.
#define SKIP_WITHOUT_DATA(folder)                                                   \
    do {                                                                            \
        if (!std::filesystem::is_directory(folder))                                 \
            GTEST_SKIP() << "the folder of test data " << (folder) << " is absent"; \
    } while (false)
