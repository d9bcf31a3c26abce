/*
 * Runs read_ids over one well-formed document and a table of damaged ones made mostly by editing
 * it. The valid text must come back as a typed structure: specification name, occurrence limits
 * and the material facet's enumeration. Every damaged text must leave the result invalid with at
 * least one problem, and the first problem's Spanish text must contain the phrase given for that
 * case. Because several cases are cut or patched from kValid, a change to that constant also
 * changes what they test.
 */
#include "ids/document.hpp"

#include <gtest/gtest.h>

#include "problem_text.hpp"

namespace ifc_sidecar::ids {
namespace {

const std::string kValid = R"(<?xml version="1.0" encoding="utf-8"?>
<ids xmlns="http://standards.buildingsmart.org/IDS" xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <info><title>Muros</title></info>
  <specifications>
    <specification name="Muros con material" ifcVersion="IFC4">
      <applicability maxOccurs="unbounded"><entity><name><simpleValue>IFCWALL</simpleValue></name></entity></applicability>
      <requirements><material><value><xs:restriction base="xs:string"><xs:enumeration value="Hormigón"/><xs:enumeration value="Acero"/></xs:restriction></value></material></requirements>
    </specification>
  </specifications>
</ids>)";

TEST(IdsDocument, ReadsAValidDocument) {
    auto result = read_ids(kValid);
    // Stops the test here on failure, since the lines below dereference result.document.
    ASSERT_TRUE(result.valid()) << (result.problems.empty() ? "" : testing_support::english(result.problems));
    ASSERT_EQ(result.document->specifications.size(), 1u);
    const auto& spec = result.document->specifications[0];
    EXPECT_EQ(spec.name, "Muros con material");
    // The applicability gives no minOccurs, so 1 is the default, while maxOccurs="unbounded" is
    // read as -1.
    EXPECT_EQ(spec.min_occurs, 1);
    EXPECT_EQ(spec.max_occurs, -1);
    ASSERT_EQ(spec.requirements.size(), 1u);
    const auto& material = std::get<MaterialFacet>(spec.requirements[0]);
    EXPECT_EQ(material.value->enumeration, (std::vector<std::string>{"Hormigón", "Acero"}));
}

TEST(IdsDocument, RefusesDamagedDocumentsWithAReason) {
    std::string wrong_namespace = kValid;
    // 21 is the length of the searched text, so only the namespace URI changes and the rest of the
    // document stays as valid as before.
    wrong_namespace.replace(wrong_namespace.find("buildingsmart.org/IDS"), 21, "example.org/other");
    std::string external_entity =
        R"(<?xml version="1.0"?><!DOCTYPE ids [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
        R"(<ids xmlns="http://standards.buildingsmart.org/IDS"><info><title>&x;</title></info></ids>)";
    struct Case {
        std::string name, bytes, expected_es;
    } cases[] = {
        {"empty", "", "no es un documento XML legible"},
        {"not xml", "ISO-10303-21;\nHEADER;", "no es un documento XML legible"},
        {"cut short", kValid.substr(0, kValid.size() / 2), "no es un documento XML legible"},
        {"wrong namespace", wrong_namespace, "no es un documento IDS"},
        {"schema error", R"(<ids xmlns="http://standards.buildingsmart.org/IDS"><info/></ids>)",
         "no sigue el esquema IDS"},
        {"external entity", external_entity, "no sigue el esquema IDS"},
        {"unknown class", std::string(kValid).replace(kValid.find("IFCWALL"), 7, "IFCRABBIT"),
         "no es una clase IFC"},
    };
    for (const auto& c : cases) {
        auto result = read_ids(c.bytes);
        EXPECT_FALSE(result.valid()) << c.name;
        // Guards the problems[0] access below, at the price of skipping the remaining cases.
        ASSERT_FALSE(result.problems.empty()) << c.name;
        const std::string es = testing_support::spanish(result.problems[0]);
        EXPECT_NE(es.find(c.expected_es), std::string::npos) << c.name << ": " << es;
    }
}

}  // namespace
}  // namespace ifc_sidecar::ids
