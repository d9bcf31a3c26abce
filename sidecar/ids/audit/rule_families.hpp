#pragma once
// The rule families, one file each; specification_rules() lists them in the order they run.
#include "ids/audit/rules.hpp"
#include "ids/value_kind.hpp"

namespace ifc_sidecar::ids::audit {

void check_versions(const SpecificationContext& context, Findings& findings);     // rules_versions.cpp
void check_cardinality(const SpecificationContext& context, Findings& findings);  // rules_cardinality.cpp
void check_names(const SpecificationContext& context, Findings& findings);        // rules_names.cpp
void check_attributes(const SpecificationContext& context, Findings& findings);   // rules_names.cpp
void check_part_of(const SpecificationContext& context, Findings& findings);      // rules_part_of.cpp
void check_values(const SpecificationContext& context, Findings& findings);       // rules_values.cpp
void check_property_sets(const SpecificationContext& context,
                         Findings& findings);  // rules_property_sets.cpp
void check_satisfiability(const SpecificationContext& context,
                          Findings& findings);  // rules_satisfiability.cpp

// Whether the literals of `value` fit what they are compared with (a category of IFC value, and
// the temporal kind of an IFC type such as IFCDATE); `what` names the data type or attribute.
void check_value_fits(ifc::ValueCategory category, std::optional<ValueKind> temporal,
                      const Restriction& value, const std::string& what, Section section, std::size_t index,
                      Findings& findings);

// A restriction as written, in no language: its literal values, or its patterns.
std::string written(const Restriction& restriction);

}  // namespace ifc_sidecar::ids::audit
