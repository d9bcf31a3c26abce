/*
 * Short STEP texts are read into a Model, and the tests check what is then answered about schemas,
 * units, property inheritance and instance lookup. The schema tests need no model, since
 * Schema::find gives the definitions directly. Units and Relations are each built from a model
 * that has already been read, and are then queried with that model's instances. Failures are told
 * apart by exception type: ParseError for broken or repeated text, ModelError for a schema that is
 * not known.
 */
#include <gtest/gtest.h>

#include "ifc/model.hpp"
#include "ifc/relations.hpp"
#include "ifc/units.hpp"

namespace ifc_sidecar::ifc {
namespace {

std::string model_text(const std::string& data, const std::string& schema = "IFC4") {
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(),(),'','','');\n"
           "FILE_SCHEMA(('" +
           schema + "'));\nENDSEC;\nDATA;\n" + data + "ENDSEC;\nEND-ISO-10303-21;\n";
}

TEST(IfcSchema, EntitiesInheritAttributesInFileOrder) {
    for (const char* version : {"IFC2X3", "IFC4", "IFC4X3_ADD2"}) {
        const Schema* schema = Schema::find(version);
        // This has to be an ASSERT, since the pointer is dereferenced next. It also ends the test
        // before the unchecked dereferences of Schema::find below the loop.
        ASSERT_NE(schema, nullptr) << version;
        const EntityDef* wall = schema->entity("IFCWALLSTANDARDCASE");
        ASSERT_NE(wall, nullptr) << version;
        EXPECT_TRUE(wall->is_a("IFCWALL"));
        EXPECT_TRUE(wall->is_a("IFCROOT"));
        EXPECT_FALSE(schema->entity("IFCWALL")->is_a("IFCWALLSTANDARDCASE"));
        // Inherited attributes come first, from the root of the hierarchy down, as in the argument
        // list of an instance: GlobalId is 0, OwnerHistory 1 and Name 2. An order that put a
        // class's own attributes first would read the wrong arguments.
        EXPECT_EQ(wall->attribute_index("GlobalId"), 0u) << version;
        EXPECT_EQ(wall->attribute_index("Name"), 2u) << version;
        EXPECT_NE(wall->inverse("IsDefinedBy"), nullptr) << version;
    }
    const Schema& ifc4 = *Schema::find("IFC4");
    // Eight inherited attributes, GlobalId to Tag, take positions 0 to 7, which leaves 8 for the
    // first one IFCWALL declares itself.
    EXPECT_EQ(ifc4.entity("IFCWALL")->attribute_index("PredefinedType"), 8u);
    EXPECT_TRUE(ifc4.entity("IFCCARTESIANPOINT")->has_derived("Dim"));
    EXPECT_TRUE(ifc4.entity("IFCSIUNIT")->has_derived("Dimensions")) << "redeclared as derived";
    // An attribute the entity lacks in this version gives an empty result, which must stay
    // distinct from the valid position 0.
    EXPECT_FALSE(Schema::find("IFC2X3")->entity("IFCINVENTORY")->attribute_index("PredefinedType"));
    EXPECT_EQ(Schema::find("IFC5"), nullptr);
}

TEST(IfcSchema, NamedTypesResolveToWhatTheyHold) {
    const Schema& schema = *Schema::find("IFC4");
    const EntityDef& task = *schema.entity("IFCTASK");
    const EntityDef& point = *schema.entity("IFCCARTESIANPOINT");
    const EntityDef& rendering = *schema.entity("IFCSURFACESTYLERENDERING");
    struct Case {
        const EntityDef& entity;
        const char* attribute;
        ValueCategory category;
    } cases[] = {
        {task, "IsMilestone", ValueCategory::Boolean},
        {task, "Priority", ValueCategory::Integer},
        {task, "TaskTime", ValueCategory::Entity},
        {task, "PredefinedType", ValueCategory::Enumeration},
        {task, "Name", ValueCategory::String},
        {point, "Coordinates", ValueCategory::Aggregate},
        {rendering, "DiffuseColour", ValueCategory::Select},
    };
    for (const auto& c : cases) {
        auto index = c.entity.attribute_index(c.attribute);
        // The index is dereferenced on the next line, so a missing attribute has to end the test
        // here.
        ASSERT_TRUE(index) << c.attribute;
        EXPECT_EQ(schema.category(c.entity.attributes[*index].type), c.category) << c.attribute;
    }
}

// A prefix applies to the metre before squaring, so 10000 square centimetres are 10000 * 0.01 *
// 0.01 = 1 square metre. Mass is expressed in kilograms, so 1500 grams give 1.5. The degree goes
// through its conversion factor: 180 * 0.0174532925199433 = 3.14159265358979. A label has no unit
// and time has none assigned here, so both come back unchanged.
TEST(IfcUnits, ValuesConvertToSiWithPrefixesAndConversionBasedUnits) {
    auto model =
        Model::read(model_text("#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,#9);\n"
                               "#2=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n"
                               "#3=IFCSIUNIT(*,.AREAUNIT.,.CENTI.,.SQUARE_METRE.);\n"
                               "#4=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);\n"
                               "#5=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n"
                               "#6=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433),#5);\n"
                               "#7=IFCCONVERSIONBASEDUNIT(#8,.PLANEANGLEUNIT.,'DEGREE',#6);\n"
                               "#8=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n"
                               "#9=IFCUNITASSIGNMENT((#2,#3,#4,#7,#10));\n"
                               "#10=IFCSIUNIT(*,.MASSUNIT.,$,.GRAM.);\n"
                               "#11=IFCSIUNIT(*,.LENGTHUNIT.,.KILO.,.METRE.);\n"));
    Units units(model);
    struct Case {
        const char* measure;
        double stored, si;
    } cases[] = {
        {"IFCLENGTHMEASURE", 2000, 2},
        {"IFCPOSITIVELENGTHMEASURE", 5, 0.005},
        {"IFCAREAMEASURE", 10000, 1},
        {"IFCVOLUMEMEASURE", 3, 3},
        {"IFCPLANEANGLEMEASURE", 180, 3.14159265358979},
        {"IFCMASSMEASURE", 1500, 1.5},
        {"IFCLABEL", 7, 7},
        {"IFCTIMEMEASURE", 60, 60},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(units.to_si(c.stored, c.measure, model, nullptr), c.si, 1e-9) << c.measure;
    // Instance #11, the kilometre, is not in the project's assignment #9. It counts only because
    // it is passed explicitly, turning 2 into 2000 where the project's millimetres would give
    // 0.002.
    EXPECT_NEAR(units.to_si(2, "IFCLENGTHMEASURE", model, model.get(11)), 2000, 1e-9)
        << "a value's own unit wins";
}

// The wall and its type each have a set called Pset_Muro. They must merge by name into one set,
// where the wall's Material replaces the type's and Espesor is kept from the type.
TEST(IfcRelations, OccurrencePropertiesOverrideTheTypeAndPredefinedTypesInherit) {
    auto model = Model::read(
        model_text("#1=IFCWALL('1hqIFTRjfV6AWq_bMtnZwI',$,'Muro',$,$,$,$,$,$);\n"
                   "#2=IFCWALLTYPE('0eA6m4fELI9QBIhP3wiLAp',$,$,$,$,(#5),$,$,'Fachada',.USERDEFINED.);\n"
                   "#3=IFCRELDEFINESBYTYPE('05rScmOVzMoQXOfbYdtLYj',$,$,$,(#1),#2);\n"
                   "#4=IFCPROPERTYSINGLEVALUE('Material',$,IFCLABEL('Ladrillo'),$);\n"
                   "#5=IFCPROPERTYSET('1n81bO_6nGjgypJwWUVavJ',$,'Pset_Muro',$,(#4,#6));\n"
                   "#6=IFCPROPERTYSINGLEVALUE('Espesor',$,IFCLENGTHMEASURE(0.2),$);\n"
                   "#7=IFCPROPERTYSINGLEVALUE('Material',$,IFCLABEL('Hormigon'),$);\n"
                   "#8=IFCPROPERTYSET('3b0AoFivPN6RDJO6UL_GfZ',$,'Pset_Muro',$,(#7));\n"
                   "#9=IFCRELDEFINESBYPROPERTIES('1xdwj8qGXK4hzoNbvMdXJW',$,$,$,(#1),#8);\n"));
    Relations relations(model);
    const Instance& wall = *model.get(1);
    auto sets = relations.property_sets(wall);
    ASSERT_EQ(sets.size(), 1u);
    // Two properties, not three: Material appears in both sets and must not be listed twice.
    ASSERT_EQ(sets[0].properties.size(), 2u);
    for (const auto& property : sets[0].properties) {
        if (property.name == "Material")
            EXPECT_EQ(property.values.at(0).text, "Hormigon");
        else
            EXPECT_EQ(property.values.at(0).type, "IFCLENGTHMEASURE");
    }
    // The wall leaves its own predefined type null, so the answer comes from the type. There the
    // enumeration says USERDEFINED, so the value reported is the free text 'Fachada', with
    // user_defined set.
    auto predefined = relations.predefined_type(wall);
    ASSERT_TRUE(predefined);
    EXPECT_EQ(predefined->value, "Fachada");
    EXPECT_TRUE(predefined->user_defined);
}

TEST(IfcModel, FindsInstancesListedOutOfOrderAndRefusesRepeatedNumbers) {
    auto model =
        Model::read(model_text("#7=IFCWALL('a',$,'Siete',$,$,$,$,$,$);\n"
                               "#2=IFCWALL('b',$,'Dos',$,$,$,$,$,$);\n"
                               "#30=IFCDOOR('c',$,'Treinta',$,$,$,$,$,$,$,$,$,$);\n"));
    const std::pair<std::uint64_t, const char*> names[] = {{7, "Siete"}, {2, "Dos"}, {30, "Treinta"}};
    for (const auto& [id, name] : names) {
        ASSERT_NE(model.get(id), nullptr) << id;
        EXPECT_EQ(model.text(*model.get(id), "Name"), name);
    }
    // These numbers fall below the smallest instance, in a gap between two and above the largest,
    // the places where a search over sorted numbers could return a neighbour.
    for (std::uint64_t missing : {1, 3, 31}) EXPECT_EQ(model.get(missing), nullptr) << missing;

    // Out of order or in order, the first repetition in the file is the fault named.
    for (const char* data : {"#2=IFCWALL($);\n#1=IFCWALL($);\n#2=IFCDOOR($);\n#1=IFCDOOR($);\n",
                             "#1=IFCWALL($);\n#2=IFCWALL($);\n#2=IFCDOOR($);\n#1=IFCDOOR($);\n"}) {
        try {
            Model::read(model_text(data));
            ADD_FAILURE() << "accepted: " << data;
        } catch (const step::ParseError& error) {
            EXPECT_EQ(error.line(), 10u) << error.what();
            EXPECT_NE(std::string(error.what()).find("#2 está repetida"), std::string::npos) << error.what();
        }
    }
}

TEST(IfcModel, RefusesUnknownSchemasAndDamagedFiles) {
    // The text itself is well formed, so the refusal can only come from the schema name.
    EXPECT_THROW(Model::read(model_text("#1=IFCWALL($);\n", "IFC9")), ModelError);
    // Here the schema is known and the text stops inside an argument list, so the error must be
    // the parser's.
    EXPECT_THROW(Model::read("ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n#1=IFCWALL("),
                 step::ParseError);
}

}  // namespace
}  // namespace ifc_sidecar::ifc
