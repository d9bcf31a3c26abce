// The audit's rules, family by family: small documents of one specification each, sound and
// faulty, and the codes the audit must (and must only) find in them.
#include <gtest/gtest.h>

#include <algorithm>

#include "ids/audit/catalogue.hpp"
#include "ids/document.hpp"
#include "problem_text.hpp"

namespace ifc_sidecar::ids {
namespace {

using audit::Code;

std::string document(const std::string& specifications) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<ids xmlns="http://standards.buildingsmart.org/IDS" xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <info><title>Auditoría</title></info>
  <specifications>
)" + specifications +
           "\n  </specifications>\n</ids>\n";
}

// The parts of one specification, filled by position in the case tables. All members are strings,
// so reordering them would put text in the wrong place without a compile error. Cases that give
// just the first two are read as IFC4 with no upper limit.
struct Spec {
    std::string applicability;
    std::string requirements;
    std::string versions = "IFC4";
    std::string occurs = R"(maxOccurs="unbounded")";
    // Pasted straight after the closing quote of ifcVersion, so a value must bring its own leading
    // space.
    std::string extra_attributes{};

    // Puts the opening tag, the applicability and the requirements on a line each, so that a
    // problem's line tells which part it is in. With no requirements the element is left out
    // altogether, not written empty. Nothing is escaped here or in the helpers below, so texts
    // must already be fit for XML.
    std::string xml(const std::string& name = "Especificación") const {
        return "    <specification name=\"" + name + "\" ifcVersion=\"" + versions + "\"" + extra_attributes +
               ">\n      <applicability " + occurs + ">" + applicability + "</applicability>\n" +
               (requirements.empty() ? "" : "      <requirements>" + requirements + "</requirements>\n") +
               "    </specification>";
    }
};

std::string simple(const std::string& value) {
    return "<simpleValue>" + value + "</simpleValue>";
}

// The facets are joined texts from facet(); with none, the restriction limits nothing, which is
// the case behind EmptyRestriction.
std::string restriction(const std::string& base, const std::string& facets) {
    return "<xs:restriction base=\"" + base + "\">" + facets + "</xs:restriction>";
}

std::string facet(const std::string& kind, const std::string& value) {
    return "<xs:" + kind + " value=\"" + value + "\"/>";
}

// Takes the name and the predefined type as ready XML, from simple() or restriction(), where
// attribute() takes a plain name and wraps it itself. Leaving the second argument out writes no
// predefinedType element at all.
std::string entity(const std::string& name_value, const std::string& predefined = "") {
    return "<entity><name>" + name_value + "</name>" +
           (predefined.empty() ? "" : "<predefinedType>" + predefined + "</predefinedType>") + "</entity>";
}

std::string wall() {
    return entity(simple("IFCWALL"));
}

// The name is plain text but the value is ready XML. Without a value there is nothing to check
// against the attribute's type.
std::string attribute(const std::string& name, const std::string& value = "") {
    return "<attribute><name>" + simple(name) + "</name>" +
           (value.empty() ? "" : "<value>" + value + "</value>") + "</attribute>";
}

// Keeps the set and the base name fixed, so that the cases vary the data type and the value alone.
// The cases that lack a set or a value write their XML by hand.
std::string property(const std::string& data_type, const std::string& value) {
    return "<property dataType=\"" + data_type + "\"><propertySet>" + simple("Tarvela_Datos") +
           "</propertySet><baseName>" + simple("Dato") + "</baseName><value>" + value + "</value></property>";
}

// With an empty relation the attribute is omitted, which asks for any relation that could join
// part and whole. There is no parameter for the cardinality, hence the handwritten prohibited
// partOf in the test.
std::string part_of(const std::string& whole, const std::string& relation) {
    return "<partOf" + (relation.empty() ? "" : " relation=\"" + relation + "\"") + ">" +
           entity(simple(whole)) + "</partOf>";
}

// Keeps order and repeats, so that a comparison also catches a fault reported twice or in another
// order.
std::vector<Code> codes_of(const IdsReadResult& read) {
    std::vector<Code> codes;
    for (const auto& problem : read.problems) codes.push_back(problem.code);
    return codes;
}

struct Case {
    std::string name;
    Spec spec;
    std::vector<Code> expected;  // in the order found; empty: the specification is sound
};

// Reads each case in a document of its own and compares the whole list of codes, so an extra
// problem fails as surely as a missing one. The ASSERT leaves this function, not the calling test:
// if a case yields no document, the rest of its table goes unchecked.
void expect_codes(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_ids(document(c.spec.xml()));
        // A faulty specification must still give a document; refusal of a whole document is tested
        // apart, at the end.
        ASSERT_TRUE(read.document) << testing_support::english(read.problems);
        EXPECT_EQ(codes_of(read), c.expected) << testing_support::english(read.problems);
        for (const auto& problem : read.problems) {
            EXPECT_EQ(problem.place.specification, 0u);
            EXPECT_GT(problem.place.line, 0) << "every problem of a document read has its line";
        }
    }
}

TEST(IdsAudit, StructureAndVersions) {
    // One cause may bring several codes: the version list "IFC4 IFC5" draws two schema violations
    // and then the audit's own UnknownIfcVersion, in that order. The list of three known versions
    // is sound because the wall and its Name exist in all of them.
    expect_codes({
        {"sound", {wall(), attribute("Name")}, {}},
        {"unknown attribute of the specification",
         {wall(), attribute("Name"), "IFC4", R"(maxOccurs="unbounded")", " colour=\"red\""},
         {Code::SchemaViolation}},
        {"property without a set",
         {wall(), "<property><baseName>" + simple("A") + "</baseName></property>"},
         {Code::SchemaViolation}},
        {"version IDS does not know",
         {wall(), attribute("Name"), "IFC4 IFC5"},
         {Code::SchemaViolation, Code::SchemaViolation, Code::UnknownIfcVersion}},
        {"several versions", {wall(), attribute("Name"), "IFC2X3 IFC4 IFC4X3_ADD2"}, {}},
    });
}

TEST(IdsAudit, ClassAndPredefinedTypeNames) {
    // Names are looked up in the version the specification declares: IFC2X3 has no IFCALIGNMENT. A
    // name wrong in case alone gets its own code and not UnknownClass as well. IFCWALL's
    // enumeration has USERDEFINED, so MURO_CORTINA passes as a user's own type; that of
    // IFCALIGNMENTVERTICALSEGMENT has no such member, so SPIRAL is a fault. That class also lacks
    // Name, so its cases ask for StartDistAlong, as a second fault would break the exact match.
    expect_codes({
        {"unknown class", {entity(simple("IFCRABBIT")), attribute("Name")}, {Code::UnknownClass}},
        {"class in mixed case", {entity(simple("IfcWall")), attribute("Name")}, {Code::ClassNotUpperCase}},
        {"class of another version only",
         {entity(simple("IFCALIGNMENT")), attribute("Name"), "IFC2X3"},
         {Code::UnknownClass}},
        {"pattern no class matches",
         {entity(restriction("xs:string", facet("pattern", "IFCRAB.*"))), attribute("Name")},
         {Code::NoClassMatches}},
        {"pattern that matches",
         {entity(restriction("xs:string", facet("pattern", "IFCWALL.*"))), attribute("Name")},
         {}},
        {"predefined type of the enumeration",
         {entity(simple("IFCWALL"), simple("SOLIDWALL")), attribute("Name")},
         {}},
        {"user-defined predefined type",
         {entity(simple("IFCWALL"), simple("MURO_CORTINA")), attribute("Name")},
         {}},
        {"empty predefined type", {entity(simple("IFCWALL"), simple("")), attribute("Name")}, {}},
        {"class without predefined type",
         {entity(simple("IFCPROJECT"), simple("X")), attribute("Name")},
         {Code::ClassWithoutPredefinedType}},
        {"predefined type outside a closed enumeration",
         {entity(simple("IFCALIGNMENTVERTICALSEGMENT"), simple("SPIRAL")), attribute("StartDistAlong"),
          "IFC4X3_ADD2"},
         {Code::UnknownPredefinedType}},
        {"predefined type of a closed enumeration",
         {entity(simple("IFCALIGNMENTVERTICALSEGMENT"), simple("CLOTHOID")), attribute("StartDistAlong"),
          "IFC4X3_ADD2"},
         {}},
    });
}

TEST(IdsAudit, AttributeNamesPerApplicableClass) {
    // The two enumeration facets are alternatives, so this names both classes. Both have Name, but
    // IFCDOORTYPE lacks OverallWidth, which shows whether each listed class is checked.
    const std::string door_and_type = entity(
        restriction("xs:string", facet("enumeration", "IFCDOOR") + facet("enumeration", "IFCDOORTYPE")));
    // Dim is computed and ContainedInStructure is the far end of a relationship, so neither is
    // stored in the entity. Coordinates is stored, but as a list, which a simple value cannot be
    // compared with. TRUE fails for IsMilestone because booleans are expected in the lower-case
    // form of XML Schema.
    expect_codes({
        {"attribute of every class", {door_and_type, attribute("Name")}, {}},
        {"attribute one class lacks", {door_and_type, attribute("OverallWidth")}, {Code::UnknownAttribute}},
        {"names are case-sensitive", {wall(), attribute("name")}, {Code::UnknownAttribute}},
        {"derived attribute",
         {entity(simple("IFCCARTESIANPOINT")), attribute("Dim")},
         {Code::DerivedOrInverseAttribute}},
        {"inverse attribute", {wall(), attribute("ContainedInStructure")}, {Code::DerivedOrInverseAttribute}},
        {"value of a list",
         {entity(simple("IFCCARTESIANPOINT")), attribute("Coordinates", simple("0"))},
         {Code::UncheckableAttributeValue}},
        {"attribute in the applicability", {wall() + attribute("Tag"), attribute("Name")}, {}},
        // Of classes named by a pattern, some may lack the attribute; all of them is a fault.
        {"attribute some classes of a pattern have",
         {entity(restriction("xs:string", facet("pattern", "IFC.*TYPE"))), attribute("PredefinedType")},
         {}},
        {"attribute no class of a pattern has",
         {entity(restriction("xs:string", facet("pattern", "IFCWALL.*"))), attribute("Anchura")},
         {Code::UnknownAttribute}},
        {"boolean written in capitals",
         {entity(simple("IFCTASK")), attribute("IsMilestone", simple("TRUE"))},
         {Code::ValueNotOfType}},
    });
    // The problem names the attribute, the class and the version, and says how to mend it.
    auto read = read_ids(document(Spec{door_and_type, attribute("OverallWidth")}.xml("Puertas")));
    ASSERT_EQ(read.problems.size(), 1u);
    // Positions are shown counted from one. The line is 7 because document() puts four lines
    // before the specification, whose tag is on 5, its applicability on 6 and its requirements on
    // 7. IFCDOOR is not named, as it has the attribute.
    EXPECT_EQ(audit::full_text(read.problems[0], audit::Language::Spanish),
              "especificación 1 «Puertas», requisito 1 (línea 7): la clase IFCDOORTYPE no tiene el atributo "
              "«OverallWidth» en IFC4 (compruebe el nombre (distingue mayúsculas) o quite IFCDOORTYPE de la "
              "aplicabilidad)");
}

TEST(IdsAudit, PartOfRelationsTheSchemaAllows) {
    // A named relation that the schema cannot put between part and whole gives RelationNotAllowed;
    // with none named, PartOfNeverHolds says that no relation could join them. IFCLINE is
    // geometry, not an object that can be nested, and IFCSLAB is no group to assign a wall to. A
    // prohibited partOf that cannot hold is simply fulfilled, so it is sound.
    expect_codes({
        {"contained in a storey",
         {wall(), part_of("IFCBUILDINGSTOREY", "IFCRELCONTAINEDINSPATIALSTRUCTURE")},
         {}},
        {"aggregated in an assembly", {wall(), part_of("IFCELEMENTASSEMBLY", "IFCRELAGGREGATES")}, {}},
        {"grouped in a system", {wall(), part_of("IFCSYSTEM", "IFCRELASSIGNSTOGROUP")}, {}},
        {"in a wall by any relation", {entity(simple("IFCDOOR")), part_of("IFCWALL", "")}, {}},
        {"a curve nested in a wall",
         {entity(simple("IFCLINE")), part_of("IFCWALL", "IFCRELNESTS")},
         {Code::RelationNotAllowed}},
        {"a wall grouped in a wall",
         {wall(), part_of("IFCSLAB", "IFCRELASSIGNSTOGROUP")},
         {Code::RelationNotAllowed}},
        {"a curve part of anything",
         {entity(simple("IFCLINE")), part_of("IFCWALL", "")},
         {Code::PartOfNeverHolds}},
        {"a prohibited partOf that cannot hold",
         {entity(simple("IFCLINE")), R"(<partOf relation="IFCRELNESTS" cardinality="prohibited">)" +
                                         entity(simple("IFCWALL")) + "</partOf>"},
         {}},
    });
}

TEST(IdsAudit, DataTypesAndValues) {
    // The value must fit as a whole: "+1.23s4565e+05" begins like a number, but the letter inside
    // spoils it. Dates are checked against the calendar, not just for their shape, which the
    // thirtieth of February has. A restriction's base must suit the data type too, so a date
    // cannot bound a length, nor a number a date. IFCVALUE is a choice among types, so it gives no
    // single form to check against.
    expect_codes({
        {"measure with a number", {wall(), property("IFCLENGTHMEASURE", simple("2.5"))}, {}},
        {"unknown data type", {wall(), property("IFCRABBIT", simple("1"))}, {Code::UnknownDataType}},
        {"integer that is a letter",
         {wall(), property("IFCCOUNTMEASURE", simple("a"))},
         {Code::ValueNotOfType}},
        {"real with a letter inside",
         {wall(), property("IFCREAL", simple("+1.23s4565e+05"))},
         {Code::ValueNotOfType}},
        {"date in its form", {wall(), property("IFCDATE", simple("1975-11-15"))}, {}},
        {"date out of the calendar",
         {wall(), property("IFCDATE", simple("2024-02-30"))},
         {Code::ValueNotOfType}},
        {"duration in its form", {wall(), property("IFCDURATION", simple("PT2H30M15S"))}, {}},
        {"duration without its P", {wall(), property("IFCDURATION", simple("2H"))}, {Code::ValueNotOfType}},
        {"pattern on a boolean",
         {wall(), property("IFCBOOLEAN", restriction("xs:string", facet("pattern", "t.*")))},
         {}},
        {"pattern on a number",
         {wall(), property("IFCREAL", restriction("xs:string", facet("pattern", "1.*")))},
         {Code::FacetNotForBase}},
        {"choice of types",
         {wall(), "<property dataType=\"IFCVALUE\"><propertySet>" + simple("P") + "</propertySet><baseName>" +
                      simple("A") + "</baseName></property>"},
         {Code::UncheckableDataType}},
        {"measure bounded by a date",
         {wall(), property("IFCLENGTHMEASURE", restriction("xs:date", facet("minInclusive", "1975-11-15")))},
         {Code::ValueNotOfType}},
        {"date bounded by a number",
         {wall(), property("IFCDATE", restriction("xs:double", facet("maxInclusive", "3")))},
         {Code::ValueNotOfType}},
        {"enumeration type of a predefined property",
         {wall(), property("IFCDOORPANELOPERATIONENUM", simple("X"))},
         {}},
    });
}

TEST(IdsAudit, RestrictionSoundness) {
    // Tag holds text, so a text base suits it and the restriction alone is at fault.
    auto on_tag = [](const std::string& base, const std::string& facets) {
        return Spec{wall(), attribute("Tag", restriction(base, facets))};
    };
    // The numeric counterpart. An integer base on this measure is no fault in itself: the
    // enumeration case expects one code, for "dos".
    auto on_length = [](const std::string& base, const std::string& facets) {
        return Spec{wall(), property("IFCLENGTHMEASURE", restriction(base, facets))};
    };
    // A range is empty when no value can lie in it: 2 to 2 holds one point with both bounds
    // inclusive and none when one is exclusive. A bound that cannot be read in its base is
    // BoundNotOfBase; a facet that makes no sense for the base is FacetNotForBase. A maxLength of
    // -1 gives two codes, the schema's first. The case with three properties is sound only if each
    // of them is.
    expect_codes({
        {"empty", on_tag("xs:string", ""), {Code::EmptyRestriction}},
        {"min above max",
         on_length("xs:double", facet("minInclusive", "5") + facet("maxInclusive", "2")),
         {Code::EmptyRange}},
        {"one point, inclusive",
         on_length("xs:double", facet("minInclusive", "2") + facet("maxInclusive", "2")),
         {}},
        {"one point, exclusive",
         on_length("xs:double", facet("minExclusive", "2") + facet("maxInclusive", "2")),
         {Code::EmptyRange}},
        {"bound that is no number",
         on_length("xs:double", facet("minInclusive", "a")),
         {Code::BoundNotOfBase}},
        {"length of a number", on_length("xs:double", facet("length", "3")), {Code::FacetNotForBase}},
        {"bound of a text", on_tag("xs:string", facet("minInclusive", "3")), {Code::FacetNotForBase}},
        {"enumeration off its base",
         on_length("xs:integer", facet("enumeration", "1") + facet("enumeration", "dos")),
         {Code::EnumerationNotOfBase}},
        {"lengths that contradict",
         on_tag("xs:string", facet("minLength", "5") + facet("maxLength", "3")),
         {Code::ContradictoryLengths}},
        {"pattern that is no expression", on_tag("xs:string", facet("pattern", "[a-")), {Code::BadPattern}},
        {"length that is no number",
         on_tag("xs:string", facet("maxLength", "-1")),
         {Code::SchemaViolation, Code::BadLength}},
        {"base IDS does not use",
         on_tag("xs:hexBinary", facet("enumeration", "0F")),
         {Code::UnknownRestrictionBase}},
        {"date bounds",
         {wall(), property("IFCDATE", restriction("xs:date", facet("minInclusive", "1975-11-15") +
                                                                 facet("maxInclusive", "2052-08-11")))},
         {}},
        {"date-time, time and duration bounds",
         {wall(),
          property("IFCDATETIME", restriction("xs:dateTime", facet("minExclusive", "2052-08-11T03:03:33"))) +
              property("IFCTIME", restriction("xs:time", facet("maxInclusive", "18:30:00"))) +
              property("IFCDURATION", restriction("xs:duration", facet("minInclusive", "PT2H30M15S") +
                                                                     facet("maxInclusive", "P1DT12H")))},
         {}},
        {"dates that leave nothing",
         {wall(), property("IFCDATE", restriction("xs:date", facet("minInclusive", "2052-08-11") +
                                                                 facet("maxExclusive", "1975-11-15")))},
         {Code::EmptyRange}},
        {"date bound not a date",
         {wall(), property("IFCDATE", restriction("xs:date", facet("minInclusive", "11/15/1975")))},
         {Code::BoundNotOfBase}},
    });
}

TEST(IdsAudit, CardinalityAndSatisfiability) {
    // With minOccurs and maxOccurs both 0 no applicable element may exist, so requirements would
    // have no subject. Entity requirements are set against the applicability: a wall picked as
    // SOLIDWALL is never PARTITIONING. Classes match by exact name, so IFCWALLSTANDARDCASE does
    // not satisfy IFCWALL although it is a subtype. MURO_CORTINA satisfies USERDEFINED because
    // that is how IFC marks a type with a name of its own.
    expect_codes({
        {"optional", {wall(), attribute("Name"), "IFC4", R"(minOccurs="0" maxOccurs="unbounded")"}, {}},
        {"prohibited without requirements", {wall(), "", "IFC4", R"(minOccurs="0" maxOccurs="0")"}, {}},
        {"prohibited with requirements",
         {wall(), attribute("Name"), "IFC4", R"(minOccurs="0" maxOccurs="0")"},
         {Code::ProhibitedWithRequirements}},
        // Some element of the class must exist, and that is all.
        {"required without requirements", {wall(), "", "IFC4", R"(minOccurs="1" maxOccurs="unbounded")"}, {}},
        {"minimum above maximum",
         {wall(), attribute("Name"), "IFC4", R"(minOccurs="3" maxOccurs="2")"},
         {Code::MinAboveMax}},
        {"cardinality in the applicability",
         {R"(<attribute cardinality="optional"><name>)" + simple("Name") + "</name></attribute>",
          attribute("Name")},
         {Code::SchemaViolation}},
        {"required class the applicable one can be", {wall(), wall()}, {}},
        {"required class the applicable one never is",
         {entity(simple("IFCSLAB")), wall()},
         {Code::ClassNeverMatches}},
        {"predefined type the applicable one can have",
         {entity(simple("IFCWALL"), simple("SOLIDWALL")), entity(simple("IFCWALL"), simple("SOLIDWALL"))},
         {}},
        {"predefined type the applicable one never has",
         {entity(simple("IFCWALL"), simple("SOLIDWALL")), entity(simple("IFCWALL"), simple("PARTITIONING"))},
         {Code::PredefinedTypeNeverMatches}},
        {"user-defined type asked of a named one",
         {entity(simple("IFCWALL"), simple("MURO_CORTINA")),
          entity(simple("IFCWALL"), simple("USERDEFINED"))},
         {}},
        {"subclass is not the class",
         {entity(simple("IFCWALLSTANDARDCASE")), wall()},
         {Code::ClassNeverMatches}},
    });
}

TEST(IdsAudit, OneBadSpecificationLeavesTheOthersCheckable) {
    const std::string bad = Spec{wall(), attribute("Anchura")}.xml("Mala");
    const std::string good = Spec{wall(), attribute("Name")}.xml("Buena");
    // The good one stands between two faulty ones, which shows that checking goes on after a fault
    // and that later problems get their own index.
    auto read = read_ids(document(bad + "\n" + good + "\n" + bad));
    ASSERT_TRUE(read.document) << "the document is read as a whole";
    EXPECT_FALSE(read.valid());
    EXPECT_EQ(read.invalid_specifications(), (std::vector<bool>{true, false, true}));
    ASSERT_EQ(read.problems.size(), 2u);
    // The second problem belongs to the third specification, index 2: sound specifications are
    // counted too.
    EXPECT_EQ(read.problems[1].place.specification, 2u);
    EXPECT_EQ(read.problems[1].place.specification_name, "Mala");
    EXPECT_EQ(read.problems[1].facts.name, "Anchura");

    // A schema error inside one specification is that specification's; the others are sound.
    auto schema_error = read_ids(document(
        Spec{wall(), attribute("Name"), "IFC4", R"(maxOccurs="unbounded")", " colour=\"red\""}.xml() + "\n" +
        good));
    ASSERT_TRUE(schema_error.document);
    EXPECT_EQ(schema_error.invalid_specifications(), (std::vector<bool>{true, false}));

    // A fault of the information block is the document's, and leaves every specification sound.
    std::string bad_date = document(good);
    // Must be the same text as in document(): if find() did not match, replace() would throw
    // std::out_of_range.
    const std::string title = "<title>Auditoría</title>";
    // The date goes in after the title, in day/month/year form, which xs:date does not allow.
    bad_date.replace(bad_date.find(title), title.size(), title + "<date>15/11/1975</date>");
    auto info_error = read_ids(bad_date);
    ASSERT_TRUE(info_error.document);
    ASSERT_EQ(info_error.problems.size(), 1u) << testing_support::english(info_error.problems);
    EXPECT_EQ(info_error.problems[0].code, Code::SchemaViolation);
    // The place holds no specification, since the fault lies outside them all.
    EXPECT_FALSE(info_error.problems[0].place.specification);
    EXPECT_EQ(info_error.invalid_specifications(), (std::vector<bool>{false}));

    // A document that is not one, or whose every specification is gone, is refused whole.
    EXPECT_FALSE(read_ids("<ids/>").document);
    EXPECT_FALSE(read_ids("no es XML").document);
    // Well-formed XML with its information block in order, but the schema wants at least one
    // specification.
    auto no_specifications = read_ids(document(""));
    EXPECT_FALSE(no_specifications.document);
    ASSERT_FALSE(no_specifications.problems.empty());
    EXPECT_EQ(no_specifications.problems[0].code, Code::SchemaViolation);
}

}  // namespace
}  // namespace ifc_sidecar::ids
