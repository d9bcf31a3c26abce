// Verdicts of whole documents on a model: a specification for another IFC version is not
// applicable, one the audit rejects is invalid with its problems, and the rest are checked.
#include <gtest/gtest.h>

#include "ids/report.hpp"
#include "ids/session.hpp"

namespace ifc_sidecar::ids {
namespace {

// Two walls of IFC2X3, one named and one not.
const std::string kModel = R"(ISO-10303-21;
HEADER;
FILE_DESCRIPTION((''),'2;1');
FILE_NAME('','',(),(),'','','');
FILE_SCHEMA(('IFC2X3'));
ENDSEC;
DATA;
#1=IFCWALL('0aaaaaaaaaaaaaaaaaaaaa',$,'Muro',$,$,$,$,$);
#2=IFCWALL('0bbbbbbbbbbbbbbbbbbbbb',$,$,$,$,$,$,$);
ENDSEC;
END-ISO-10303-21;
)";

std::string specification(const std::string& name, const std::string& versions,
                          const std::string& attribute) {
    return R"(<specification name=")" + name + R"(" ifcVersion=")" + versions + R"(">
      <applicability maxOccurs="unbounded"><entity><name><simpleValue>IFCWALL</simpleValue></name></entity></applicability>
      <requirements><attribute><name><simpleValue>)" +
           attribute + R"(</simpleValue></name></attribute></requirements>
    </specification>)";
}

// Declares no xs prefix, so the specifications given here can hold simple values but not
// restrictions.
std::string document(const std::string& specifications) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<ids xmlns="http://standards.buildingsmart.org/IDS"><info><title>Muros</title></info><specifications>
    )" + specifications +
           "\n</specifications></ids>\n";
}

// Searches the first document of the report alone. The result refers into the report, which must
// outlive it; the tests keep the JSON in a variable for that. A name that is not found throws, so
// the test fails instead of reading another specification.
const nlohmann::json& spec_named(const nlohmann::json& report, const std::string& name) {
    for (const auto& spec : report["documents"][0]["specifications"])
        if (spec["name"] == name) return spec;
    throw std::runtime_error("no specification " + name);
}

TEST(IdsVerdicts, ASpecificationForAnotherVersionIsNotApplicable) {
    // Both specifications ask for the same attribute of the same class and differ in version and
    // name, so the difference in verdict comes from the version.
    auto outcome = run_check("muros.ifc", kModel,
                             {{"muros.ids", document(specification("Solo IFC4", "IFC4", "Name") +
                                                     specification("IFC2X3", "IFC2X3", "Name"))}});
    ASSERT_EQ(outcome.kind, SessionOutcome::Kind::Checked);
    const auto& specs = outcome.report.documents.at(0).report.specifications;
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].status, SpecificationStatus::NotApplicable);
    EXPECT_EQ(specs[0].applicable, 0u);
    EXPECT_EQ(specs[0].status_reason, "la especificación es para IFC4 y el modelo es IFC2X3");
    EXPECT_EQ(specs[1].status, SpecificationStatus::Failed);
    // Both walls are applicable, and just the second, whose Name is $, fails.
    EXPECT_EQ(specs[1].applicable, 2u);
    EXPECT_EQ(specs[1].failed, 1u);

    auto json = to_json(outcome.report);
    EXPECT_EQ(spec_named(json, "Solo IFC4")["status"], "notApplicable");
    // A specification that is not applicable has a count of its own and does not set the invalid
    // flag.
    EXPECT_EQ(json["summary"]["notApplicable"], 1);
    EXPECT_EQ(json["summary"]["failed"], 1);
    EXPECT_FALSE(json["invalid"]);
    EXPECT_NE(to_html(outcome.report).find(R"(data-status="notApplicable")"), std::string::npos);

    // Not applicable is not failed: alone, it leaves the report passed.
    auto alone =
        run_check("muros.ifc", kModel, {{"muros.ids", document(specification("Solo IFC4", "IFC4", "Name"))}});
    EXPECT_TRUE(alone.report.all_passed());
    EXPECT_FALSE(alone.report.any_invalid());
}

TEST(IdsVerdicts, AnInvalidSpecificationIsReportedWithItsProblemsAndTheOthersChecked) {
    // Both specifications are for the model's version, so the first is set aside by the audit and
    // not for its version: IFCWALL has no attribute Anchura.
    auto outcome = run_check("muros.ifc", kModel,
                             {{"muros.ids", document(specification("Anchura", "IFC2X3", "Anchura") +
                                                     specification("Nombre", "IFC2X3", "Name"))}});
    ASSERT_EQ(outcome.kind, SessionOutcome::Kind::Checked);
    EXPECT_TRUE(outcome.report.any_invalid());
    EXPECT_FALSE(outcome.report.all_passed());
    const auto& specs = outcome.report.documents.at(0).report.specifications;
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].status, SpecificationStatus::Invalid);
    EXPECT_EQ(specs[0].applicable, 0u) << "an invalid specification is not checked";
    ASSERT_EQ(specs[0].problems.size(), 1u);
    EXPECT_EQ(specs[1].status, SpecificationStatus::Failed);
    EXPECT_EQ(specs[1].failed, 1u);

    auto json = to_json(outcome.report);
    const auto& invalid = spec_named(json, "Anchura");
    EXPECT_EQ(invalid["status"], "invalid");
    ASSERT_EQ(invalid["problems"].size(), 1u);
    EXPECT_EQ(invalid["problems"][0]["code"], "attribute.unknown");
    EXPECT_EQ(invalid["problems"][0]["line"], 5);
    // The message comes without the place that full_text() puts before it; the line is a field of
    // its own.
    EXPECT_EQ(invalid["problems"][0]["message"], "la clase IFCWALL no tiene el atributo «Anchura» en IFC2X3");
    EXPECT_EQ(spec_named(json, "Nombre")["failed"], 1);
    EXPECT_EQ(json["summary"]["invalid"], 1);
    EXPECT_TRUE(json["invalid"]);
    auto html = to_html(outcome.report);
    EXPECT_NE(html.find(R"(data-status="invalid")"), std::string::npos);
    EXPECT_NE(html.find("no tiene el atributo «Anchura»"), std::string::npos);
    // Asks just that an export comes out when the report holds an invalid specification; its
    // content is not looked at.
    EXPECT_FALSE(to_bcf(outcome.report).empty());

    // A document unreadable as a whole is refused as before, with its line.
    auto refused = run_check("muros.ifc", kModel, {{"roto.ids", "<ids>\n<info>"}});
    // The XML ends with its tags open, so the outcome as a whole changes kind, where a faulty
    // specification would just get its own verdict.
    EXPECT_EQ(refused.kind, SessionOutcome::Kind::InvalidIds);
    ASSERT_FALSE(refused.problems.empty());
    // Names which of the given documents is at fault.
    EXPECT_EQ(refused.problems[0].file, "roto.ids");
}

}  // namespace
}  // namespace ifc_sidecar::ids
