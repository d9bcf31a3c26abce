/*
 * Turns stored numbers into SI by finding one multiplying factor per unit. The constructor walks
 * the project's unit assignment once and keeps a factor for each unit kind. to_si then uses the
 * value's own unit when it names one, otherwise the path from measure type to unit kind to stored
 * factor. Both paths get their factors from factor_of, which descends through conversion and
 * derived units until it reaches SI units. Failure travels up as nullopt, and to_si answers with
 * the value unchanged if no factor is left to apply.
 */
#include "ifc/units.hpp"

#include <unordered_map>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "ifc/model.hpp"

namespace ifc_sidecar::ifc {

namespace {

// Matched by exact upper-case text. A measure type without a row here counts as unitless, so to_si
// leaves its values alone. A new kind on the right also needs a row in kSiUnits.
constexpr std::pair<std::string_view, std::string_view> kMeasureUnits[] = {
    {"IFCLENGTHMEASURE", "LENGTHUNIT"},
    {"IFCPOSITIVELENGTHMEASURE", "LENGTHUNIT"},
    {"IFCNONNEGATIVELENGTHMEASURE", "LENGTHUNIT"},
    {"IFCAREAMEASURE", "AREAUNIT"},
    {"IFCVOLUMEMEASURE", "VOLUMEUNIT"},
    {"IFCMASSMEASURE", "MASSUNIT"},
    {"IFCTIMEMEASURE", "TIMEUNIT"},
    {"IFCPLANEANGLEMEASURE", "PLANEANGLEUNIT"},
    {"IFCPOSITIVEPLANEANGLEMEASURE", "PLANEANGLEUNIT"},
    {"IFCSOLIDANGLEMEASURE", "SOLIDANGLEUNIT"},
    {"IFCTHERMODYNAMICTEMPERATUREMEASURE", "THERMODYNAMICTEMPERATUREUNIT"},
    {"IFCELECTRICCURRENTMEASURE", "ELECTRICCURRENTUNIT"},
    {"IFCELECTRICVOLTAGEMEASURE", "ELECTRICVOLTAGEUNIT"},
    {"IFCELECTRICRESISTANCEMEASURE", "ELECTRICRESISTANCEUNIT"},
    {"IFCENERGYMEASURE", "ENERGYUNIT"},
    {"IFCPOWERMEASURE", "POWERUNIT"},
    {"IFCFORCEMEASURE", "FORCEUNIT"},
    {"IFCPRESSUREMEASURE", "PRESSUREUNIT"},
    {"IFCFREQUENCYMEASURE", "FREQUENCYUNIT"},
    {"IFCLUMINOUSINTENSITYMEASURE", "LUMINOUSINTENSITYUNIT"},
    {"IFCLUMINOUSFLUXMEASURE", "LUMINOUSFLUXUNIT"},
    {"IFCILLUMINANCEMEASURE", "ILLUMINANCEUNIT"},
    {"IFCAMOUNTOFSUBSTANCEMEASURE", "AMOUNTOFSUBSTANCEUNIT"},
    {"IFCMASSDENSITYMEASURE", "MASSDENSITYUNIT"},
    {"IFCTHERMALTRANSMITTANCEMEASURE", "THERMALTRANSMITTANCEUNIT"},
    {"IFCTHERMALCONDUCTIVITYMEASURE", "THERMALCONDUCTANCEUNIT"},
    {"IFCVOLUMETRICFLOWRATEMEASURE", "VOLUMETRICFLOWRATEUNIT"},
    {"IFCLINEARVELOCITYMEASURE", "LINEARVELOCITYUNIT"},
};

constexpr SiUnit kSiUnits[] = {
    {"LENGTHUNIT", "m", "metro"},
    {"AREAUNIT", "m²", "metro cuadrado"},
    {"VOLUMEUNIT", "m³", "metro cúbico"},
    {"MASSUNIT", "kg", "kilogramo"},
    {"TIMEUNIT", "s", "segundo"},
    {"PLANEANGLEUNIT", "rad", "radián"},
    {"SOLIDANGLEUNIT", "sr", "estereorradián"},
    {"THERMODYNAMICTEMPERATUREUNIT", "K", "kelvin"},
    {"ELECTRICCURRENTUNIT", "A", "amperio"},
    {"ELECTRICVOLTAGEUNIT", "V", "voltio"},
    {"ELECTRICRESISTANCEUNIT", "Ω", "ohmio"},
    {"ENERGYUNIT", "J", "julio"},
    {"POWERUNIT", "W", "vatio"},
    {"FORCEUNIT", "N", "newton"},
    {"PRESSUREUNIT", "Pa", "pascal"},
    {"FREQUENCYUNIT", "Hz", "hercio"},
    {"LUMINOUSINTENSITYUNIT", "cd", "candela"},
    {"LUMINOUSFLUXUNIT", "lm", "lumen"},
    {"ILLUMINANCEUNIT", "lx", "lux"},
    {"AMOUNTOFSUBSTANCEUNIT", "mol", "mol"},
    {"MASSDENSITYUNIT", "kg/m³", "kilogramo por metro cúbico"},
    {"THERMALTRANSMITTANCEUNIT", "W/(m²·K)", "vatio por metro cuadrado y kelvin"},
    {"THERMALCONDUCTANCEUNIT", "W/(m·K)", "vatio por metro y kelvin"},
    {"VOLUMETRICFLOWRATEUNIT", "m³/s", "metro cúbico por segundo"},
    {"LINEARVELOCITYUNIT", "m/s", "metro por segundo"},
};

constexpr std::pair<std::string_view, double> kPrefixes[] = {
    {"EXA", 1e18},  {"PETA", 1e15},  {"TERA", 1e12},   {"GIGA", 1e9},   {"MEGA", 1e6},   {"KILO", 1e3},
    {"HECTO", 1e2}, {"DECA", 1e1},   {"DECI", 1e-1},   {"CENTI", 1e-2}, {"MILLI", 1e-3}, {"MICRO", 1e-6},
    {"NANO", 1e-9}, {"PICO", 1e-12}, {"FEMTO", 1e-15}, {"ATTO", 1e-18},
};

// Peels nested type wrappers, so IFCLENGTHMEASURE(0.3048) yields the inner 0.3048. Null passes
// through, and a wrapper with no items comes back as itself, which number_of then rejects.
const step::Value* unwrap(const step::Value* value) {
    while (value && value->kind == step::Value::Kind::Typed && !value->items.empty())
        value = &value->items.front();
    return value;
}

std::optional<double> number_of(const step::Value* value) {
    value = unwrap(value);
    if (!value || (value->kind != step::Value::Kind::Real && value->kind != step::Value::Kind::Integer))
        return std::nullopt;
    // Integers take this path too, so an exponent written -3 becomes -3.0. strtod follows the C
    // locale, whose decimal sign must stay a point for these literals.
    return std::strtod(value->text.c_str(), nullptr);
}

// Callers rely on the empty result for anything that is not an enumeration: a missing Prefix gives
// factor 1, and a missing UnitType makes the constructor skip the unit.
std::string enum_of(const step::Value* value) {
    return value && value->kind == step::Value::Kind::Enum ? value->text : std::string();
}

// Units built of units may share their parts (a derived unit listing one element nine times, each
// naming another such unit): a factor worked out is kept for the rest of the walk, so that each
// unit is worked out once. A failure is not kept, since it may come from the depth alone; it
// stops its parent at once, so it costs no more than the path to it.
using Factors = std::unordered_map<const Instance*, double>;

// Declared ahead because the two functions call each other: factor_at looks up and stores,
// own_factor computes and goes back through factor_at for the parts.
std::optional<double> own_factor(const Model& model, const Instance& unit, int depth, Factors& known);

std::optional<double> factor_at(const Model& model, const Instance& unit, int depth, Factors& known) {
    if (auto it = known.find(&unit); it != known.end()) return it->second;
    auto factor = own_factor(model, unit, depth, known);
    if (factor) known.emplace(&unit, *factor);
    return factor;
}

std::optional<double> own_factor(const Model& model, const Instance& unit, int depth, Factors& known) {
    // The depth limit is also what ends a cycle. A unit that leads back to itself is not yet in
    // `known` while it is being worked out, so only the count stops the recursion, once depth
    // reaches 9.
    if (depth > 8 || !unit.def) return std::nullopt;
    if (unit.def->is_a("IFCSIUNIT")) {
        double factor = si_prefix_factor(enum_of(model.attribute(unit, "Prefix")));
        std::string name = enum_of(model.attribute(unit, "Name"));
        // The prefix is raised along with the unit: MILLI with SQUARE_METRE is (1e-3)² = 1e-6, and
        // with CUBIC_METRE 1e-9.
        if (name.starts_with("SQUARE_")) return factor * factor;
        if (name.starts_with("CUBIC_")) return factor * factor * factor;
        // KILO with GRAM gives 1e3 * 1e-3 = 1, and GRAM alone 1e-3.
        if (name == "GRAM") return factor * 1e-3;  // the SI unit of mass is the kilogram
        return factor;
    }
    if (unit.def->is_a("IFCCONVERSIONBASEDUNIT")) {
        const Instance* measure = nullptr;
        if (const auto* v = model.attribute(unit, "ConversionFactor")) measure = model.resolve(*v);
        if (!measure) return std::nullopt;
        auto value = number_of(model.attribute(*measure, "ValueComponent"));
        const Instance* component = nullptr;
        if (const auto* v = model.attribute(*measure, "UnitComponent")) component = model.resolve(*v);
        if (!value || !component) return std::nullopt;
        auto inner = factor_at(model, *component, depth + 1, known);
        if (!inner) return std::nullopt;
        // The factor is the stated amount times the factor of the unit it is stated in. An inch
        // given as 25.4 of MILLI METRE becomes 25.4 * 1e-3 = 0.0254.
        return *value * *inner;
    }
    if (unit.def->is_a("IFCDERIVEDUNIT")) {
        // Product of each part's factor raised to its exponent. Grams per cubic centimetre: 1e-3
        // to the power 1, times 1e-2 to the power -3, is 1e-3 * 1e6 = 1000. With no elements the
        // factor stays 1.
        double factor = 1;
        for (const Instance* element : model.references(unit, "Elements")) {
            const Instance* named = nullptr;
            if (const auto* v = model.attribute(*element, "Unit")) named = model.resolve(*v);
            auto exponent = number_of(model.attribute(*element, "Exponent"));
            // One unreadable element fails the whole unit, since a partial product would look like
            // a valid factor.
            if (!named || !exponent) return std::nullopt;
            auto inner = factor_at(model, *named, depth + 1, known);
            if (!inner) return std::nullopt;
            factor *= std::pow(*inner, *exponent);
        }
        return factor;
    }
    return std::nullopt;
}

}  // namespace

// The returned view points into the static table, so it stays valid for the life of the process.
std::string_view unit_kind_of_measure(std::string_view measure_upper) {
    for (const auto& [measure, kind] : kMeasureUnits)
        if (measure == measure_upper) return kind;
    return {};
}

std::span<const SiUnit> si_units() {
    return kSiUnits;
}

double si_prefix_factor(std::string_view prefix) {
    for (const auto& [name, factor] : kPrefixes)
        if (name == prefix) return factor;
    return 1;
}

std::optional<double> Units::factor_of(const Model& model, const Instance& unit) {
    // The map lives for one walk only. Results that outlast the call are kept in cached_ or
    // factor_by_kind_.
    Factors known;
    return factor_at(model, unit, 0, known);
}

std::optional<double> Units::cached_factor(const Model& model, const Instance& unit) const {
    // Every value that names its own unit asks again; one unit is worked out once.
    auto it = cached_.find(&unit);
    // Failures are cached here, unlike in Factors: this walk starts at depth 0, so the result does
    // not depend on where the unit was met. The key is the instance's address, so one Units object
    // must stay with one model.
    if (it == cached_.end()) it = cached_.emplace(&unit, factor_of(model, unit)).first;
    return it->second;
}

Units::Units(const Model& model) {
    for (const Instance* project : model.of_type("IFCPROJECT")) {
        const Instance* assignment = nullptr;
        if (const auto* v = model.attribute(*project, "UnitsInContext")) assignment = model.resolve(*v);
        // A project without a resolvable assignment is passed over. The first one that has it
        // supplies all the factors, and the break below ends the search.
        if (!assignment) continue;
        for (const Instance* unit : model.references(*assignment, "Units")) {
            std::string kind = enum_of(model.attribute(*unit, "UnitType"));
            if (kind.empty()) continue;
            // A unit whose factor cannot be worked out leaves its kind unset. If two units share a
            // kind, the later one replaces the earlier.
            if (auto factor = factor_of(model, *unit)) factor_by_kind_[kind] = *factor;
        }
        break;
    }
}

double Units::to_si(double value, std::string_view measure_upper, const Model& model,
                    const Instance* unit) const {
    // The value's own unit wins and the measure type is not consulted: 2500 with a MILLI METRE
    // unit gives 2.5 even for an untyped value. If that unit has no factor, the project's unit for
    // the measure type is tried.
    if (unit) {
        if (auto factor = cached_factor(model, *unit)) return value * *factor;
    }
    auto kind = unit_kind_of_measure(measure_upper);
    if (kind.empty()) return value;
    auto it = factor_by_kind_.find(kind);
    // A kind the project does not assign leaves the number as stored. With lengths in MILLI METRE,
    // 250 becomes 250 * 1e-3 = 0.25.
    return it == factor_by_kind_.end() ? value : value * it->second;
}

}  // namespace ifc_sidecar::ifc
