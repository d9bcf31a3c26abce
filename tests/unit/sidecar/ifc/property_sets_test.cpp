/*
 * Checks the tables of standard property and quantity sets, one table for each IFC version asked
 * for. A test starts from PropertySetTable::find with a version name, goes from the table to a set
 * and from the set to a property, then compares kind, data type and enumeration with known
 * definitions. Questions of applicability also go through the table's own schema, which supplies
 * the entity, so set and class come from the same version. The prefix test at the end needs no
 * table, as it judges the name alone.
 */
#include "ifc/property_sets.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace ifc_sidecar::ifc {
namespace {

// Throws instead of returning null, so a missing set or property fails the test with its name
// rather than crashing it. The reference points into the table and is good for as long as the
// table is.
const StandardProperty& property_of(const PropertySetTable& table, const char* set, const char* name) {
    const StandardPropertySet* found = table.set(set);
    if (!found) throw std::runtime_error(std::string("no set ") + set);
    const StandardProperty* property = found->property(name);
    if (!property) throw std::runtime_error(std::string("no property ") + set + "." + name);
    return *property;
}

// Both names must exist in the table's version, because the results of the two lookups are
// dereferenced directly. Entity names are given in upper case.
bool applies(const PropertySetTable& table, const char* set, const char* entity) {
    return table.applies_to(*table.set(set), *table.schema().entity(entity));
}

TEST(StandardPropertySets, EveryDefinitionOfEachVersionIsThere) {
    struct Case {
        const char* version;
        // Property and quantity sets counted together: 420 + 93 = 513 for IFC4 and 502 + 110 = 612
        // for IFC4X3_ADD2.
        std::size_t sets;
        bool quantity_sets;
    };
    // The published definitions: 317 sets for IFC2X3 (no quantity sets), 420 + 93 for IFC4,
    // 502 + 110 for IFC4X3_ADD2.
    for (const Case& c :
         {Case{"IFC2X3", 317, false}, Case{"IFC4", 513, true}, Case{"IFC4X3_ADD2", 612, true}}) {
        const PropertySetTable* table = PropertySetTable::find(c.version);
        // Has to stop the test on null, since the lines below go through the pointer.
        ASSERT_NE(table, nullptr) << c.version;
        EXPECT_EQ(table->sets().size(), c.sets) << c.version;
        EXPECT_EQ(table->has_quantity_sets(), c.quantity_sets) << c.version;
        // The order is by character code, so names starting with Pset_ come before those starting
        // with Qto_.
        EXPECT_TRUE(std::is_sorted(table->sets().begin(), table->sets().end(),
                                   [](const auto& a, const auto& b) { return a.name < b.name; }));
    }
    // Compares addresses: the short name has to lead to the very same table, not to an equal copy.
    // An unknown version gives null rather than the nearest one.
    EXPECT_EQ(PropertySetTable::find("IFC4X3"), PropertySetTable::find("IFC4X3_ADD2"));
    EXPECT_EQ(PropertySetTable::find("IFC5"), nullptr);
}

TEST(StandardPropertySets, KnownPropertiesWithTheirTypes) {
    struct Case {
        const char* version;
        const char* set;
        const char* property;
        StandardValueKind kind;
        const char* data_type;
    };
    // FireRating is looked up in three versions to show that each table answers for itself. The
    // remaining rows cover the other kinds of value: enumerated, quantity, bounded and reference.
    const Case cases[] = {
        {"IFC2X3", "Pset_WallCommon", "FireRating", StandardValueKind::Single, "IFCLABEL"},
        {"IFC4", "Pset_WallCommon", "FireRating", StandardValueKind::Single, "IFCLABEL"},
        {"IFC4X3_ADD2", "Pset_WallCommon", "FireRating", StandardValueKind::Single, "IFCLABEL"},
        {"IFC4", "Pset_WallCommon", "ThermalTransmittance", StandardValueKind::Single,
         "IFCTHERMALTRANSMITTANCEMEASURE"},
        {"IFC4", "Pset_WallCommon", "Status", StandardValueKind::Enumerated, "IFCLABEL"},
        {"IFC2X3", "Pset_ActuatorTypeCommon", "FailPosition", StandardValueKind::Enumerated, "IFCLABEL"},
        // A quantity's kind gives its measure.
        {"IFC4", "Qto_WallBaseQuantities", "Width", StandardValueKind::Quantity, "IFCLENGTHMEASURE"},
        {"IFC4X3_ADD2", "Qto_SlabBaseQuantities", "GrossVolume", StandardValueKind::Quantity,
         "IFCVOLUMEMEASURE"},
        {"IFC4", "Pset_AirTerminalTypeCommon", "AirFlowrateRange", StandardValueKind::Bounded,
         "IFCVOLUMETRICFLOWRATEMEASURE"},
        // A reference to another object holds no value of a data type.
        {"IFC4", "Pset_ActionRequest", "RequestSourceName", StandardValueKind::Reference, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.set + "." + c.property);
        const auto& property = property_of(*PropertySetTable::find(c.version), c.set, c.property);
        EXPECT_EQ(property.kind, c.kind);
        EXPECT_EQ(property.data_type, c.data_type);
    }
    const auto& ifc4 = *PropertySetTable::find("IFC4");
    const auto& status = property_of(ifc4, "Pset_WallCommon", "Status");
    // The whole list is compared, so the order of the values counts as well as their spelling.
    EXPECT_EQ(status.enumeration, (std::vector<std::string>{"NEW", "EXISTING", "DEMOLISH", "TEMPORARY",
                                                            "OTHER", "NOTKNOWN", "UNSET"}));
    // IFC2X3 writes these values in mixed case (FailOpen) where the IFC4 list above is in capitals
    // (NEW): values keep the spelling of their own definition and are not folded to one case.
    EXPECT_EQ(
        property_of(*PropertySetTable::find("IFC2X3"), "Pset_ActuatorTypeCommon", "FailPosition").enumeration,
        (std::vector<std::string>{"FailOpen", "FailClosed", "NotKnown", "Unset"}));
    EXPECT_NE(property_of(ifc4, "Pset_WallCommon", "ThermalTransmittance").definition.find("U-Value"),
              std::string::npos);
    EXPECT_TRUE(ifc4.set("Qto_WallBaseQuantities")->quantities);
    EXPECT_FALSE(ifc4.set("Pset_WallCommon")->quantities);
    // Names are case-sensitive, and a set of one version need not be one of another.
    EXPECT_EQ(ifc4.set("Pset_wallcommon"), nullptr);
    // The set is named correctly here, so a null result can only come from the property's
    // lower-case name.
    EXPECT_EQ(ifc4.set("Pset_WallCommon")->property("firerating"), nullptr);
    EXPECT_EQ(ifc4.set("Pset_CessBetweenRails"), nullptr);
    EXPECT_NE(PropertySetTable::find("IFC4X3_ADD2")->set("Pset_CessBetweenRails"), nullptr);
}

TEST(StandardPropertySets, ApplyToTheirClassesSubclassesAndTypes) {
    struct Case {
        const char* version;
        const char* set;
        const char* entity;
        bool applies;
    };
    // Applicability runs down the class tree and not up: a set for IFCWALL reaches
    // IFCWALLSTANDARDCASE but not IFCBUILDINGELEMENT. Between an occurrence and its type object it
    // runs both ways. IFCDOORSTYLE shows that the pairing cannot rest on adding TYPE to the class
    // name.
    const Case cases[] = {
        {"IFC4", "Pset_WallCommon", "IFCWALL", true},
        {"IFC4", "Pset_WallCommon", "IFCWALLSTANDARDCASE", true},  // a subclass
        {"IFC4", "Pset_WallCommon", "IFCWALLTYPE", true},          // the type object
        {"IFC4", "Pset_WallCommon", "IFCSLAB", false},
        {"IFC4", "Pset_WallCommon", "IFCBUILDINGELEMENT", false},       // a superclass is not the class
        {"IFC4", "Pset_ManufacturerTypeInformation", "IFCWALL", true},  // named for IfcElement
        {"IFC4", "Pset_ManufacturerTypeInformation", "IFCWALLTYPE", true},
        {"IFC4", "Pset_ManufacturerTypeInformation", "IFCSPACE", false},
        {"IFC4", "Pset_ActuatorTypeCommon", "IFCACTUATORTYPE", true},
        // Named for the type object only; its properties reach the occurrences.
        {"IFC2X3", "Pset_DistributionChamberElementTypeManhole", "IFCDISTRIBUTIONCHAMBERELEMENT", true},
        {"IFC2X3", "Pset_DoorCommon", "IFCDOORSTYLE", true},
        {"IFC2X3", "Pset_WallCommon", "IFCWALLSTANDARDCASE", true},
        // Named with a predefined type after the class (IfcSensor/CO2SENSOR).
        {"IFC4", "Pset_SensorTypeCO2Sensor", "IFCSENSOR", true},
        {"IFC4", "Pset_SensorTypeCO2Sensor", "IFCWALL", false},
        {"IFC4X3_ADD2", "Pset_WallCommon", "IFCWALL", true},
        {"IFC4X3_ADD2", "Qto_WallBaseQuantities", "IFCCOLUMN", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applies(*PropertySetTable::find(c.version), c.set, c.entity), c.applies)
            << c.version << " " << c.set << " for " << c.entity;

    const auto& ifc4 = *PropertySetTable::find("IFC4");
    // The same question from the other side: given an entity, which sets may it carry. The answer
    // should agree with applies_to, so sets named for the class, quantity sets and sets inherited
    // from IfcElement must be in it, and those of slabs and spaces must not.
    auto offered = ifc4.applicable_to(*ifc4.schema().entity("IFCWALL"));
    // The list holds pointers to sets, so the search compares the names they lead to.
    auto offers = [&](const char* name) {
        return std::any_of(offered.begin(), offered.end(), [&](const auto* s) { return s->name == name; });
    };
    EXPECT_TRUE(offers("Pset_WallCommon"));
    EXPECT_TRUE(offers("Qto_WallBaseQuantities"));
    EXPECT_TRUE(offers("Pset_ManufacturerTypeInformation"));
    EXPECT_FALSE(offers("Pset_SlabCommon"));
    EXPECT_FALSE(offers("Pset_SpaceCommon"));
}

// However a definition spells its classes (after their schema, before a predefined type), they
// are classes of the version.
TEST(StandardPropertySets, ApplicableClassesAreClassesOfTheVersion) {
    for (const char* version : {"IFC2X3", "IFC4"}) {
        const auto& table = *PropertySetTable::find(version);
        // to_upper brings each class name to the upper case in which entities are looked up. A
        // name that still carries its schema or a predefined type would find no entity, and the
        // message then gives version, set and class.
        for (const auto& set : table.sets())
            for (const auto& name : set.applicable_classes)
                EXPECT_NE(table.schema().entity(to_upper(name)), nullptr)
                    << version << " " << set.name << ": " << name;
    }
}

TEST(StandardPropertySets, ReservedPrefixes) {
    // The prefix alone decides: Pset_Custom and Qto_Mine count as reserved whether or not a
    // standard set has that name.
    for (const char* name : {"Pset_WallCommon", "Pset_Custom", "Qto_Mine"})
        EXPECT_TRUE(has_reserved_set_prefix(name));
    // Near misses: wrong case, no underscore after Pset, the prefix further inside the name, and
    // no name at all.
    for (const char* name : {"Foo_Bar", "PSET_Custom", "pset_x", "Psets", "MyPset_x", ""})
        EXPECT_FALSE(has_reserved_set_prefix(name)) << name;
}

}  // namespace
}  // namespace ifc_sidecar::ifc
