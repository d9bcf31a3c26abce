// The audit's rules for standard property and quantity sets, one small document per case.
#include <gtest/gtest.h>

#include "ids/audit/catalogue.hpp"
#include "ids/document.hpp"
#include "problem_text.hpp"

namespace ifc_sidecar::ids {
namespace audit {
// Failed expectations name codes by their stable names.
void PrintTo(Code code, std::ostream* out) {
    *out << code_id(code);
}
}  // namespace audit
namespace {

using audit::Code;

// One specification for `version` that applies to `applicable` and requires `property`.
std::string document(const std::string& version, const std::string& applicable, const std::string& property) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<ids xmlns="http://standards.buildingsmart.org/IDS" xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <info><title>t</title></info>
  <specifications>
    <specification name="s" ifcVersion=")" +
           version + R"(">
      <applicability maxOccurs="unbounded"><entity><name>)" +
           applicable + R"(</name></entity></applicability>
      <requirements>)" +
           property + R"(</requirements>
    </specification>
  </specifications>
</ids>)";
}

std::string simple(const std::string& value) {
    return "<simpleValue>" + value + "</simpleValue>";
}

std::string property(const std::string& set, const std::string& name, const std::string& data_type = "",
                     const std::string& value = "") {
    std::string out = "<property";
    if (!data_type.empty()) out += " dataType=\"" + data_type + "\"";
    out += "><propertySet>" + (set.starts_with("<") ? set : simple(set)) + "</propertySet><baseName>" +
           (name.starts_with("<") ? name : simple(name)) + "</baseName>";
    if (!value.empty()) out += "<value>" + (value.starts_with("<") ? value : simple(value)) + "</value>";
    return out + "</property>";
}

std::string enumeration(std::initializer_list<const char*> values) {
    std::string out = R"(<xs:restriction base="xs:string">)";
    for (const char* v : values) out += std::string(R"(<xs:enumeration value=")") + v + "\"/>";
    return out + "</xs:restriction>";
}

struct Case {
    const char* name;
    std::string version;
    std::string applicable;
    std::string property;
    std::vector<Code> expected;  // the property-set problems, in order; empty: none
};

bool is_property_set_code(Code code) {
    return code == Code::ReservedPropertySetName || code == Code::PropertySetNotApplicable ||
           code == Code::UnknownStandardProperty || code == Code::StandardDataTypeMismatch ||
           code == Code::StandardEnumerationValue;
}

TEST(AuditPropertySets, TableOfDocuments) {
    const std::string wall = simple("IFCWALL");
    const Case cases[] = {
        // Sound documents.
        {"standard property with its type",
         "IFC4",
         wall,
         property("Pset_WallCommon", "FireRating", "IFCLABEL"),
         {}},
        {"no data type given", "IFC4", wall, property("Pset_WallCommon", "FireRating"), {}},
        {"enumeration value of the standard",
         "IFC4",
         wall,
         property("Pset_WallCommon", "Status", "IFCLABEL", "EXISTING"),
         {}},
        {"every value of an enumeration is the standard's",
         "IFC4",
         wall,
         property("Pset_WallCommon", "Status", "IFCLABEL", enumeration({"NEW", "DEMOLISH"})),
         {}},
        {"a measure of the same unit kind",
         "IFC4",
         wall,
         property("Qto_WallBaseQuantities", "Width", "IFCPOSITIVELENGTHMEASURE"),
         {}},
        {"an empty value is no value of the enumeration to judge",
         "IFC4",
         wall,
         property("Pset_WallCommon", "Status", "IFCLABEL", "<simpleValue></simpleValue>"),
         {}},
        {"custom set without the reserved prefix",
         "IFC4",
         wall,
         property("Foo_Bar", "Anything", "IFCREAL"),
         {}},
        {"set named for the type object's class",
         "IFC4",
         simple("IFCWALLTYPE"),
         property("Pset_WallCommon", "IsExternal", "IFCBOOLEAN"),
         {}},
        {"set named for a superclass",
         "IFC4X3_ADD2",
         simple("IFCSLAB"),
         property("Pset_ManufacturerTypeInformation", "Manufacturer", "IFCLABEL"),
         {}},
        {"IFC2X3 has no quantity sets to reserve Qto_ for",
         "IFC2X3",
         wall,
         property("Qto_WallBaseQuantities", "Width", "IFCLENGTHMEASURE"),
         {}},
        {"patterns are not held against the standard",
         "IFC4",
         wall,
         property(R"(<xs:restriction base="xs:string"><xs:pattern value="Pset_.*"/></xs:restriction>)",
                  R"(<xs:restriction base="xs:string"><xs:pattern value="Fire.*"/></xs:restriction>)",
                  "IFCREAL"),
         {}},
        // Faults.
        {"reserved Pset_ prefix for a custom set",
         "IFC4",
         wall,
         property("Pset_MyWalls", "Colour", "IFCLABEL"),
         {Code::ReservedPropertySetName}},
        {"reserved Qto_ prefix for a custom set",
         "IFC4",
         wall,
         property("Qto_Mine", "Length"),
         {Code::ReservedPropertySetName}},
        {"names are case-sensitive",
         "IFC4",
         wall,
         property("Pset_wallcommon", "FireRating"),
         {Code::ReservedPropertySetName}},
        {"a set of a later version only",
         "IFC4",
         simple("IFCRAIL"),
         property("Pset_CessBetweenRails", "Width"),
         {Code::UnknownClass, Code::ReservedPropertySetName}},
        {"a property the set does not have",
         "IFC4",
         wall,
         property("Pset_WallCommon", "Colour", "IFCLABEL"),
         {Code::UnknownStandardProperty}},
        {"a data type that contradicts the standard's",
         "IFC4",
         wall,
         property("Pset_WallCommon", "FireRating", "IFCREAL"),
         {Code::StandardDataTypeMismatch}},
        {"a measure of another unit kind",
         "IFC4",
         wall,
         property("Qto_WallBaseQuantities", "Width", "IFCAREAMEASURE"),
         {Code::StandardDataTypeMismatch}},
        {"a set for another class",
         "IFC4",
         simple("IFCSLAB"),
         property("Pset_WallCommon", "FireRating"),
         {Code::PropertySetNotApplicable}},
        {"one class of an enumeration the set does not apply to",
         "IFC4",
         enumeration({"IFCWALL", "IFCDOOR"}),
         property("Pset_WallCommon", "FireRating"),
         {Code::PropertySetNotApplicable}},
        {"a value that is no value of the enumeration",
         "IFC4",
         wall,
         property("Pset_WallCommon", "Status", "IFCLABEL", enumeration({"NEW", "Nuevo"})),
         {Code::StandardEnumerationValue}},
        {"enumeration values are case-sensitive",
         "IFC4",
         wall,
         property("Pset_WallCommon", "Status", "", "new"),
         {Code::StandardEnumerationValue}},
        {"several faults of one facet",
         "IFC4",
         simple("IFCSLAB"),
         property("Pset_WallCommon", "Status", "IFCREAL", "new"),
         {Code::PropertySetNotApplicable, Code::StandardDataTypeMismatch, Code::StandardEnumerationValue}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = read_ids(document(c.version, c.applicable, c.property));
        ASSERT_TRUE(result.document) << testing_support::english(result.problems);
        std::vector<Code> found;
        for (const auto& p : result.problems)
            if (is_property_set_code(p.code) || p.code == Code::UnknownClass) found.push_back(p.code);
        EXPECT_EQ(found, c.expected) << testing_support::english(result.problems);
        if (c.expected.empty()) EXPECT_TRUE(result.valid()) << testing_support::english(result.problems);
    }
}

// What a problem says: the place (the property facet and its part) and the facts to mend it.
TEST(AuditPropertySets, ProblemsNameThePlaceAndTheFacts) {
    auto result = read_ids(document("IFC4 IFC4X3_ADD2", simple("IFCWALL"),
                                    property("Pset_WallCommon", "FireRating", "IFCREAL")));
    ASSERT_EQ(result.problems.size(), 1u) << "one problem for both versions\n"
                                          << testing_support::english(result.problems);
    const auto& problem = result.problems[0];
    EXPECT_EQ(problem.code, Code::StandardDataTypeMismatch);
    EXPECT_EQ(problem.place.specification, 0u);
    EXPECT_EQ(problem.place.section, audit::Section::Requirements);
    EXPECT_EQ(problem.place.facet, 0u);
    EXPECT_EQ(problem.place.part, "dataType");
    EXPECT_GT(problem.place.line, 0);
    EXPECT_EQ(problem.facts.found, "IFCREAL");
    EXPECT_EQ(problem.facts.expected, "IFCLABEL");
    EXPECT_EQ(problem.facts.name, "Pset_WallCommon.FireRating");
    EXPECT_EQ(audit::message(problem, audit::Language::English),
              "the standard property Pset_WallCommon.FireRating is of type IFCLABEL, not IFCREAL");

    auto unknown = read_ids(document("IFC4", simple("IFCWALL"), property("Pset_WallCommon", "Colour")));
    ASSERT_EQ(unknown.problems.size(), 1u);
    EXPECT_EQ(unknown.problems[0].place.part, "baseName");
    EXPECT_NE(unknown.problems[0].facts.expected.find("FireRating"), std::string::npos);
    auto slab = read_ids(document("IFC4", simple("IFCSLAB"), property("Pset_WallCommon", "FireRating")));
    ASSERT_EQ(slab.problems.size(), 1u);
    EXPECT_EQ(slab.problems[0].facts.ifc_class, "IFCSLAB");
    EXPECT_EQ(slab.problems[0].facts.expected, "IFCWALL");
}

}  // namespace
}  // namespace ifc_sidecar::ids
