// The command line of the application: which arguments name files to open.
#include "launch_arguments.hpp"

#include <gtest/gtest.h>

namespace {

// Files and unknown options are compared as whole lists, so order and repeats count. The rows give
// --automation two meanings: before -- it lands in neither list, after -- it is a file name like
// any other.
TEST(LaunchArguments, NamesTheFilesInOrderAndSetsOptionsApart) {
    const struct {
        const char* what;
        std::vector<const char*> args;
        std::vector<std::string> files;
        std::vector<std::string> unknown;
    } cases[] = {
        {"nothing", {}, {}, {}},
        {"files in order", {"b.ifc", "/tmp/a.ifc", "c d.IFC"}, {"b.ifc", "/tmp/a.ifc", "c d.IFC"}, {}},
        {"the shell's own option anywhere", {"--automation", "a.ifc", "--automation"}, {"a.ifc"}, {}},
        {"unknown options set apart", {"--verbose", "a.ifc"}, {"a.ifc"}, {"--verbose"}},
        {"after -- everything is a file",
         {"a.ifc", "--", "--automation", "--raro.ifc"},
         {"a.ifc", "--automation", "--raro.ifc"},
         {}},
        {"empty arguments name nothing", {"", "a.ifc", ""}, {"a.ifc"}, {}},
        {"a single dash is a name", {"-a.ifc"}, {"-a.ifc"}, {}},
    };
    for (const auto& c : cases) {
        // The program name fills argv[0] and no row expects it back among the files. The row
        // without arguments therefore still passes an argc of 1.
        std::vector<const char*> argv{"tarvela-desktop"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto parsed = tarvela::parse_launch_arguments(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(parsed.files, c.files) << c.what;
        EXPECT_EQ(parsed.unknown_options, c.unknown) << c.what;
    }
}

}  // namespace
