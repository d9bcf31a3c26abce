// Models handed over as .ifczip archives: the one .ifc inside is what is read; anything else is a
// problem with its code, and a small archive never inflates past its bound.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ifc/model_archive.hpp"
#include "zip_archive.hpp"

namespace {

using ifc_sidecar::ifc::ArchiveProblem;
using ifc_sidecar::ifc::model_text;

// Has a header and a data section but no instances. The cases compare it byte for byte, so a model
// has to come out of its archive unaltered.
const std::string kModel = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";

TEST(ModelArchive, GivesTheOneModelInsideOrSaysWhyNot) {
    struct Case {
        const char* name;
        std::string bytes;
        ArchiveProblem problem;
        // Empty for text that came in no archive and for each case with a problem; otherwise the
        // whole path inside the archive, with folder and case kept, as in modelos/CASA.IFC.
        std::string inner_name;
    } cases[] = {
        {"plain text passes through", kModel, ArchiveProblem::None, ""},
        {"one model", test_support::archive_of({{"casa.ifc", kModel}}), ArchiveProblem::None, "casa.ifc"},
        {"one model in a folder, upper-case ending, beside other files",
         test_support::archive_of({{"LEEME.txt", "hola"}, {"modelos/", ""}, {"modelos/CASA.IFC", kModel}}),
         ArchiveProblem::None, "modelos/CASA.IFC"},
        {"a resource fork is no model",
         test_support::archive_of({{"casa.ifc", kModel}, {"__MACOSX/._casa.ifc", "fork"}}),
         ArchiveProblem::None, "casa.ifc"},
        {"no model", test_support::archive_of({{"LEEME.txt", "hola"}}), ArchiveProblem::NoModel, ""},
        {"two models", test_support::archive_of({{"a.ifc", kModel}, {"b.ifc", kModel}}),
         ArchiveProblem::SeveralModels, ""},
        {"damaged", std::string("PK\x03\x04", 4) + "not an archive at all", ArchiveProblem::Unreadable, ""},
    };
    for (auto& c : cases) {
        auto out = model_text(c.bytes);
        EXPECT_EQ(out.problem, c.problem) << c.name;
        EXPECT_EQ(out.inner_name, c.inner_name) << c.name;
        // A refused archive has to give no text at all, so that nothing half read passes for a
        // model.
        EXPECT_EQ(out.text, c.problem == ArchiveProblem::None ? kModel : "") << c.name;
        if (c.problem != ArchiveProblem::None) {
            EXPECT_FALSE(ifc_sidecar::ifc::archive_problem_es(c.problem).empty()) << c.name;
            EXPECT_FALSE(ifc_sidecar::ifc::archive_problem_en(c.problem).empty()) << c.name;
        }
    }
}

TEST(ModelArchive, ASmallArchiveThatInflatesPastItsBoundIsRefused) {
    // About a quarter of a megabyte that would inflate to 300 MiB.
    std::string zeros(std::size_t{300} << 20, '0');
    std::string bomb = test_support::archive_of({{"bomba.ifc", zeros}});
    zeros = {};
    // These two checks give the refusal its meaning: the archive must be small, and the bound
    // worked out from its packed size must lie below the 300 MiB inside. With a higher bound,
    // TooLarge would not be the right answer. They come before the move, after which the size of
    // bomb can no longer be relied on.
    ASSERT_LT(bomb.size(), std::size_t{2} << 20);
    ASSERT_LT(ifc_sidecar::ifc::unpacked_limit(bomb.size()), std::size_t{300} << 20);
    auto out = model_text(std::move(bomb));
    EXPECT_EQ(out.problem, ArchiveProblem::TooLarge);
    EXPECT_TRUE(out.text.empty());
}

}  // namespace
