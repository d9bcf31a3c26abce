/*
 * Checks a model against an IDS document and reports, for each specification, which elements meet
 * it and why the others do not. Unless a specification is set aside as invalid or as written for
 * another version, check walks the model's instances: Checker::applies picks the applicable ones,
 * and Checker::failure asks each requirement for a reason. Both go through the evaluate overloads,
 * one per facet type, where an empty result means that the facet holds. The counts gathered on the
 * way and the occurrence limits then decide the status.
 */
#include "ids/checker.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_set>

namespace ifc_sidecar::ids {

namespace {

using ifc::DataValue;
using ifc::Instance;
using Kind = step::Value::Kind;

// Absent and Empty are kept apart because an optional attribute may be absent but not empty.
enum class Presence { Absent, Empty, Present };

// The outcome of reading one attribute; value is used only when presence is Present.
struct FoundValue {
    std::string attribute;
    Presence presence = Presence::Absent;
    DataValue value;
};

// A value or a name quoted in a message is cut after this many bytes (at a character's start):
// a message is repeated for every failing element, and a value shared through a type would
// otherwise be copied into the report once per element.
constexpr std::size_t kQuotedBytes = 200;
// A whole requirement or reason, which can quote an IDS's long enumerations and patterns.
constexpr std::size_t kMessageBytes = 2000;

std::string clipped(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to where that
    // character starts. With a limit of 200 and a two-byte character at bytes 199 and 200, the cut
    // ends at 199 and the whole character is dropped. The ellipsis is added after the cut, so the
    // result can be slightly longer than the limit.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + "…";
}

std::string shown(const DataValue& value) {
    switch (value.kind) {
        case DataValue::Kind::Text:
        case DataValue::Kind::Boolean:
        case DataValue::Kind::Number:
            return "'" + clipped(value.text, kQuotedBytes) + "'";
        case DataValue::Kind::Unknown:
            return "desconocido";
        default:
            return "un objeto";
    }
}

// Every sentence built here must begin with "el valor": the entity evaluation cuts those words off
// and puts its own subject in their place.
std::string mismatch(const DataValue& value, const Restriction& restriction) {
    if (!restriction.enumeration.empty() && restriction.patterns.empty()) {
        std::string list;
        // The list is not cut here; check clips the finished reason to kMessageBytes.
        for (const auto& e : restriction.enumeration) list += (list.empty() ? "" : ", ") + e;
        return "el valor " + shown(value) + " no está entre los permitidos: " + list;
    }
    if (restriction.simple) return "el valor " + shown(value) + " no es '" + *restriction.simple + "'";
    return "el valor " + shown(value) + " no cumple la condición: " + restriction.describe();
}

// At most `shown` items, then how many more: a message about one element stays readable, and a
// report stays in proportion to the model, when thousands of names come from a shared set.
std::string join(const std::vector<std::string>& items, std::size_t shown = SIZE_MAX) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i)
        out += (out.empty() ? "" : ", ") + clipped(items[i], kQuotedBytes);
    // With 12 items and a limit of 10, the text ends in " y 2 más". The default limit, SIZE_MAX,
    // never gets here.
    if (items.size() > shown) out += " y " + std::to_string(items.size() - shown) + " más";
    return out;
}

constexpr std::size_t kShownMaterials = 10;

// Answers whether one instance meets one facet. It keeps only references and its methods are
// const, so a single object serves a whole run, as long as the Relations it was given stay alive.
class Checker {
public:
    explicit Checker(const ifc::Relations& relations) : relations_(relations), model_(relations.model()) {}

    // The facet is evaluated as Required whatever cardinality it carries: under Optional, an
    // element without the property would count as having it and be selected.
    bool applies(const Facet& facet, const Instance& instance) const {
        return std::visit(
            [&](const auto& f) { return !evaluate(f, instance, Cardinality::Required).has_value(); }, facet);
    }

    // nullopt: the requirement holds; else the reason it does not.
    std::optional<std::string> failure(const Facet& facet, const Instance& instance) const {
        return std::visit(
            [&](const auto& f) -> std::optional<std::string> {
                // The evaluation of an entity ignores its cardinality argument; Required only
                // fills the place.
                if constexpr (std::is_same_v<std::decay_t<decltype(f)>, EntityFacet>) {
                    return evaluate(f, instance, Cardinality::Required);
                } else {
                    if (f.cardinality == Cardinality::Prohibited) {
                        // A prohibited facet is evaluated as Required and the answer turned round.
                        // If the element lacks the property, evaluate gives a reason, so the
                        // prohibition holds; if evaluate gives none, the condition is met and the
                        // requirement fails.
                        if (evaluate(f, instance, Cardinality::Required)) return std::nullopt;
                        return std::string("cumple una condición prohibida");
                    }
                    // Only facets that are not prohibited get here, so the evaluate overloads need
                    // to tell Optional from the rest and nothing more.
                    return evaluate(f, instance, f.cardinality);
                }
            },
            facet);
    }

private:
    // ---- entity ----
    std::optional<std::string> evaluate(const EntityFacet& f, const Instance& instance, Cardinality) const {
        // Only the instance's own class is compared, not its ancestors: an IFCWALLSTANDARDCASE
        // does not match the name IFCWALL. The null test must come first, as def is read right
        // after it.
        if (!instance.def || !f.name.matches_text(instance.def->upper))
            return "es de la clase " + std::string(instance.type) + ", no " + f.name.describe();
        if (f.predefined_type) {
            auto type = relations_.predefined_type(instance);
            if (!type) return std::string("no tiene tipo predefinido");
            DataValue value;
            value.text = type->value;
            // A user-defined type passes by its own value or when the facet accepts the word
            // USERDEFINED.
            bool matches = f.predefined_type->matches(value) ||
                           (type->user_defined && f.predefined_type->matches_text("USERDEFINED"));
            if (!matches) {
                std::string reason = mismatch(value, *f.predefined_type);
                // Swaps the subject of the sentence: "el valor 'A' no es 'B'" becomes "el tipo
                // predefinido 'A' no es 'B'". It relies on mismatch starting with "el valor".
                return "el tipo predefinido" + reason.substr(std::string_view("el valor").size());
            }
        }
        return std::nullopt;
    }

    // ---- attribute ----
    FoundValue read_attribute(const Instance& instance, const ifc::AttributeDef& def,
                              std::size_t index) const {
        FoundValue found;
        found.attribute = def.name;
        const auto& args = model_.args(instance);
        // An instance can carry fewer arguments than its class has attributes; the ones beyond the
        // end count as absent.
        if (index >= args.size()) return found;
        const step::Value& raw = args[index];
        // Both the unset value ($) and the derived mark (*) of a STEP file leave presence at
        // Absent.
        if (raw.kind == Kind::Null || raw.kind == Kind::Derived) return found;
        found.presence = Presence::Present;
        // An empty string, an empty list and the logical unknown (.U.) are written in the file but
        // say nothing, so they are Empty and not Absent.
        if ((raw.kind == Kind::String && raw.text.empty()) || (raw.kind == Kind::List && raw.items.empty()) ||
            (raw.kind == Kind::Enum && raw.text == "U")) {
            found.presence = Presence::Empty;
            return found;
        }
        found.value = relations_.data_value(raw, ifc::to_upper(def.type.name), nullptr);
        // Catches an empty text that shows only after conversion, when the raw value was not
        // itself a string.
        if (found.value.kind == DataValue::Kind::Text && found.value.text.empty())
            found.presence = Presence::Empty;
        return found;
    }

    std::optional<std::string> evaluate(const AttributeFacet& f, const Instance& instance,
                                        Cardinality cardinality) const {
        std::vector<FoundValue> found;
        if (instance.def) {
            for (std::size_t i = 0; i < instance.def->attributes.size(); ++i) {
                const auto& def = instance.def->attributes[i];
                // The name may be a pattern and match several attributes. The index i serves for
                // both the definition and the argument, so the definition must list attributes in
                // the order of the arguments.
                if (f.name.matches_text(def.name)) found.push_back(read_attribute(instance, def, i));
            }
        }
        // Empty counts as a value here. An optional attribute left unset therefore passes below,
        // while one written as an empty string goes on to the loop and fails.
        bool any_value = std::any_of(found.begin(), found.end(),
                                     [](const FoundValue& v) { return v.presence != Presence::Absent; });
        if (!any_value) {
            if (cardinality == Cardinality::Optional) return std::nullopt;
            return "no tiene el atributo " + f.name.describe() + " (vacío o inexistente)";
        }
        std::string reason;
        // One matching attribute that fits is enough; otherwise the last one tried supplies the
        // reason. At least one is not Absent at this point, so the reason is always filled.
        for (const auto& v : found) {
            if (v.presence == Presence::Absent) continue;
            if (v.presence == Presence::Empty) {
                reason = "el atributo " + v.attribute + " está vacío";
                continue;
            }
            if (!f.value) return std::nullopt;
            if (f.value->matches(v.value)) return std::nullopt;
            reason = "en el atributo " + v.attribute + ", " + mismatch(v.value, *f.value);
        }
        return reason;
    }

    // ---- property ----
    bool property_ok(const PropertyFacet& f, const ifc::Property& property, std::string& reason) const {
        // The reason can be left set even when the result is true, if an earlier value failed and
        // a later one fitted. The caller must read it only after false.
        if (!property.supported) {
            reason =
                "la propiedad " + property.name + " es compleja o una referencia, y no se puede comprobar";
            return false;
        }
        if (property.empty || property.values.empty()) {
            reason = "la propiedad " + property.name + " no tiene valor";
            return false;
        }
        // A property with several values passes when one of them fits: for the values 1 and 5, a
        // requirement of 5 holds. If none fits, the reason is that of the last.
        for (const auto& value : property.values) {
            if (value.kind == DataValue::Kind::Unknown || value.kind == DataValue::Kind::Object) {
                reason = "la propiedad " + property.name + " no tiene un valor comprobable";
                continue;
            }
            if (value.kind == DataValue::Kind::Text && value.text.empty()) {
                reason = "la propiedad " + property.name + " está vacía";
                continue;
            }
            // The type must be the very one asked for; a measure of the same unit kind is not
            // enough. It is tested before the value, so a wrong type is what gets reported when
            // both are wrong.
            if (!f.data_type.empty() && value.type != f.data_type) {
                reason = "la propiedad " + property.name + " es de tipo " +
                         (value.type.empty() ? "sin tipo" : value.type) + ", no " + f.data_type;
                continue;
            }
            if (f.value && !f.value->matches(value)) {
                reason = "en la propiedad " + property.name + ", " + mismatch(value, *f.value);
                continue;
            }
            return true;
        }
        return false;
    }

    // Unlike an attribute, every property that the names match must pass. The set name and the
    // base name can both be patterns, so the loops visit all matches and keep the first reason.
    std::optional<std::string> evaluate(const PropertyFacet& f, const Instance& instance,
                                        Cardinality cardinality) const {
        bool any_found = false;
        bool any_ok = false;
        std::string first_reason;
        for (const auto& set : relations_.property_sets(instance)) {
            if (!f.property_set.matches_text(set.name)) continue;
            bool in_set = false;
            for (const auto& property : set.properties) {
                if (!f.base_name.matches_text(property.name)) continue;
                in_set = any_found = true;
                std::string reason;
                if (property_ok(f, property, reason))
                    any_ok = true;
                else if (first_reason.empty())
                    first_reason = reason;
            }
            // A matching set that lacks the property is itself a failure unless the facet is
            // optional. If a pattern matches two sets and only one has the property, a required
            // facet fails even though that property is right.
            if (!in_set && cardinality != Cardinality::Optional && first_reason.empty())
                first_reason = "el conjunto " + set.name + " no tiene la propiedad " + f.base_name.describe();
        }
        // Comes before first_reason is looked at, so when no set has the property the general
        // message replaces the one about a single set.
        if (!any_found) {
            if (cardinality == Cardinality::Optional) return std::nullopt;
            return "no tiene la propiedad " + f.base_name.describe() + " en el conjunto " +
                   f.property_set.describe();
        }
        // One failing match decides the result, whatever any_ok says about the others.
        if (!first_reason.empty()) return first_reason;
        if (!any_ok) return std::string("ninguna propiedad cumple el requisito");
        return std::nullopt;
    }

    // ---- classification ----
    std::optional<std::string> evaluate(const ClassificationFacet& f, const Instance& instance,
                                        Cardinality cardinality) const {
        auto classifications = relations_.classifications(instance);
        // Optional forgives only an element with no classification at all; one that has some must
        // have one that fits.
        if (classifications.empty()) {
            if (cardinality == Cardinality::Optional) return std::nullopt;
            return std::string("no tiene ninguna clasificación");
        }
        // System and value must be met by the same classification. An element with code 1 in
        // system A and code 2 in system B does not meet a request for code 2 in system A.
        for (const auto& c : classifications) {
            if (f.system && !f.system->matches_text(c.system)) continue;
            if (!f.value) return std::nullopt;
            for (const auto& value : c.values)
                if (f.value->matches_text(value)) return std::nullopt;
        }
        std::vector<std::string> seen;
        for (const auto& c : classifications)
            seen.push_back((c.system.empty() ? std::string("(sin sistema)") : c.system) +
                           (c.values.empty() ? "" : " " + c.values.front()));
        return "sus clasificaciones (" + join(seen) + ") no cumplen el requisito";
    }

    // ---- material ----
    std::optional<std::string> evaluate(const MaterialFacet& f, const Instance& instance,
                                        Cardinality cardinality) const {
        // Having a material is asked separately from its names, because a material may have
        // neither name nor category: it then meets a facet without a value but not one with a
        // value.
        if (!relations_.has_material(instance)) {
            if (cardinality == Cardinality::Optional) return std::nullopt;
            return std::string("no tiene material");
        }
        if (!f.value) return std::nullopt;
        auto names = relations_.material_names(instance);
        // One matching name is enough, so an element with several materials passes if any of them
        // is accepted.
        for (const auto& name : names)
            if (f.value->matches_text(name)) return std::nullopt;
        if (names.empty()) return std::string("su material no tiene nombre ni categoría");
        if (f.value->literals())
            return "el material " + join(names, kShownMaterials) +
                   " no está entre los permitidos: " + join(*f.value->literals());
        return "el material " + join(names, kShownMaterials) +
               " no cumple la condición: " + f.value->describe();
    }

    // ---- partOf ----
    static std::optional<ifc::Relation> relation_named(const std::string& name) {
        // An empty name gives nullopt, which the partOf evaluation takes as leave to follow every
        // relation.
        if (name == "IFCRELAGGREGATES") return ifc::Relation::Aggregates;
        if (name == "IFCRELNESTS") return ifc::Relation::Nests;
        if (name == "IFCRELASSIGNSTOGROUP") return ifc::Relation::Groups;
        if (name == "IFCRELCONTAINEDINSPATIALSTRUCTURE") return ifc::Relation::Contains;
        if (name == "IFCRELVOIDSELEMENT") return ifc::Relation::Voids;
        if (name == "IFCRELFILLSELEMENT") return ifc::Relation::Fills;
        return std::nullopt;
    }

    std::optional<std::string> evaluate(const PartOfFacet& f, const Instance& instance,
                                        Cardinality cardinality) const {
        auto relation = relation_named(f.relation);
        std::vector<const Instance*> frontier{&instance};
        // The start is marked as seen from the beginning, and each whole is queued once, so the
        // walk ends even if the relations form a cycle.
        std::unordered_set<const Instance*> seen{&instance};
        bool any_parent = false;
        while (!frontier.empty()) {
            const Instance* current = frontier.back();
            frontier.pop_back();
            for (const auto& parent : relations_.parents(*current)) {
                // A named relation must hold for every link of the chain, not only for the first.
                // For a wall contained in a storey that is aggregated into a building, the
                // building is reached when no relation is named, but not through
                // IFCRELCONTAINEDINSPATIALSTRUCTURE alone.
                if (relation && parent.relation != *relation) continue;
                any_parent = true;
                // Each whole is tested as it is found, class and predefined type alike, and the
                // first that fits ends the walk. Only the path upwards depends on whether it was
                // seen before.
                if (!evaluate(f.entity, *parent.whole, Cardinality::Required)) return std::nullopt;
                if (seen.insert(parent.whole).second) frontier.push_back(parent.whole);
            }
        }
        // An optional facet passes only when no whole was found through the accepted relations;
        // being part of the wrong thing still fails.
        if (!any_parent && cardinality == Cardinality::Optional) return std::nullopt;
        return "no forma parte de " + f.entity.name.describe() +
               (f.relation.empty() ? "" : " mediante " + f.relation);
    }

    const ifc::Relations& relations_;
    const ifc::Model& model_;
};

// The endings keep their trailing space because the caller appends the noun directly.
// describe_applicability recognises "debe tener " by its exact text.
std::string cardinality_prefix(Cardinality c) {
    switch (c) {
        case Cardinality::Optional:
            return "si lo tiene, ";
        case Cardinality::Prohibited:
            return "no debe tener ";
        default:
            return "debe tener ";
    }
}

// Puts a facet into words as a requirement. The result is shown beside each failure and is also
// the raw material of describe_applicability, which depends on how these sentences begin.
std::string describe(const Facet& facet) {
    return std::visit(
        [](const auto& f) -> std::string {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, EntityFacet>) {
                return "ser de la clase " + f.name.describe() +
                       (f.predefined_type ? " con tipo predefinido " + f.predefined_type->describe() : "");
            } else if constexpr (std::is_same_v<T, AttributeFacet>) {
                return cardinality_prefix(f.cardinality) + "el atributo " + f.name.describe() +
                       (f.value ? " con valor " + f.value->describe() : "");
            } else if constexpr (std::is_same_v<T, PropertyFacet>) {
                return cardinality_prefix(f.cardinality) + "la propiedad " + f.base_name.describe() +
                       " del conjunto " + f.property_set.describe() +
                       (f.data_type.empty() ? "" : " (" + f.data_type + ")") +
                       (f.value ? " con valor " + f.value->describe() : "");
            } else if constexpr (std::is_same_v<T, ClassificationFacet>) {
                return cardinality_prefix(f.cardinality) + "una clasificación" +
                       (f.system ? " del sistema " + f.system->describe() : "") +
                       (f.value ? " con valor " + f.value->describe() : "");
            } else if constexpr (std::is_same_v<T, MaterialFacet>) {
                return cardinality_prefix(f.cardinality) + "material" +
                       (f.value ? " " + f.value->describe() : "");
            } else {
                return std::string(f.cardinality == Cardinality::Prohibited ? "no debe formar parte de "
                                                                            : "debe formar parte de ") +
                       f.entity.name.describe() + (f.relation.empty() ? "" : " (" + f.relation + ")");
            }
        },
        facet);
}

std::string describe_applicability(const std::vector<Facet>& facets) {
    std::vector<std::string> parts;
    for (const auto& facet : facets) {
        std::string text = describe(facet);
        // Turns a requirement into a description of the elements: "debe tener material" becomes
        // "con material". The numbers 11, 16 and 21 are the lengths of the openings tested, spaces
        // included, so a change of wording in describe or cardinality_prefix must be made here
        // too.
        if (text.starts_with("debe tener "))
            text = "con " + text.substr(11);
        else if (text.starts_with("ser de la clase "))
            text = "elementos de la clase " + text.substr(16);
        else if (text.starts_with("debe formar parte de "))
            text = "que forman parte de " + text.substr(21);
        parts.push_back(text);
    }
    // join clips each part to kQuotedBytes, so a facet with a long enumeration is cut here on its
    // own.
    return parts.empty() ? "todos los elementos" : join(parts);
}

}  // namespace

// Specifications that are not applicable do not stand in the way, and a report with no
// specifications and no problems counts as passed.
bool CheckReport::all_passed() const {
    return !any_invalid() &&
           std::none_of(specifications.begin(), specifications.end(),
                        [](const SpecificationResult& s) { return s.status == SpecificationStatus::Failed; });
}

// Problems that belong to the document as a whole count as well, even when each specification was
// checked.
bool CheckReport::any_invalid() const {
    return !problems.empty() ||
           std::any_of(specifications.begin(), specifications.end(),
                       [](const SpecificationResult& s) { return s.status == SpecificationStatus::Invalid; });
}

// The word for people to read, in Spanish; status_name gives the fixed identifier for the same
// status. A new status needs a case in both.
std::string status_word(SpecificationStatus status) {
    switch (status) {
        case SpecificationStatus::Passed:
            return "aprobada";
        case SpecificationStatus::Failed:
            return "suspendida";
        case SpecificationStatus::NotApplicable:
            return "no aplicable";
        case SpecificationStatus::Invalid:
            return "no válida";
    }
    // Reached only by a value outside the enumeration. With no default in the switch, compilers
    // can warn when a status lacks its case.
    return "";
}

std::string status_name(SpecificationStatus status) {
    switch (status) {
        case SpecificationStatus::Passed:
            return "passed";
        case SpecificationStatus::Failed:
            return "failed";
        case SpecificationStatus::NotApplicable:
            return "notApplicable";
        case SpecificationStatus::Invalid:
            return "invalid";
    }
    return "";
}

// For a document without audit results: no problems are passed on, so no specification is marked
// invalid.
CheckReport check(const ifc::Relations& relations, const IdsDocument& document,
                  const std::function<void(std::size_t, std::size_t)>& progress) {
    return check(relations, document, {}, progress);
}

CheckReport check(const ifc::Relations& relations, const IdsDocument& document,
                  const std::vector<audit::Problem>& problems,
                  const std::function<void(std::size_t, std::size_t)>& progress, CheckOptions options) {
    const ifc::Model& model = relations.model();
    Checker checker(relations);
    CheckReport report;
    report.ids_title = document.title;
    report.schema = model.schema().name();
    std::vector<std::vector<audit::Problem>> invalid(document.specifications.size());
    // A problem with no specification concerns the document and goes straight to the report. One
    // whose index is past the end of the list is dropped, which keeps the access below within
    // bounds.
    for (const auto& problem : problems) {
        if (!problem.place.specification)
            report.problems.push_back(problem);
        else if (*problem.place.specification < invalid.size())
            invalid[*problem.place.specification].push_back(problem);
    }
    std::size_t index = 0;
    for (const auto& spec : document.specifications) {
        const std::size_t spec_index = index;
        if (progress) progress(index++, document.specifications.size());
        SpecificationResult result;
        result.name = spec.name;
        result.description = spec.description;
        result.identifier = spec.identifier;
        result.ifc_versions = spec.ifc_versions;
        result.applicability = describe_applicability(spec.applicability);
        // The maximum is tested first because 0..0 also has a minimum of 0 and must read as
        // prohibited, not optional.
        result.cardinality = spec.max_occurs == 0   ? "prohibida"
                             : spec.min_occurs == 0 ? "opcional"
                                                    : "obligatoria";
        if (!invalid[spec_index].empty()) {
            result.status = SpecificationStatus::Invalid;
            result.status_reason =
                "el documento IDS tiene problemas en esta especificación, que no se ha comprobado";
            result.problems = std::move(invalid[spec_index]);
            report.specifications.push_back(std::move(result));
            continue;
        }
        // A specification names the IFC versions it is written for; a model of another one is
        // none of its business.
        const bool names_model =
            spec.ifc_versions.empty() ||
            std::any_of(spec.ifc_versions.begin(), spec.ifc_versions.end(),
                        [&](const std::string& v) { return ifc::Schema::find(v) == &model.schema(); });
        // The reason is written even when any_version lets the check go on, so the result still
        // says that the versions differ. A later reason about occurrences replaces it.
        if (!names_model)
            result.status_reason = "la especificación es para " + join(spec.ifc_versions) +
                                   " y el modelo es " + model.schema().name();
        if (!names_model && !options.any_version) {
            result.status = SpecificationStatus::NotApplicable;
            report.specifications.push_back(std::move(result));
            continue;
        }
        // The first entity facet narrows the candidates to its classes.
        std::optional<std::set<std::string>> classes;
        // Takes the first entity facet with literal names; one given by a pattern is passed over.
        // This only spares work: candidates still go through all the facets below, and with no
        // such facet every instance is a candidate.
        for (const auto& facet : spec.applicability)
            if (const auto* entity = std::get_if<EntityFacet>(&facet))
                if (auto names = entity->name.literals()) {
                    classes.emplace(names->begin(), names->end());
                    break;
                }
        for (const auto& instance : model.instances()) {
            // Without a class definition there is nothing to compare, and the code below reads def
            // unchecked.
            if (!instance.def) continue;
            if (classes && !classes->contains(instance.def->upper)) continue;
            bool applicable = !spec.applicability.empty();
            for (const auto& facet : spec.applicability)
                if (!checker.applies(facet, instance)) {
                    applicable = false;
                    break;
                }
            if (!applicable) continue;
            // Each applicable element is later counted once as passed or failed, so applicable
            // equals the sum of the two.
            ++result.applicable;
            bool element_failed = false;
            // Under a maximum of 0 the element fails by existing. Its requirements are still
            // evaluated and can add more failures to the same element.
            if (spec.max_occurs == 0) {
                element_failed = true;
                result.failures.push_back({instance.id, model.text(instance, "GlobalId"), instance.def->name,
                                           model.text(instance, "Name"), "no debe haber elementos así",
                                           "la especificación prohíbe este elemento"});
            }
            // All requirements are tried, without stopping at the first that fails. An element
            // that misses three adds three failures but raises failed by one, through
            // element_failed.
            for (const auto& facet : spec.requirements) {
                auto reason = checker.failure(facet, instance);
                if (!reason) continue;
                element_failed = true;
                ElementFailure failure;
                failure.id = instance.id;
                failure.global_id = model.text(instance, "GlobalId");
                failure.ifc_class = instance.def->name;
                failure.name = model.text(instance, "Name");
                // Clipped because a requirement can quote a long enumeration and is repeated for
                // each element that fails it.
                failure.requirement = clipped(describe(facet), kMessageBytes);
                failure.reason = clipped(std::move(*reason), kMessageBytes);
                result.failures.push_back(std::move(failure));
            }
            auto global_id = model.text(instance, "GlobalId");
            if (element_failed) {
                ++result.failed;
                result.failing_global_ids.push_back(std::move(global_id));
            } else {
                ++result.passed;
                result.passing_global_ids.push_back(std::move(global_id));
            }
        }
        // A prohibited specification is judged by how many elements apply, not by its
        // requirements: none is a pass, one is enough to fail.
        if (spec.max_occurs == 0) {
            result.status =
                result.applicable == 0 ? SpecificationStatus::Passed : SpecificationStatus::Failed;
            if (result.applicable > 0)
                result.status_reason = "la especificación prohíbe estos elementos y el modelo tiene " +
                                       std::to_string(result.applicable);
        } else if (spec.min_occurs > 0 && result.applicable == 0) {
            // Without this case, a mandatory specification that matches nothing would pass below,
            // as it has no failed elements.
            result.status = SpecificationStatus::Failed;
            result.status_reason =
                "la especificación es obligatoria y ningún elemento del modelo le corresponde";
        } else {
            // An optional specification with no applicable elements has failed at 0 and so ends as
            // Passed; NotApplicable is kept for models of another version.
            result.status = result.failed == 0 ? SpecificationStatus::Passed : SpecificationStatus::Failed;
        }
        report.specifications.push_back(std::move(result));
    }
    return report;
}

}  // namespace ifc_sidecar::ids
