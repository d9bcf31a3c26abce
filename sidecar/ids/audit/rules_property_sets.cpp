// Standard property and quantity sets: the reserved name prefixes, the classes a set applies to,
// and the properties, data types and enumeration values the set defines.
#include <algorithm>
#include <set>
#include <tuple>

#include "ids/audit/rule_families.hpp"
#include "ifc/property_sets.hpp"
#include "ifc/units.hpp"

namespace ifc_sidecar::ids::audit {

namespace {

template <typename Items, typename Name>
std::string join(const Items& items, Name name) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + name(item);
    return out;
}

// The data type a document gives is the standard property's; a measure may name another measure
// of the same unit kind (IFCPOSITIVELENGTHMEASURE for IFCLENGTHMEASURE), as the value it compares
// is converted to the same SI unit.
bool same_data_type(const std::string& given, const std::string& standard) {
    if (given == standard) return true;
    auto kind = ifc::unit_kind_of_measure(standard);
    return !kind.empty() && ifc::unit_kind_of_measure(given) == kind;
}

// A specification that names several versions finds the same fault once per version; it is
// reported once, for the first.
class Once {
public:
    explicit Once(Findings& findings) : findings_(findings) {}
    void add(Code code, Section section, std::size_t index, const char* part, Facts facts) {
        auto key =
            std::make_tuple(code, section, index, facts.found, facts.expected, facts.ifc_class, facts.name);
        if (seen_.insert(std::move(key)).second) findings_.add(code, section, index, part, std::move(facts));
    }

private:
    Findings& findings_;
    std::set<std::tuple<Code, Section, std::size_t, std::string, std::string, std::string, std::string>>
        seen_;
};

void check_standard_property(const PropertyFacet& facet, const ifc::StandardPropertySet& set,
                             const ifc::StandardProperty& property, const std::string& version,
                             Section section, std::size_t index, Once& once) {
    const std::string qualified = set.name + "." + property.name;
    if (!facet.data_type.empty() && !property.data_type.empty() &&
        !same_data_type(facet.data_type, property.data_type))
        once.add(Code::StandardDataTypeMismatch, section, index, "dataType",
                 {.found = facet.data_type,
                  .expected = property.data_type,
                  .name = qualified,
                  .version = version});
    if (property.kind != ifc::StandardValueKind::Enumerated || property.enumeration.empty() || !facet.value)
        return;
    for (const auto& value : facet.value->literals().value_or(std::vector<std::string>{}))
        if (!value.empty() && std::find(property.enumeration.begin(), property.enumeration.end(), value) ==
                                  property.enumeration.end())
            once.add(Code::StandardEnumerationValue, section, index, "value",
                     {.found = value,
                      .expected = join(property.enumeration, [](const std::string& v) { return v; }),
                      .name = qualified,
                      .version = version});
}

}  // namespace

void check_property_sets(const SpecificationContext& context, Findings& findings) {
    Once once(findings);
    const auto& spec = context.spec();
    auto is_property = [](const Facet& f) { return std::holds_alternative<PropertyFacet>(f); };
    // The tables are loaded on first use: a document without property facets never needs them.
    if (std::none_of(spec.applicability.begin(), spec.applicability.end(), is_property) &&
        std::none_of(spec.requirements.begin(), spec.requirements.end(), is_property))
        return;
    for (const ifc::Schema* schema : context.schemas()) {
        const ifc::PropertySetTable* table = ifc::PropertySetTable::find(schema->name());
        if (!table) continue;
        // The classes the applicability names one by one; a pattern may reach classes no one
        // meant, so it is not held against a set.
        const EntityFacet* entity = context.applicable_entity();
        std::vector<const ifc::EntityDef*> classes;
        if (entity && entity->name.literals()) classes = context.applicable_classes(*schema);
        for_each_facet(spec, [&](Section section, std::size_t index, const Facet& facet) {
            const auto* property = std::get_if<PropertyFacet>(&facet);
            if (!property) return;
            for (const auto& set_name :
                 property->property_set.literals().value_or(std::vector<std::string>{})) {
                const ifc::StandardPropertySet* set = table->set(set_name);
                if (!set) {
                    // IFC2X3 defines no quantity sets, so no name is reserved for them there.
                    bool reserved = ifc::has_reserved_set_prefix(set_name) &&
                                    (!set_name.starts_with("Qto_") || table->has_quantity_sets());
                    if (reserved)
                        once.add(Code::ReservedPropertySetName, section, index, "propertySet",
                                 {.found = set_name, .version = schema->name()});
                    continue;
                }
                for (const ifc::EntityDef* def : classes)
                    if (!table->applies_to(*set, *def))
                        once.add(Code::PropertySetNotApplicable, section, index, "propertySet",
                                 {.found = set->name,
                                  .expected = join(set->applicable_classes,
                                                   [](const std::string& c) { return ifc::to_upper(c); }),
                                  .ifc_class = def->upper,
                                  .version = schema->name()});
                for (const auto& base : property->base_name.literals().value_or(std::vector<std::string>{})) {
                    const ifc::StandardProperty* standard = set->property(base);
                    if (!standard) {
                        once.add(Code::UnknownStandardProperty, section, index, "baseName",
                                 {.found = base,
                                  .expected = join(set->properties, [](const auto& p) { return p.name; }),
                                  .name = set->name,
                                  .version = schema->name()});
                        continue;
                    }
                    check_standard_property(*property, *set, *standard, schema->name(), section, index, once);
                }
            }
        });
    }
}

}  // namespace ifc_sidecar::ids::audit
