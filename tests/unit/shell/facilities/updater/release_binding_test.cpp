/*
 * Runs a table of signed comments through check_release_binding, pairing each with a manifest
 * version and a download address, and compares the verdict with the expected one. Acceptance needs
 * exactly one file field, equal to the last path segment of the address, and exactly one version
 * field that names the manifest's version. A refusal carries an error code.
 */
#include "updater/release_binding.hpp"

#include <gtest/gtest.h>

namespace {

using shell::facilities::updater::check_release_binding;

// The signatures themselves are made and checked for real in https_test.cpp; this is how the
// verified comment is read against the manifest's version and address.
TEST(ReleaseBinding, ComparesTheSignedFileAndVersionWithTheManifest) {
    const struct {
        // Fields are separated by tabs. A repeated field is refused even when both copies agree.
        const char* comment;
        const char* version;
        // The last segment is percent-decoded before comparing: mi%20instalador.run matches "mi
        // instalador.run". A trailing slash or a bare host matches no file.
        const char* url;
        bool accepted;
    } cases[] = {
        {"timestamp:1\tfile:t-0.6.0.run\tversion:0.6.0", "0.6.0", "https://h/d/t-0.6.0.run", true},
        {"version:0.6.0\tfile:t-0.6.0.run", "0.6.0", "https://h/t-0.6.0.run", true},  // any order
        {"file:t-0.6.0.run\tversion:v0.6.0\thashed", "0.6.0", "https://h/t-0.6.0.run", true},
        {"file:mi instalador.run\tversion:0.6.0", "0.6.0", "https://h/a%20b/mi%20instalador.run", true},
        {"file:t.run\tversion:0.6.0", "0.6.0", "https://h/t.run?firma=abc#x", true},  // query and fragment
        {"file:t.run\tversion:0.6.0-rc.1", "0.6.0-rc.1", "https://h/t.run", true},
        {"file:t.run\tversion:0.5.8", "0.6.0", "https://h/t.run", false},
        {"file:t.run\tversion:0.6.0-rc.1", "0.6.0", "https://h/t.run", false},
        {"file:t.run\tversion:0.6.0+1", "0.6.0+2", "https://h/t.run", false},
        {"file:t.run\tversion:0.6", "0.6.0", "https://h/t.run", false},
        {"file:T.run\tversion:0.6.0", "0.6.0", "https://h/t.run", false},
        {"file:t.run\tversion:0.6.0", "0.6.0", "https://h/t.run/", false},
        {"file:t.run\tversion:0.6.0", "0.6.0", "https://h", false},
        {"file:d/t.run\tversion:0.6.0", "0.6.0", "https://h/d/t.run", false},
        {"file:t.run", "0.6.0", "https://h/t.run", false},
        {"version:0.6.0", "0.6.0", "https://h/t.run", false},
        {"t.run 0.6.0", "0.6.0", "https://h/t.run", false},  // free text names nothing
        {"", "0.6.0", "https://h/t.run", false},
        {"file:t.run\tversion:0.6.0\tfile:t.run", "0.6.0", "https://h/t.run", false},
        {"file:t.run\tversion:0.6.0\tversion:0.6.0", "0.6.0", "https://h/t.run", false},
    };
    for (const auto& c : cases) {
        // The parse result is dereferenced unchecked, so the version column must hold complete
        // semantic versions.
        const auto verdict = check_release_binding(c.comment, *shell::SemVer::parse(c.version), c.url);
        EXPECT_EQ(static_cast<bool>(verdict), c.accepted)
            << c.comment << " | " << c.version << " | " << c.url;
        // A verdict has an error only when it is a refusal.
        if (!verdict) {
            EXPECT_EQ(verdict.error().code, "signature_release_mismatch") << c.comment;
        }
    }
}

}  // namespace
