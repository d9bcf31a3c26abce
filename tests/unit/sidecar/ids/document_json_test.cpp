// The JSON form and the writer on what the buildingSMART cases do not hold: text that XML must
// escape, every optional part of a document, and the forms that must be refused with a place.
#include "ids/document_json.hpp"

#include <gtest/gtest.h>

#include "problem_text.hpp"

#include <functional>

#include "ids/writer.hpp"

namespace ifc_sidecar::ids {
namespace {

using nlohmann::json;

json simple(const std::string& text) {
    return {{"simpleValue", text}};
}

// Takes a list of pairs and not a map, since order matters and a kind can occur twice, as
// enumeration does in full_form(). Starting from json::array() makes an empty list come out as []
// and not null.
json restriction(const std::string& base, const std::vector<std::pair<std::string, std::string>>& facets) {
    json list = json::array();
    for (const auto& [kind, value] : facets) list.push_back({{"kind", kind}, {"value", value}});
    return {{"restriction", {{"base", base}, {"facets", list}}}};
}

// Holds markup characters, both quotes, the ]]> sequence, a closing tag, a line break, a tab and
// letters outside ASCII. The line break and the tab matter most where the text becomes an XML
// attribute, as a specification's name does: a parser turns them into spaces there unless they are
// written as character references, and the round trip would then differ.
const std::string kHostile = "Muros <exteriores> & \"fachada\" 'sur' ]]> </title>\n\tñandú";

// Carries no cardinality, which an entity facet may not have. The refusal test adds it a second
// time to get two applicable entities.
json entity_facet() {
    return {{"facet", "entity"}, {"name", simple("IFCWALL")}};
}

// Used in the applicability, hence without a cardinality. The mixed-case data type lets the round
// trip show that it is put in capitals.
json property_facet() {
    return {{"facet", "property"},
            {"propertySet", simple("Pset_WallCommon")},
            {"baseName", simple("FireRating")},
            {"value", simple(kHostile)},
            {"dataType", "IfcLabel"}};
}

// Must be accepted as it stands, for the refusal test changes one thing in it and expects one
// problem. That test finds its targets by position: requirements 0 to 5 are entity, attribute,
// property, classification, material and partOf, and in the applicability the property is 0 and
// the entity 1. Inserting a facet before others shifts those paths.
json full_form() {
    return {
        {"info",
         {{"title", kHostile},
          {"copyright", "© Estudio & Cía"},
          {"version", "1.2"},
          {"description", kHostile},
          {"author", "ana@example.es"},
          {"date", "2026-12-15"},
          {"purpose", "Entrega <final>"},
          {"milestone", "Proyecto de ejecución"}}},
        {"specifications",
         {{{"name", kHostile},
           {"description", kHostile},
           {"identifier", "ES-01"},
           {"instructions", kHostile},
           {"ifcVersions", {"IFC4", "IFC4X3_ADD2"}},
           {"minOccurs", 0},
           {"maxOccurs", 3},
           // Out of the schema's order on purpose: the writer puts the entity first.
           {"applicability", {property_facet(), entity_facet()}},
           {"requirementsDescription", kHostile},
           {"requirements",
            {{{"facet", "entity"},
              {"name", restriction("xs:string", {{"enumeration", "IFCWALL"}, {"enumeration", "IFCSLAB"}})},
              {"instructions", kHostile}},
             {{"facet", "attribute"},
              {"name", simple("Name")},
              {"value", restriction("xs:string", {{"maxLength", "40"},
                                                  {"pattern", "M[a-z]+ <\\d{2}> & .*"},
                                                  {"whiteSpace", "collapse"},
                                                  {"minLength", "1"}})},
              {"cardinality", "optional"},
              {"instructions", kHostile}},
             {{"facet", "property"},
              {"propertySet", simple("Pset_WallCommon")},
              {"baseName", simple("ThermalTransmittance")},
              {"value", restriction("xs:double", {{"minInclusive", "0.1"}, {"maxExclusive", "1e1"}})},
              {"dataType", "IFCTHERMALTRANSMITTANCEMEASURE"},
              {"uri", "https://example.es/props?a=1&b=2"},
              {"cardinality", "required"},
              {"instructions", kHostile}},
             {{"facet", "classification"},
              {"value", restriction("xs:string", {{"pattern", "21\\..*"}})},
              {"system", simple("Uniclass & co")},
              {"uri", "https://example.es/class"},
              {"cardinality", "prohibited"}},
             {{"facet", "material"}, {"value", nullptr}, {"cardinality", "optional"}},
             {{"facet", "partOf"},
              {"entity", {{"name", simple("IFCBUILDINGSTOREY")}, {"predefinedType", nullptr}}},
              {"relation", "IFCRELCONTAINEDINSPATIALSTRUCTURE"},
              {"cardinality", "prohibited"},
              {"instructions", kHostile}}}}}}}};
}

TEST(IdsDocumentJson, WritesAndReadsBackEveryPartOfADocument) {
    auto form = from_json(full_form());
    ASSERT_TRUE(form.document) << form.problems.front().en;
    // The reference is the form after reading, not full_form() itself, because reading normalises
    // it: IfcLabel becomes IFCLABEL.
    const json expected = to_json(*form.document);
    EXPECT_EQ(expected["specifications"][0]["applicability"][0]["dataType"], "IFCLABEL");

    const std::string written = write_ids(*form.document);
    auto reread = read_ids(written);
    // Asks for more than a readable document: the written text must also pass the audit.
    ASSERT_TRUE(reread.valid()) << testing_support::english(reread.problems) << "\n" << written;
    json again = to_json(*reread.document);
    // The form gave the property first, so the reread list is the expected one swapped: its item
    // 1, the entity, then its item 0.
    EXPECT_EQ(again["specifications"][0]["applicability"],
              json::array({expected["specifications"][0]["applicability"][1],
                           expected["specifications"][0]["applicability"][0]}));
    // With the swap confirmed, the given order is put back, so that a single comparison covers the
    // rest, where order must be kept, that of a restriction's facets included.
    again["specifications"][0]["applicability"] = expected["specifications"][0]["applicability"];
    EXPECT_EQ(again, expected) << written;
}

TEST(IdsDocumentJson, RefusesFormsWithThePlaceOfEachProblem) {
    using Change = std::function<void(json&)>;
    // One row for each refusal: the change that spoils a sound form, the exact path of the
    // problem, and a fragment of its English text.
    struct Case {
        std::string name;
        Change change;
        std::string path, en_part;
    } cases[] = {
        {"applicability facet with a cardinality",
         [](json& f) { f["specifications"][0]["applicability"][0]["cardinality"] = "optional"; },
         "specifications[0].applicability[0].cardinality", "always required"},
        {"entity with a cardinality",
         [](json& f) { f["specifications"][0]["applicability"][1]["cardinality"] = "prohibited"; },
         "specifications[0].applicability[1].cardinality", "an entity facet has no cardinality"},
        {"optional part-of",
         [](json& f) { f["specifications"][0]["requirements"][5]["cardinality"] = "optional"; },
         "specifications[0].requirements[5].cardinality", "must be required or prohibited"},
        {"unknown restriction kind",
         [](json& f) {
             // Keeps xs:double, the base the form already had, so that the kind is the single
             // fault.
             f["specifications"][0]["requirements"][2]["value"] =
                 restriction("xs:double", {{"maximum", "3"}});
         },
         "specifications[0].requirements[2].value.restriction.facets[0]",
         "'maximum' is not an XML Schema restriction"},
        {"bound that is no number",
         [](json& f) {
             // A decimal comma, where xs:double wants a point.
             f["specifications"][0]["requirements"][2]["value"] =
                 restriction("xs:double", {{"minInclusive", "1,5"}});
         },
         "specifications[0].requirements[2].value.restriction.facets[0]",
         "'1,5' is not a value of xs:double"},
        {"pattern that is no expression",
         [](json& f) {
             // The bracket is left open, so the expression cannot be parsed.
             f["specifications"][0]["requirements"][1]["value"] =
                 restriction("xs:string", {{"pattern", "M[a-"}});
         },
         "specifications[0].requirements[1].value.restriction.facets[0]",
         "not an XML Schema regular expression"},
        {"data type with a separator",
         [](json& f) { f["specifications"][0]["requirements"][2]["dataType"] = "IFC_LABEL"; },
         "specifications[0].requirements[2].dataType", "letters only"},
        {"author that is no address", [](json& f) { f["info"]["author"] = "ana"; }, "info.author", "e-mail"},
        {"date in another form", [](json& f) { f["info"]["date"] = "15/12/2026"; }, "info.date",
         "YYYY-MM-DD"},
        {"fewer allowed than required", [](json& f) { f["specifications"][0]["minOccurs"] = 4; },
         "specifications[0].minOccurs", "larger than maxOccurs"},
        {"control character", [](json& f) { f["specifications"][0]["name"] = "Muros\x01"; },
         "specifications[0].name", "control character"},
        {"value both simple and restricted",
         [](json& f) {
             // A value takes one form or the other, so the path stops at the value itself and goes
             // into neither half.
             f["specifications"][0]["requirements"][4]["value"] = {{"simpleValue", "x"},
                                                                   {"restriction", {{"base", "xs:string"}}}};
         },
         "specifications[0].requirements[4].value", "must be {\"simpleValue\""},
        {"two applicable entities",
         [](json& f) { f["specifications"][0]["applicability"].push_back(entity_facet()); },
         "specifications[0].applicability", "one entity facet at most"},
        {"unknown IFC version", [](json& f) { f["specifications"][0]["ifcVersions"] = {"IFC5"}; },
         "specifications[0].ifcVersions", "IFC2X3, IFC4 and IFC4X3_ADD2"},
        {"classification without a system",
         [](json& f) { f["specifications"][0]["requirements"][3].erase("system"); },
         "specifications[0].requirements[3].system", "is missing"},
        {"no title", [](json& f) { f["info"].erase("title"); }, "info.title", "is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form for each row, so that changes do not pile up.
        json form = full_form();
        c.change(form);
        auto result = from_json(form);
        EXPECT_FALSE(result.document);
        // One fault must give one problem, with no others following from it.
        ASSERT_EQ(result.problems.size(), 1u) << result.problems.front().en;
        EXPECT_EQ(result.problems[0].path, c.path);
        // The English is matched by a fragment and the Spanish just for being there, so the
        // wording around the fragment can change without touching the table.
        EXPECT_NE(result.problems[0].en.find(c.en_part), std::string::npos) << result.problems[0].en;
        EXPECT_FALSE(result.problems[0].es.empty());
    }
}

}  // namespace
}  // namespace ifc_sidecar::ids
