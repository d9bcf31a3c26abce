// Restrictions that are sound in themselves, data types that exist, and values that fit what they
// are compared with.
#include <algorithm>

#include "ids/audit/rule_families.hpp"
#include "ids/value_kind.hpp"

namespace ifc_sidecar::ids::audit {

namespace {

// Where a finding belongs: the section, the position of the facet in it and the element name that
// for_each_value hands out.
struct At {
    Section section;
    std::size_t index;
    std::string part;
};

// Judges a restriction by itself, without the type it is compared with; that is check_value_fits.
// It goes from the base to each facet, then to the pairs of bounds, since a pair can be wrong
// where each facet alone is right.
void check_restriction(const Restriction& r, const At& at, Findings& findings) {
    // An empty restriction is the reader's to find: it alone knows whether facets were refused.
    if (r.simple || r.facets.empty()) return;
    // Everything below depends on the kind, so an unknown base gives one finding and ends the
    // check instead of adding doubtful ones.
    auto kind = value_kind_of_base(r.base);
    if (!kind) {
        findings.add(Code::UnknownRestrictionBase, at.section, at.index, at.part, {.found = r.base});
        return;
    }
    const bool ordered = is_numeric(*kind) || is_temporal(*kind);
    const bool text = *kind == ValueKind::String || *kind == ValueKind::AnyUri;
    for (const auto& facet : r.facets) {
        // The two suffixes cover minInclusive, maxInclusive, minExclusive and maxExclusive.
        bool bound = facet.kind.ends_with("Inclusive") || facet.kind.ends_with("Exclusive");
        bool length = facet.kind == "length" || facet.kind == "minLength" || facet.kind == "maxLength";
        bool digits = facet.kind == "totalDigits" || facet.kind == "fractionDigits";
        // For example, a minLength on a numeric base or a minInclusive on a string base is
        // reported. An enumeration is none of the three groups, so it always reaches the second
        // test, where its value must read as the base's kind. Other facets, such as pattern, are
        // left alone here.
        if ((bound && !ordered) || (length && !text) || (digits && !is_numeric(*kind)))
            findings.add(Code::FacetNotForBase, at.section, at.index, at.part,
                         {.expected = r.base, .name = facet.kind});
        else if (facet.kind == "enumeration" && !fits_kind(*kind, facet.value))
            findings.add(Code::EnumerationNotOfBase, at.section, at.index, at.part,
                         {.found = facet.value, .expected = r.base});
    }
    // Bounds that leave nothing between them.
    auto compare = [&](const std::string& a, const std::string& b) -> std::optional<int> {
        // Gives -1, 0 or 1, or nullopt when either side does not parse. The caller takes nullopt
        // as no evidence of an empty range, so an unreadable bound causes no EmptyRange finding.
        if (is_numeric(*kind)) {
            auto x = parse_number(a), y = parse_number(b);
            if (!x || !y) return std::nullopt;
            return *x < *y ? -1 : (*x > *y ? 1 : 0);
        }
        if (is_temporal(*kind)) {
            auto x = parse_temporal(*kind, a), y = parse_temporal(*kind, b);
            if (!x || !y) return std::nullopt;
            return compare_temporal(*x, *y);
        }
        return std::nullopt;
    };
    // When both forms of a bound are given, the inclusive one is used, here and in the brackets of
    // the message.
    auto lower = r.min_inclusive ? r.min_inclusive : r.min_exclusive;
    auto upper = r.max_inclusive ? r.max_inclusive : r.max_exclusive;
    if (ordered && lower && upper) {
        bool both_inclusive = r.min_inclusive && r.max_inclusive;
        // Equal bounds leave one value only if both are inclusive: [5, 5] still admits 5, while
        // (5, 5] admits nothing and is reported, as is [7, 5].
        if (auto order = compare(*lower, *upper); order && (*order > 0 || (*order == 0 && !both_inclusive)))
            findings.add(Code::EmptyRange, at.section, at.index, at.part,
                         {.found = (r.min_inclusive ? "[" : "(") + *lower + ", " + *upper +
                                   (r.max_inclusive ? "]" : ")")});
    }
    if (text) {
        // An exact length acts as both lower and upper limit. With length 5 and minLength 7, low
        // is 7 and high is 5, reported as "7..5". A missing minimum counts as 0 and a missing
        // maximum as SIZE_MAX, so a single facet cannot contradict itself.
        std::size_t low = std::max(r.min_length.value_or(0), r.length.value_or(0));
        std::size_t high = std::min(r.max_length.value_or(SIZE_MAX), r.length.value_or(SIZE_MAX));
        if (low > high ||
            (r.length && (r.length < r.min_length.value_or(0) || r.length > r.max_length.value_or(SIZE_MAX))))
            findings.add(Code::ContradictoryLengths, at.section, at.index, at.part,
                         {.found = std::to_string(low) + ".." + std::to_string(high)});
    }
}

// Every idsValue of a facet with the name of its element.
template <typename Visit>
void for_each_value(const Facet& facet, Visit&& visit) {
    // The names passed to visit end up as the part of a finding, so they must stay the element
    // names of the document. Optional values are visited only when present.
    std::visit(
        [&](const auto& f) {
            using T = std::decay_t<decltype(f)>;
            auto entity = [&](const EntityFacet& e) {
                visit(e.name, "name");
                if (e.predefined_type) visit(*e.predefined_type, "predefinedType");
            };
            if constexpr (std::is_same_v<T, EntityFacet>) {
                entity(f);
            } else if constexpr (std::is_same_v<T, PartOfFacet>) {
                // The whole's class and predefined type are reported under the same part names as
                // those of a plain entity facet.
                entity(f.entity);
            } else if constexpr (std::is_same_v<T, AttributeFacet>) {
                visit(f.name, "name");
                if (f.value) visit(*f.value, "value");
            } else if constexpr (std::is_same_v<T, PropertyFacet>) {
                visit(f.property_set, "propertySet");
                visit(f.base_name, "baseName");
                if (f.value) visit(*f.value, "value");
            } else if constexpr (std::is_same_v<T, ClassificationFacet>) {
                if (f.value) visit(*f.value, "value");
                if (f.system) visit(*f.system, "system");
            } else {
                // Takes whatever alternative is left, so a new facet type without an optional
                // value member stops compiling here instead of being skipped.
                if (f.value) visit(*f.value, "value");
            }
        },
        facet);
}

}  // namespace

// Compares the values of a restriction with the type they will meet in a model. `temporal` is set
// when that type holds a date or time, and `what` is the name of the type as the message shows it.
void check_value_fits(ifc::ValueCategory category, std::optional<ValueKind> temporal,
                      const Restriction& value, const std::string& what, Section section, std::size_t index,
                      Findings& findings) {
    using C = ifc::ValueCategory;
    const bool numeric = category == C::Real || category == C::Integer || category == C::Number;
    const bool boolean = category == C::Boolean || category == C::Logical;
    // A pattern describes text; booleans are compared as their words.
    if (numeric && !value.patterns.empty())
        findings.add(Code::FacetNotForBase, section, index, "value", {.expected = what, .name = "pattern"});
    // Collects the simple value, the enumeration and, for numeric or temporal types, the bounds,
    // so that one loop judges them all.
    std::vector<std::string> literals = value.enumeration;
    if (value.simple) literals.push_back(*value.simple);
    // Bounds are values too: a measure is bounded by numbers, a date by dates.
    for (const auto* bound :
         {&value.min_inclusive, &value.max_inclusive, &value.min_exclusive, &value.max_exclusive})
        if (*bound && (numeric || temporal)) literals.push_back(**bound);
    // A simple value declares no base, so only the compared type can judge it.
    const auto base = value.simple ? std::optional<ValueKind>() : value_kind_of_base(value.base);
    for (const auto& literal : literals) {
        if (base && !fits_kind(*base, literal)) continue;  // not of its own base: said already
        // The tests below assign in turn, so a literal yields at most one finding. For an integer
        // category "2.5" asks for Integer; for a real one "abc" asks for Decimal.
        std::optional<ValueKind> kind;
        // The comparison is exact, so "TRUE" and "1" are reported for a boolean or logical type.
        if (boolean && literal != "true" && literal != "false") kind = ValueKind::Boolean;
        if (category == C::Integer && !is_integer_literal(literal)) kind = ValueKind::Integer;
        if ((category == C::Real || category == C::Number) && !parse_number(literal))
            kind = ValueKind::Decimal;
        if (temporal && !fits_kind(*temporal, literal)) kind = temporal;
        if (kind)
            findings.add(Code::ValueNotOfType, section, index, "value",
                         {.found = literal, .expected = kind_name_en(*kind), .name = what});
    }
}

// Runs both levels of check: every value of every facet against its own base, then the value of a
// property against the data type named beside it.
void check_values(const SpecificationContext& context, Findings& findings) {
    using C = ifc::ValueCategory;
    for_each_facet(context.spec(), [&](Section section, std::size_t index, const Facet& facet) {
        for_each_value(facet, [&](const Restriction& r, const char* part) {
            check_restriction(r, {section, index, part}, findings);
        });
        const auto* property = std::get_if<PropertyFacet>(&facet);
        if (!property || property->data_type.empty()) return;
        // The type is looked up in each schema separately, as it may exist in one version and be
        // unknown in another.
        for (const ifc::Schema* schema : context.schemas()) {
            const ifc::TypeDef* type = schema->type(property->data_type);
            if (!type) {
                findings.add(Code::UnknownDataType, section, index, "dataType",
                             {.found = property->data_type, .version = schema->name()});
                continue;
            }
            if (type->kind == ifc::TypeDef::Kind::Select) {
                // A choice of types is no type a value has.
                findings.add(Code::UncheckableDataType, section, index, "dataType",
                             {.found = property->data_type, .detail = "select"});
                continue;
            }
            // The tests above concern the data type alone and run even when no value is asked for;
            // from here on there must be a value to compare.
            if (!property->value) continue;
            ifc::TypeRef ref;
            ref.name = type->name;
            C category = schema->category(ref);
            // These categories have no single literal to compare with, so they must leave before
            // check_value_fits, whose tests would let them through in silence.
            if (category == C::Aggregate || category == C::Entity || category == C::Select) {
                findings.add(Code::UncheckableDataType, section, index, "dataType",
                             {.found = property->data_type,
                              .detail = category == C::Aggregate ? "list"
                                        : category == C::Entity  ? "object"
                                                                 : "select"});
                continue;
            }
            check_value_fits(category, temporal_kind_of_ifc_type(type->upper), *property->value,
                             property->data_type, section, index, findings);
        }
    });
}

}  // namespace ifc_sidecar::ids::audit
