#include "ids/document_json.hpp"

#include "ids/audit/catalogue.hpp"

#include <algorithm>

#include "ids/vocabulary.hpp"
#include "ifc/schema.hpp"

namespace ifc_sidecar::ids {

namespace {

using nlohmann::json;

// ---- document → JSON ----

json value_json(const Restriction& r) {
    // A simple value wins over base and facets. Exactly one of the two keys is written, which
    // FormReader::value insists on when the form comes back.
    if (r.simple) return {{"simpleValue", *r.simple}};
    // Made an array from the start, because a default json is null and a restriction without
    // facets would then be written as null instead of an empty list.
    json facets = json::array();
    for (const auto& facet : r.facets) facets.push_back({{"kind", facet.kind}, {"value", facet.value}});
    return {{"restriction", {{"base", r.base}, {"facets", std::move(facets)}}}};
}

// An absent value keeps its key and gets null, which the reader takes the same way as a missing
// key.
json optional_json(const std::optional<Restriction>& r) {
    return r ? value_json(*r) : json(nullptr);
}

// These words are matched letter for letter by FormReader::cardinality.
const char* cardinality_word(Cardinality c) {
    return c == Cardinality::Optional ? "optional" : c == Cardinality::Prohibited ? "prohibited" : "required";
}

// Holds only what an entity facet and the entity nested in a part-of facet have in common;
// facet_json adds the facet word and the instructions for the first.
json entity_json(const EntityFacet& f) {
    return {{"name", value_json(f.name)}, {"predefinedType", optional_json(f.predefined_type)}};
}

// The "facet" word written here is what FormReader::facet later uses to choose the type again. The
// branches are settled at compile time for each type of the variant, and the last else is
// PartOfFacet by elimination: a type added to Facet would land there, so it needs a branch of its
// own.
json facet_json(const Facet& any) {
    return std::visit(
        [](const auto& f) -> json {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, EntityFacet>) {
                json out = entity_json(f);
                out["facet"] = "entity";
                out["instructions"] = f.instructions;
                return out;
            } else if constexpr (std::is_same_v<T, AttributeFacet>) {
                return {{"facet", "attribute"},
                        {"name", value_json(f.name)},
                        {"value", optional_json(f.value)},
                        {"cardinality", cardinality_word(f.cardinality)},
                        {"instructions", f.instructions}};
            } else if constexpr (std::is_same_v<T, PropertyFacet>) {
                return {{"facet", "property"},
                        {"propertySet", value_json(f.property_set)},
                        {"baseName", value_json(f.base_name)},
                        {"value", optional_json(f.value)},
                        {"dataType", f.data_type},
                        {"cardinality", cardinality_word(f.cardinality)},
                        {"uri", f.uri},
                        {"instructions", f.instructions}};
            } else if constexpr (std::is_same_v<T, ClassificationFacet>) {
                return {{"facet", "classification"},
                        {"value", optional_json(f.value)},
                        {"system", optional_json(f.system)},
                        {"cardinality", cardinality_word(f.cardinality)},
                        {"uri", f.uri},
                        {"instructions", f.instructions}};
            } else if constexpr (std::is_same_v<T, MaterialFacet>) {
                return {{"facet", "material"},
                        {"value", optional_json(f.value)},
                        {"cardinality", cardinality_word(f.cardinality)},
                        {"uri", f.uri},
                        {"instructions", f.instructions}};
            } else {
                return {{"facet", "partOf"},
                        {"entity", entity_json(f.entity)},
                        {"relation", f.relation},
                        {"cardinality", cardinality_word(f.cardinality)},
                        {"instructions", f.instructions}};
            }
        },
        any);
}

// Keeps the order, so a path such as requirements[2] in a later problem points at the third facet
// of this list.
json facets_json(const std::vector<Facet>& facets) {
    json out = json::array();
    for (const auto& facet : facets) out.push_back(facet_json(facet));
    return out;
}

// ---- JSON → document ----

struct TooManyProblems {};

// Reads one form. Its methods report through fail and then return something usable, so their
// callers go on without asking whether a part was faulty. What they return means something only as
// long as problems is empty.
class FormReader {
public:
    // Public because from_json takes the list out, also after a TooManyProblems has cut the
    // reading short and document() has returned nothing.
    std::vector<FormProblem> problems;

    // Only a form that is no object, or one without a list of specifications, ends the reading
    // early; a faulty info block still lets the specifications be read.
    IdsDocument document(const json& form) {
        IdsDocument doc;
        if (!form.is_object()) {
            fail("", "the form must be a JSON object", "el formulario debe ser un objeto JSON");
            return doc;
        }
        const json* info = member(form, "info", "");
        // An info that is there but null counts as a wrong type here, since member tells a null
        // value from a missing key.
        if (info && !info->is_object())
            fail("info", "must be an object", "debe ser un objeto");
        else if (!info)
            fail("info", "is missing (the title at least is required)",
                 "falta (al menos el título es obligatorio)");
        else {
            if (!info->contains("title")) fail("info.title", "is missing", "falta");
            doc.title = text(*info, "title", "info");
            doc.copyright = text(*info, "copyright", "info");
            doc.version = text(*info, "version", "info");
            doc.description = text(*info, "description", "info");
            doc.author = text(*info, "author", "info");
            doc.date = text(*info, "date", "info");
            doc.purpose = text(*info, "purpose", "info");
            doc.milestone = text(*info, "milestone", "info");
            // These run on the texts already read. A text of the wrong type arrives empty, which
            // both checks accept, so it is reported once and not twice.
            check_author(doc.author);
            check_date(doc.date);
        }
        const json* specs = member(form, "specifications", "");
        // The order matters: the pointer is tested before it is followed, and empty() is asked
        // only of an array.
        if (!specs || !specs->is_array() || specs->empty()) {
            fail("specifications", "must be a list with at least one specification",
                 "debe ser una lista con al menos una especificación");
            return doc;
        }
        for (std::size_t i = 0; i < specs->size(); ++i)
            doc.specifications.push_back(
                specification((*specs)[i], "specifications[" + std::to_string(i) + "]"));
        return doc;
    }

private:
    // Notes one problem in both languages, with the path in front of each message: path
    // "info.date" gives "info.date: must be a date written YYYY-MM-DD". The empty path, used for
    // the form as a whole, adds no prefix. Since this can throw, a call to it may not return.
    void fail(const std::string& path, const std::string& en, const std::string& es) {
        // Past this many nobody reads on, and a form of a million faulty entries would hold a
        // problem or more for each: the reading stops.
        if (problems.size() == kMaxFormProblems) throw TooManyProblems{};
        problems.push_back(
            {path, (path.empty() ? "" : path + ": ") + en, (path.empty() ? "" : path + ": ") + es});
    }

    // At the top of the form the path is empty, and the key then stands alone without a leading
    // dot.
    static std::string join(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }

    // Gives null for a missing key, but a pointer to a JSON null for a key set to null; callers
    // that treat both as absent have to test both. The pointer leads into the form itself and
    // holds only while the form lives unchanged.
    const json* member(const json& object, const char* key, const std::string&) {
        auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    // A text of the form; XML cannot carry control characters other than tab and line breaks.
    std::string text(const json& object, const char* key, const std::string& path) {
        const json* value = member(object, key, path);
        // Missing and null both read as empty without a problem. A caller for which the key is
        // required has to check for it separately, as is done for the title and the name of a
        // specification.
        if (!value || value->is_null()) return {};
        if (!value->is_string()) {
            fail(join(path, key), "must be a text", "debe ser un texto");
            return {};
        }
        std::string out = value->get<std::string>();
        // The cast is needed where char is signed: the bytes of a UTF-8 letter outside ASCII would
        // be negative there and pass for control characters. The "é" is 0xC3 0xA9, and 0xC3 would
        // compare as -61, below 0x20.
        if (std::any_of(out.begin(), out.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
            }))
            fail(join(path, key), "contains a control character", "contiene un carácter de control");
        return out;
    }

    void check_author(const std::string& author) {
        // The schema's pattern: something, '@', a domain with a dot.
        auto at = author.find('@');
        bool ok = author.empty() ||
                  (at != std::string::npos && at > 0 && author.find('@', at + 1) == std::string::npos &&
                   author.find('.', at + 1) != std::string::npos && author.find('.', at + 1) > at + 1 &&
                   author.find('.', at + 1) + 1 < author.size());
        if (!ok)
            fail("info.author", "must be an e-mail address", "debe ser una dirección de correo electrónico");
    }

    // xs:date without a time zone, as the schema takes it: four digits of year, a month and a day
    // that exists in it.
    void check_date(const std::string& date) {
        if (date.empty()) return;
        // Reads count digits from a position, or gives nothing when one is not a digit or lies
        // past the end. Four digits at most are asked for, so the sum stays far below the limit of
        // int.
        auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
            int value = 0;
            for (std::size_t i = at; i < at + count; ++i) {
                if (i >= date.size() || date[i] < '0' || date[i] > '9') return std::nullopt;
                value = value * 10 + (date[i] - '0');
            }
            return value;
        };
        // This happens before the length is checked, so it relies on digits to stop at the end of
        // a short text. "2024-02-30" gives 2024, 2 and 30 and is refused only by the day count
        // below.
        auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        // The length comes first, since date[4] and date[7] need it, and the three optionals are
        // tested before they are read.
        bool ok = date.size() == 10 && date[4] == '-' && date[7] == '-' && year && month && day &&
                  *month >= 1 && *month <= 12 && *day >= 1;
        if (ok) {
            // February stands at 29 and is cut to 28 below for a common year. The month is known
            // to be 1 to 12 here, so the index stays within 0 to 11.
            static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            // A century is a leap year only when 400 divides it: 2000 is one, 1900 is not.
            bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
            // For "2023-02-29" the limit is 28 and the date is refused; for "2024-02-29" it is the
            // 29 of the table.
            ok = *day <= (*month == 2 && !leap ? 28 : kDays[*month - 1]);
        }
        if (!ok)
            fail("info.date", "must be a date written YYYY-MM-DD", "debe ser una fecha escrita AAAA-MM-DD");
    }

    // Reads what value_json writes. Nothing is returned only for a missing or null value, which is
    // a problem just when required is set. A malformed value gives a Restriction, empty or filled
    // as far as it went, with its problem already noted.
    std::optional<Restriction> value(const json& object, const char* key, const std::string& path,
                                     bool required) {
        const json* v = member(object, key, path);
        std::string here = join(path, key);
        if (!v || v->is_null()) {
            if (required) fail(here, "is missing", "falta");
            return std::nullopt;
        }
        // The two contains() being equal means that both keys are there or neither is; exactly one
        // has to be.
        if (!v->is_object() || (v->contains("simpleValue") == v->contains("restriction"))) {
            fail(here, "must be {\"simpleValue\": text} or {\"restriction\": {...}}",
                 "debe ser {\"simpleValue\": texto} o {\"restriction\": {...}}");
            return Restriction{};
        }
        Restriction r;
        if (v->contains("simpleValue")) {
            // Set even when the text comes back empty, so that the result still counts as a simple
            // value and not as a restriction.
            r.simple = text(*v, "simpleValue", here);
            return r;
        }
        // On a const json, operator[] must not be used with a key that is missing; the test above
        // has made sure that this one is there.
        const json& restriction = (*v)["restriction"];
        std::string rpath = here + ".restriction";
        if (!restriction.is_object()) {
            fail(rpath, "must be an object", "debe ser un objeto");
            return r;
        }
        // Read before the facets, because facet_problem is given the base along with the refused
        // facet.
        r.base = text(restriction, "base", rpath);
        const json* facets = member(restriction, "facets", rpath);
        // A restriction with a base and no facets raises no problem here.
        if (!facets || facets->is_null()) return r;
        if (!facets->is_array()) {
            fail(rpath + ".facets", "must be a list", "debe ser una lista");
            return r;
        }
        // A faulty facet is reported and skipped, and the ones after it are still read, so a
        // single pass names them all up to the limit.
        for (std::size_t i = 0; i < facets->size(); ++i) {
            const json& facet = (*facets)[i];
            std::string fpath = rpath + ".facets[" + std::to_string(i) + "]";
            if (!facet.is_object()) {
                fail(fpath, "must be an object with a kind and a value",
                     "debe ser un objeto con kind y value");
                continue;
            }
            // Braces evaluate from left to right, so a problem with the kind is listed before one
            // with the value.
            RestrictionFacet item{text(facet, "kind", fpath), text(facet, "value", fpath)};
            // A facet that add refuses is reported at its place in the form, with the wording
            // taken from the audit catalogue in both languages.
            if (auto error = r.add(item.kind, item.value); error != FacetError::None) {
                audit::Problem problem = facet_problem(error, item, r.base);
                fail(fpath, audit::message(problem, audit::Language::English),
                     audit::message(problem, audit::Language::Spanish));
            }
        }
        return r;
    }

    // Returns nothing only for a word that is not accepted, after noting it. This lets facet tell
    // a wrong word from a real choice and not complain a second time. A missing or empty
    // cardinality means required.
    std::optional<Cardinality> cardinality(const json& object, const std::string& path,
                                           bool optional_allowed) {
        std::string word = text(object, "cardinality", path);
        if (word.empty() || word == "required") return Cardinality::Required;
        if (word == "prohibited") return Cardinality::Prohibited;
        if (word == "optional" && optional_allowed) return Cardinality::Optional;
        fail(
            join(path, "cardinality"),
            optional_allowed ? "must be required, optional or prohibited" : "must be required or prohibited",
            optional_allowed ? "debe ser required, optional o prohibited" : "debe ser required o prohibited");
        return std::nullopt;
    }

    // Reads the name and the predefined type alone, under the given path, so that it also serves
    // the entity inside a part-of facet. The instructions are left to the caller.
    EntityFacet entity(const json& object, const std::string& path) {
        EntityFacet f;
        if (auto name = value(object, "name", path, true)) f.name = std::move(*name);
        f.predefined_type = value(object, "predefinedType", path, false);
        return f;
    }

    // Reads the keys that the kinds share, checks them against the place and the kind, and then
    // builds the type the "facet" word names. It returns nothing for an entry that is no object or
    // has an unknown kind; any other fault still yields a facet.
    std::optional<Facet> facet(const json& object, const std::string& path, bool in_requirements) {
        if (!object.is_object()) {
            fail(path, "must be an object", "debe ser un objeto");
            return std::nullopt;
        }
        // Read before the kind is looked at, so a wrong type in one of these is reported whatever
        // the kind turns out to be.
        std::string kind = text(object, "facet", path);
        std::string instructions = text(object, "instructions", path);
        std::string uri = text(object, "uri", path);
        // A part-of facet can be required or prohibited, not optional.
        auto card = cardinality(object, path, kind != "partOf");
        if (!in_requirements) {
            if (card && *card != Cardinality::Required && kind != "entity")  // said below for an entity
                fail(join(path, "cardinality"), "an applicability facet is always required",
                     "una faceta de aplicabilidad siempre es obligatoria");
            if (!uri.empty() || !instructions.empty())
                fail(path, "uri and instructions belong to requirements only",
                     "uri e instrucciones solo pertenecen a los requisitos");
        }
        // After a wrong word this falls back to Required, which keeps the entity branch below from
        // reporting the same cardinality again.
        Cardinality c = card.value_or(Cardinality::Required);
        bool takes_uri = kind == "property" || kind == "classification" || kind == "material";
        if (!uri.empty() && !takes_uri)
            fail(join(path, "uri"), "only a property, classification or material facet has a uri",
                 "solo las facetas de propiedad, clasificación o material tienen uri");
        if (kind == "entity") {
            // Applies in both places. An applicability entity was passed over above, so it gets
            // this one message and not two.
            if (c != Cardinality::Required)
                fail(join(path, "cardinality"), "an entity facet has no cardinality",
                     "una faceta de entidad no tiene cardinalidad");
            EntityFacet f = entity(object, path);
            f.instructions = instructions;
            return f;
        }
        if (kind == "attribute") {
            AttributeFacet f;
            // When the name is missing, value has noted it and the facet keeps its default name;
            // the other keys are read all the same.
            if (auto name = value(object, "name", path, true)) f.name = std::move(*name);
            f.value = value(object, "value", path, false);
            f.cardinality = c;
            f.instructions = instructions;
            return f;
        }
        if (kind == "property") {
            PropertyFacet f;
            if (auto set = value(object, "propertySet", path, true)) f.property_set = std::move(*set);
            if (auto name = value(object, "baseName", path, true)) f.base_name = std::move(*name);
            f.value = value(object, "value", path, false);
            // Upper case first, then the letters test: "IfcLabel" becomes "IFCLABEL" and passes,
            // while a digit, a space or an underscore is refused. An empty text passes, as all_of
            // holds for no characters, and stands for no data type.
            f.data_type = ifc::to_upper(text(object, "dataType", path));
            if (!std::all_of(f.data_type.begin(), f.data_type.end(),
                             [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
                fail(join(path, "dataType"), "must be the name of an IFC data type, letters only",
                     "debe ser el nombre de un tipo de dato IFC, solo letras");
            f.cardinality = c;
            f.uri = uri;
            f.instructions = instructions;
            return f;
        }
        if (kind == "classification") {
            ClassificationFacet f;
            f.value = value(object, "value", path, false);
            // The type allows a missing system, but the form must give one.
            f.system = value(object, "system", path, true);
            f.cardinality = c;
            f.uri = uri;
            f.instructions = instructions;
            return f;
        }
        if (kind == "material") {
            MaterialFacet f;
            f.value = value(object, "value", path, false);
            f.cardinality = c;
            f.uri = uri;
            f.instructions = instructions;
            return f;
        }
        if (kind == "partOf") {
            PartOfFacet f;
            // A missing, null or otherwise non-object entity gets the same message. The test has
            // to precede the call, since entity() expects an object.
            const json* nested = member(object, "entity", path);
            if (!nested || !nested->is_object())
                fail(join(path, "entity"), "is missing", "falta");
            else
                f.entity = entity(*nested, join(path, "entity"));
            // Unlike the data type, the relation is checked and kept as written, without a change
            // of case. Empty means any relation and is not looked up.
            f.relation = text(object, "relation", path);
            if (!f.relation.empty() && !is_partof_relation(f.relation))
                fail(join(path, "relation"), "is not an IFC relation a part-of facet can name",
                     "no es una relación IFC que admita la faceta de parte de");
            f.cardinality = c;
            f.instructions = instructions;
            return f;
        }
        // A missing "facet" key ends up here too, because its text is empty and matches no kind.
        fail(join(path, "facet"), "must be entity, attribute, property, classification, material or partOf",
             "debe ser entity, attribute, property, classification, material o partOf");
        return std::nullopt;
    }

    // A missing or null list is an empty one, with no problem. Entries that facet could not build
    // are left out, so a position in the result can differ from the one in the form.
    std::vector<Facet> facets(const json& spec, const char* key, const std::string& path,
                              bool in_requirements) {
        std::vector<Facet> out;
        const json* list = member(spec, key, path);
        if (!list || list->is_null()) return out;
        if (!list->is_array()) {
            fail(join(path, key), "must be a list", "debe ser una lista");
            return out;
        }
        // The index in the path is the one in the form, so it stays right after an entry has been
        // dropped.
        for (std::size_t i = 0; i < list->size(); ++i)
            if (auto f = facet((*list)[i], join(path, key) + "[" + std::to_string(i) + "]", in_requirements))
                out.push_back(std::move(*f));
        return out;
    }

    // Returns the fallback for a missing or null count, -1 for "unbounded", and nothing once a
    // problem is noted. A -1 written as a number is refused; only the word stands for no upper
    // limit.
    std::optional<int> occurs(const json& spec, const char* key, const std::string& path, int fallback) {
        const json* v = member(spec, key, path);
        if (!v || v->is_null()) return fallback;
        // The key is wrapped in a string because comparing two char pointers would compare
        // addresses and not letters.
        if (v->is_string() && v->get<std::string>() == "unbounded" && std::string(key) == "maxOccurs")
            return -1;
        // A number with a fraction part, even 1.0, is not an integer for the JSON library and is
        // refused. The upper bound makes the cast to int exact.
        if (v->is_number_integer() && v->get<long long>() >= 0 && v->get<long long>() <= 1000000)
            return static_cast<int>(v->get<long long>());
        fail(join(path, key),
             std::string(key) == "maxOccurs" ? "must be a whole number or \"unbounded\""
                                             : "must be a whole number",
             std::string(key) == "maxOccurs" ? "debe ser un número entero o \"unbounded\""
                                             : "debe ser un número entero");
        return std::nullopt;
    }

    // Reads one specification, going on past every fault but an entry that is no object. The path
    // it gets, such as specifications[0], is the start of all the paths below it.
    Specification specification(const json& spec, const std::string& path) {
        Specification out;
        if (!spec.is_object()) {
            fail(path, "must be an object", "debe ser un objeto");
            return out;
        }
        if (!spec.contains("name")) fail(join(path, "name"), "is missing", "falta");
        out.name = text(spec, "name", path);
        out.description = text(spec, "description", path);
        out.identifier = text(spec, "identifier", path);
        out.instructions = text(spec, "instructions", path);
        const json* versions = member(spec, "ifcVersions", path);
        if (!versions || !versions->is_array() || versions->empty())
            fail(join(path, "ifcVersions"), "must list at least one IFC version",
                 "debe indicar al menos una versión de IFC");
        else
            for (const auto& version : *versions) {
                // The type is tested before the text is taken, since get would throw on a number.
                // Each entry that is not accepted adds its own problem, while the accepted ones
                // are kept.
                if (version.is_string() && is_ifc_version(version.get<std::string>()))
                    out.ifc_versions.push_back(version.get<std::string>());
                else
                    fail(join(path, "ifcVersions"), "IFC versions are IFC2X3, IFC4 and IFC4X3_ADD2",
                         "las versiones de IFC son IFC2X3, IFC4 e IFC4X3_ADD2");
            }
        // Left out, the counts mean at least one and no upper limit, the same defaults that
        // Specification has.
        auto min = occurs(spec, "minOccurs", path, 1);
        auto max = occurs(spec, "maxOccurs", path, -1);
        // Compared only when both were readable and max is a real limit. Without the test for max
        // >= 0, the default of 1 and -1 would be refused as 1 > -1. With 3 and 2 the problem is
        // noted; 0 and 0 pass.
        if (min && max && *max >= 0 && *min > *max)
            fail(join(path, "minOccurs"), "is larger than maxOccurs", "es mayor que maxOccurs");
        out.min_occurs = min.value_or(1);
        out.max_occurs = max.value_or(-1);
        out.applicability = facets(spec, "applicability", path, false);
        // Counted on the facets that were read, and an entity facet with a fault in its name still
        // counts. Requirements have no such limit here.
        if (std::count_if(out.applicability.begin(), out.applicability.end(),
                          [](const Facet& f) { return std::holds_alternative<EntityFacet>(f); }) > 1)
            fail(join(path, "applicability"), "can hold one entity facet at most",
                 "admite como mucho una faceta de entidad");
        out.requirements = facets(spec, "requirements", path, true);
        out.requirements_description = text(spec, "requirementsDescription", path);
        return out;
    }
};

}  // namespace

// Writes every text even when empty, so the form gets a full set of keys. The line numbers of a
// specification are left out, as they tell where it was read and the form has no use for them.
json to_json(const IdsDocument& d) {
    json specs = json::array();
    for (const auto& s : d.specifications)
        specs.push_back({{"name", s.name},
                         {"description", s.description},
                         {"identifier", s.identifier},
                         {"instructions", s.instructions},
                         {"ifcVersions", s.ifc_versions},
                         {"minOccurs", s.min_occurs},
                         {"maxOccurs", s.max_occurs < 0 ? json("unbounded") : json(s.max_occurs)},
                         {"applicability", facets_json(s.applicability)},
                         {"requirements", facets_json(s.requirements)},
                         {"requirementsDescription", s.requirements_description}});
    // The inner lists of pairs become JSON objects because each pair starts with a text; an
    // element that did not would turn the whole list into an array.
    return {{"info",
             {{"title", d.title},
              {"copyright", d.copyright},
              {"version", d.version},
              {"description", d.description},
              {"author", d.author},
              {"date", d.date},
              {"purpose", d.purpose},
              {"milestone", d.milestone}}},
            {"specifications", std::move(specs)}};
}

// Gives either a document or problems, not both. The reader is declared outside the try block so
// that the problems it gathered outlast a TooManyProblems.
FormReadResult from_json(const json& form) {
    FormReader reader;
    FormReadResult result;
    IdsDocument document;
    try {
        document = reader.document(form);
    } catch (const TooManyProblems&) {
        // Goes straight into the list, since fail would throw again with the list full. The result
        // can therefore hold one entry more than kMaxFormProblems.
        reader.problems.push_back({"", "... the form has more problems; it was read no further",
                                   "... el formulario tiene más problemas; no se leyó más allá"});
    }
    result.problems = std::move(reader.problems);
    // Tests the list in the result, as the one in the reader has just been moved from. After a
    // cut-off reading it is not empty, so the untouched default document is not handed out.
    if (result.problems.empty()) result.document = std::move(document);
    return result;
}

}  // namespace ifc_sidecar::ids
