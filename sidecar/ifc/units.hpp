#pragma once
// The model's unit assignment, as factors that turn a stored value into SI units.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ifc_sidecar::ifc {

class Model;
struct Instance;

// The unit kind (LENGTHUNIT, AREAUNIT...) that values of a measure type are expressed in; empty
// for a type that carries no unit.
std::string_view unit_kind_of_measure(std::string_view measure_upper);
// The SI unit that values of a unit kind are converted to, and so the unit an IDS document writes
// them in: its symbol and its Spanish name.
struct SiUnit {
    std::string_view kind;  // LENGTHUNIT
    std::string_view symbol;
    std::string_view name_es;
};
std::span<const SiUnit> si_units();  // one per unit kind unit_kind_of_measure gives
// The factor of an SI prefix (MILLI -> 1e-3); 1 for none or an unknown one.
double si_prefix_factor(std::string_view prefix);

class Units {
public:
    Units() = default;
    // Reads the project's IfcUnitAssignment, if any.
    explicit Units(const Model& model);
    // The factor to SI for a unit instance (IfcSIUnit, IfcConversionBasedUnit,
    // IfcDerivedUnit...); nullopt when it cannot be worked out.
    static std::optional<double> factor_of(const Model& model, const Instance& unit);
    // Converts a value of the measure type to SI with the project's units (or `unit` when the
    // value names its own). Values of types without a unit come back unchanged.
    double to_si(double value, std::string_view measure_upper, const Model& model,
                 const Instance* unit) const;

private:
    std::optional<double> cached_factor(const Model& model, const Instance& unit) const;

    std::map<std::string, double, std::less<>> factor_by_kind_;
    // Not safe from two threads at once, like every lookup of the model.
    mutable std::unordered_map<const Instance*, std::optional<double>> cached_;
};

}  // namespace ifc_sidecar::ifc
