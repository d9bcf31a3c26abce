/*
 * Turns the bytes of an IDS XML document into an IdsDocument and a list of problems. read_ids
 * parses the bytes with libxml2, gathers schema errors, reads each specification down through its
 * facets to their value restrictions, then runs the audit rules on the result. One Problems object
 * is passed down the whole descent; each level sets its current place before going deeper, so
 * whatever is found below is stamped with the right specification, section and facet. Findings
 * from the schema, the reader and the audit are merged at the end, and the document is handed over
 * only if nothing stopped the reading.
 */
#include "ids/document.hpp"

#include <libxml/parser.h>
#include <algorithm>
#include <cstring>
#include <exception>
#include <set>

#include "ids/audit/rules.hpp"
#include "ids/ids_schema.hpp"
#include "ids/xml_handles.hpp"
#include "ifc/schema.hpp"

namespace ifc_sidecar::ids {

namespace {

constexpr const char* kIdsNamespace = "http://standards.buildingsmart.org/IDS";
constexpr const char* kXsNamespace = "http://www.w3.org/2001/XMLSchema";
// 32 MiB, 33,554,432 bytes. The limit also keeps the size within an int, which the libxml2 call in
// read_ids needs.
constexpr std::size_t kMaxDocumentBytes = 32u * 1024u * 1024u;

// Compares the namespace URI, not the prefix, so a document may bind any prefix to it. An element
// with no namespace does not match, and a null node gives false.
bool is(const xmlNode* node, const char* name, const char* ns = kIdsNamespace) {
    return node && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0 && node->ns &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0;
}

// Looks at direct children only and returns the first match. A null parent gives null, so calls
// can be nested without checking each step.
const xmlNode* child(const xmlNode* node, const char* name, const char* ns = kIdsNamespace) {
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (is(c, name, ns)) return c;
    return nullptr;
}

// Joins the text of the node and its descendants, untrimmed. libxml2 hands back an allocated copy,
// which has to be freed here.
std::string text_of(const xmlNode* node) {
    if (!node) return {};
    xmlChar* content = xmlNodeGetContent(node);
    std::string out = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return out;
}

// An attribute that is present but empty gives an empty string, while a missing one gives nullopt.
// libxml2 also returns nothing for a null or non-element node, and callers rely on that for
// optional elements.
std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string out = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return out;
}

std::string trim(std::string text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// What the reader finds, and where it is reading, so that each problem gets its place.
struct Problems {
    std::vector<audit::Problem> list;
    audit::Place place;
    // Copies the place as it is now, so later moves of the reader do not alter problems already
    // recorded.
    void add(audit::Code code, audit::Facts facts = {}) { list.push_back({code, place, std::move(facts)}); }
};

int line_of(const xmlNode* node) {
    return node ? static_cast<int>(xmlGetLineNo(node)) : 0;
}

// idsValue: <simpleValue> or <xs:restriction>.
Restriction read_value(const xmlNode* node, Problems& problems) {
    Restriction r;
    // A simpleValue wins over a restriction and its text is kept as written, spaces included. With
    // neither, or with a null node, the restriction comes back empty.
    if (const xmlNode* simple = child(node, "simpleValue")) {
        r.simple = text_of(simple);
        return r;
    }
    const xmlNode* restriction = child(node, "restriction", kXsNamespace);
    if (!restriction) return r;
    r.base = attribute(restriction, "base").value_or("");
    bool any_facet = false;
    for (const xmlNode* c = restriction->children; c; c = c->next) {
        // The name is compared with itself, so in effect only the XML Schema namespace is tested;
        // unfamiliar facet names get through and are judged by Restriction::add.
        if (c->type != XML_ELEMENT_NODE || !is(c, reinterpret_cast<const char*>(c->name), kXsNamespace))
            continue;
        RestrictionFacet facet{reinterpret_cast<const char*>(c->name), attribute(c, "value").value_or("")};
        // Annotations and nested types carry no value to check against.
        if (facet.kind == "annotation" || facet.kind == "simpleType") continue;
        // Set before the facet is validated, so a restriction whose only facet is malformed is
        // reported for that facet and not as empty too.
        any_facet = true;
        if (auto error = r.add(facet.kind, facet.value); error != FacetError::None) {
            audit::Problem problem = facet_problem(error, facet, r.base);
            // The shared place still points at the enclosing IDS facet; only this copy gets the
            // line of the offending restriction facet.
            problem.place = problems.place;
            problem.place.line = line_of(c);
            problems.list.push_back(std::move(problem));
        }
    }
    // Also reached when the restriction holds nothing but annotations or nested types.
    if (!any_facet) {
        audit::Problem problem{audit::Code::EmptyRestriction, problems.place, {}};
        problem.place.line = line_of(restriction);
        problems.list.push_back(std::move(problem));
    }
    return r;
}

// A missing or unrecognised value counts as required.
Cardinality read_cardinality(const xmlNode* node) {
    auto value = attribute(node, "cardinality").value_or("required");
    if (value == "optional") return Cardinality::Optional;
    if (value == "prohibited") return Cardinality::Prohibited;
    return Cardinality::Required;
}

EntityFacet read_entity(const xmlNode* node, Problems& problems) {
    EntityFacet facet;
    facet.name = read_value(child(node, "name"), problems);
    // Left unset when the element is absent, which is different from being present with an empty
    // restriction.
    if (const xmlNode* predefined = child(node, "predefinedType"))
        facet.predefined_type = read_value(predefined, problems);
    facet.instructions = attribute(node, "instructions").value_or("");
    return facet;
}

// Returns nullopt for any node that is not a known facet, comments included, and read_facets skips
// those. Optional children leave their field unset, while compulsory ones that are missing are
// read as empty restrictions.
std::optional<Facet> read_facet(const xmlNode* node, Problems& problems) {
    auto instructions = attribute(node, "instructions").value_or("");
    auto uri = attribute(node, "uri").value_or("");
    if (is(node, "entity")) return read_entity(node, problems);
    if (is(node, "attribute")) {
        AttributeFacet facet;
        facet.name = read_value(child(node, "name"), problems);
        if (const xmlNode* value = child(node, "value")) facet.value = read_value(value, problems);
        facet.cardinality = read_cardinality(node);
        facet.instructions = instructions;
        return facet;
    }
    if (is(node, "property")) {
        PropertyFacet facet;
        facet.property_set = read_value(child(node, "propertySet"), problems);
        facet.base_name = read_value(child(node, "baseName"), problems);
        if (const xmlNode* value = child(node, "value")) facet.value = read_value(value, problems);
        // Upper-cased here, as is the partOf relation below, so the spelling in the document does
        // not matter later.
        facet.data_type = ifc::to_upper(attribute(node, "dataType").value_or(""));
        facet.cardinality = read_cardinality(node);
        facet.uri = uri;
        facet.instructions = instructions;
        return facet;
    }
    if (is(node, "classification")) {
        ClassificationFacet facet;
        if (const xmlNode* value = child(node, "value")) facet.value = read_value(value, problems);
        if (const xmlNode* system = child(node, "system")) facet.system = read_value(system, problems);
        facet.cardinality = read_cardinality(node);
        facet.uri = uri;
        facet.instructions = instructions;
        return facet;
    }
    if (is(node, "material")) {
        MaterialFacet facet;
        if (const xmlNode* value = child(node, "value")) facet.value = read_value(value, problems);
        facet.cardinality = read_cardinality(node);
        facet.uri = uri;
        facet.instructions = instructions;
        return facet;
    }
    if (is(node, "partOf")) {
        PartOfFacet facet;
        // If the entity is missing, read_entity gets a null node and yields an empty facet.
        facet.entity = read_entity(child(node, "entity"), problems);
        facet.relation = ifc::to_upper(attribute(node, "relation").value_or(""));
        facet.cardinality = read_cardinality(node);
        facet.instructions = instructions;
        return facet;
    }
    return std::nullopt;
}

// Fills lines in step with the returned facets: lines[i] is where facet i starts. A null parent
// gives no facets.
std::vector<Facet> read_facets(const xmlNode* parent, audit::Section section, std::vector<int>& lines,
                               Problems& problems) {
    std::vector<Facet> facets;
    problems.place.section = section;
    for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
        // The index the next facet will take, set before it is read so that its problems carry it.
        // Skipped nodes do not advance it.
        problems.place.facet = facets.size();
        problems.place.line = line_of(c);
        if (auto facet = read_facet(c, problems)) {
            facets.push_back(std::move(*facet));
            lines.push_back(line_of(c));
        }
    }
    // Cleared so that problems recorded after this list are not pinned to its last facet.
    problems.place.section = audit::Section::None;
    problems.place.facet.reset();
    return facets;
}

// Unbounded is returned as -1. A missing attribute, text that does not start with a number, or a
// number too large for an int gives the fallback.
int read_occurs(const xmlNode* node, const char* name, int fallback) {
    auto value = attribute(node, name);
    if (!value) return fallback;
    if (*value == "unbounded") return -1;
    try {
        return std::stoi(*value);
    } catch (const std::exception&) {
        return fallback;
    }
}

Specification read_specification(const xmlNode* node, Problems& problems) {
    Specification spec;
    spec.name = attribute(node, "name").value_or("");
    spec.description = attribute(node, "description").value_or("");
    spec.identifier = attribute(node, "identifier").value_or("");
    spec.instructions = attribute(node, "instructions").value_or("");
    std::string versions = attribute(node, "ifcVersion").value_or("");
    std::size_t pos = 0;
    // Splits on blanks and skips empty pieces. For "IFC2X3 IFC4" the first piece is 0 to 6, pos
    // moves to 7, the second runs to 11, and pos 12 ends the loop.
    while (pos < versions.size()) {
        auto end = versions.find_first_of(" \t\r\n", pos);
        if (end == std::string::npos) end = versions.size();
        if (end > pos) spec.ifc_versions.push_back(versions.substr(pos, end - pos));
        pos = end + 1;
    }
    const xmlNode* applicability = child(node, "applicability");
    // Without these attributes, or without an applicability element, the bounds are at least one
    // and no upper limit.
    spec.min_occurs = read_occurs(applicability, "minOccurs", 1);
    spec.max_occurs = read_occurs(applicability, "maxOccurs", -1);
    spec.line = line_of(node);
    spec.applicability =
        read_facets(applicability, audit::Section::Applicability, spec.applicability_lines, problems);
    const xmlNode* requirements = child(node, "requirements");
    spec.requirements =
        read_facets(requirements, audit::Section::Requirements, spec.requirement_lines, problems);
    spec.requirements_description = attribute(requirements, "description").value_or("");
    return spec;
}

}  // namespace

// Leaves the place empty for the caller to fill in, since only the caller knows where it is
// reading.
audit::Problem facet_problem(FacetError error, const RestrictionFacet& facet, const std::string& base) {
    using audit::Code;
    switch (error) {
        case FacetError::NotOfBase:
            return {Code::BoundNotOfBase, {}, {.found = facet.value, .expected = base, .name = facet.kind}};
        case FacetError::NotALength:
            return {Code::BadLength, {}, {.found = facet.value, .name = facet.kind}};
        case FacetError::NotAPattern:
            return {Code::BadPattern, {}, {.found = facet.value}};
        case FacetError::PatternTooLong:
            return {Code::PatternTooLong, {}, {.found = facet.value}};
        case FacetError::PatternTooComplex:
            return {Code::PatternTooComplex, {}, {.found = facet.value}};
        // An unknown kind is reported by its kind rather than its value. None ends up here too,
        // but read_value does not call this for it.
        case FacetError::UnknownKind:
        case FacetError::None:
            break;
    }
    return {Code::UnknownRestrictionFacet, {}, {.found = facet.kind}};
}

// One flag per specification, in document order. Problems of the document as a whole set no flag,
// and without a document the result is empty.
std::vector<bool> IdsReadResult::invalid_specifications() const {
    std::vector<bool> invalid(document ? document->specifications.size() : 0, false);
    for (const auto& problem : problems)
        if (problem.place.specification && *problem.place.specification < invalid.size())
            invalid[*problem.place.specification] = true;
    return invalid;
}

// False without a document. Only the codes listed here count against it; others, such as
// PatternTooLong or EmptyRestriction, leave it true.
bool IdsReadResult::read_whole() const {
    using audit::Code;
    return document && std::none_of(problems.begin(), problems.end(), [](const audit::Problem& p) {
               return p.code == Code::SchemaViolation || p.code == Code::BadPattern ||
                      p.code == Code::BadLength || p.code == Code::BoundNotOfBase ||
                      p.code == Code::UnknownRestrictionFacet;
           });
}

IdsReadResult read_ids(std::string_view bytes) noexcept {
    using audit::Code;
    IdsReadResult result;
    try {
        Problems problems;
        // Ends the reading with a single problem and no document, since result.document is not
        // assigned until the very end.
        auto refuse = [&](Code code, audit::Facts facts, int line = 0) {
            problems.place.line = line;
            problems.add(code, std::move(facts));
            result.problems = std::move(problems.list);
            return result;
        };
        if (bytes.size() > kMaxDocumentBytes)
            return refuse(Code::DocumentTooLarge, {.found = std::to_string(bytes.size())});
        prepare_libxml();
        // Has to outlive the parse, because the error details are fetched from this context
        // afterwards.
        XmlParserCtxt parser(xmlNewParserCtxt());
        if (!parser) throw std::bad_alloc();
        // NONET forbids network access, NOBLANKS drops whitespace-only nodes, and BIG_LINES allows
        // line numbers beyond 65535, which the matching of schema errors to specifications depends
        // on.
        XmlDoc doc(xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()),
                                     "document.ids", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_BIG_LINES));
        if (!doc) {
            const xmlError* error = xmlCtxtGetLastError(parser.get());
            // libxml2 messages end in a line break, hence the trim.
            std::string detail = error && error->message ? trim(error->message) : "not XML";
            return refuse(Code::NotXml, {.detail = detail}, error ? error->line : 0);
        }
        const xmlNode* root = xmlDocGetRootElement(doc.get());
        if (!is(root, "ids"))
            return refuse(Code::NotIds, {.found = root ? reinterpret_cast<const char*>(root->name) : ""},
                          line_of(root));

        IdsDocument document;
        const xmlNode* info = child(root, "info");
        auto info_text = [&](const char* name) { return trim(text_of(child(info, name))); };
        document.title = info_text("title");
        document.copyright = info_text("copyright");
        document.version = info_text("version");
        document.description = info_text("description");
        document.author = info_text("author");
        document.date = info_text("date");
        document.purpose = info_text("purpose");
        document.milestone = info_text("milestone");
        std::vector<const xmlNode*> nodes;
        for (const xmlNode* spec = child(child(root, "specifications"), "specification"); spec;
             spec = spec->next)
            if (is(spec, "specification")) nodes.push_back(spec);

        // A schema error belongs to the specification whose element holds its line; one before
        // the first specification is the document's.
        std::vector<audit::Problem> schema_problems;
        for (const auto& error : schema_errors(doc.get())) {
            audit::Place place;
            place.line = error.line;
            for (std::size_t i = 0; i < nodes.size(); ++i)
                if (error.line >= line_of(nodes[i])) place.specification = i;
            schema_problems.push_back({Code::SchemaViolation, std::move(place), {.detail = error.message}});
        }
        // With no specification to show, the schema errors are the whole answer and no document is
        // returned. An empty list without schema errors carries on.
        if (nodes.empty() && !schema_problems.empty()) {
            result.problems = std::move(schema_problems);
            return result;
        }

        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // Starts from a blank place so that nothing of the previous specification lingers. The
            // name is read ahead because problems copy it while the specification is still being
            // read.
            problems.place = {};
            problems.place.specification = i;
            problems.place.specification_name = attribute(nodes[i], "name").value_or("");
            document.specifications.push_back(read_specification(nodes[i], problems));
        }
        // The names could not be set when the errors were gathered, because the specifications had
        // not been read yet.
        for (auto& problem : schema_problems)
            if (problem.place.specification)
                problem.place.specification_name = document.specifications[*problem.place.specification].name;
        // The rules judge what the schema lets through; a specification the schema refuses is
        // invalid already, and its facets may be half there.
        std::vector<bool> refused(nodes.size(), false);
        for (const auto& problem : schema_problems)
            if (problem.place.specification) refused[*problem.place.specification] = true;
        // The order of joining matters: schema errors, then the reader's, then the audit's. The
        // stable sort below keeps it within each specification.
        std::vector<audit::Problem> all = std::move(schema_problems);
        all.insert(all.end(), std::make_move_iterator(problems.list.begin()),
                   std::make_move_iterator(problems.list.end()));
        for (std::size_t i = 0; i < document.specifications.size(); ++i) {
            auto found = refused[i] ? audit::audit_refused_specification(document.specifications[i], i)
                                    : audit::audit_specification(document.specifications[i], i);
            all.insert(all.end(), std::make_move_iterator(found.begin()),
                       std::make_move_iterator(found.end()));
        }
        // Document-wide first, then by specification, each in the order found.
        std::stable_sort(all.begin(), all.end(), [](const audit::Problem& a, const audit::Problem& b) {
            // Document-wide problems get -1 to come before specification 0, which is why the index
            // is converted to a signed type.
            auto key = [](const audit::Problem& p) {
                return p.place.specification ? static_cast<long long>(*p.place.specification) : -1LL;
            };
            return key(a) < key(b);
        });
        result.problems = std::move(all);
        result.document = std::move(document);
    } catch (const std::exception& error) {
        // A failure part-way yields no document, only a ReadFailure carrying the exception's text,
        // so callers must test for the document before using it.
        result.document.reset();
        result.problems.push_back({audit::Code::ReadFailure, {}, {.detail = error.what()}});
    }
    return result;
}

}  // namespace ifc_sidecar::ids
