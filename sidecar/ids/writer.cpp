/*
 * Writes an IdsDocument out as IDS XML by building a libxml2 tree and dumping it as UTF-8. The
 * Writer constructor sets up the root element and its namespaces; write then adds the info block
 * and the specifications, going down through facets to single values. Children are appended in
 * call order, so the order of the calls is the order in the file. A failed libxml2 allocation is
 * turned into std::bad_alloc where the result is tested. A Writer serves for one document, since a
 * second write would append to the same root.
 */
#include "ids/writer.hpp"

#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <new>

#include "ids/ids_schema.hpp"
#include "ids/xml_handles.hpp"

namespace ifc_sidecar::ids {

namespace {

// Namespace names are compared as plain strings by XML readers, so changing one character puts the
// elements in a different namespace.
constexpr const char* kIdsNamespace = "http://standards.buildingsmart.org/IDS";
constexpr const char* kXsNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
// This attribute holds pairs separated by a space: a namespace, then the place of its schema. The
// first half must stay equal to kIdsNamespace.
constexpr const char* kSchemaLocation =
    "http://standards.buildingsmart.org/IDS http://standards.buildingsmart.org/IDS/1.0/ids.xsd";

const xmlChar* x(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}
// The pointer is borrowed from the string and must not be kept. Passing a temporary within one
// call works because libxml2 copies names and values into its tree.
const xmlChar* x(const std::string& text) {
    return x(text.c_str());
}

// xmlFree is a function pointer variable, not a function: a deleter type has to wrap it.
struct XmlBytesFree {
    void operator()(xmlChar* bytes) const { xmlFree(bytes); }
};

// Lets node creation be wrapped in place, so callers never go on with a null node.
xmlNode* checked(xmlNode* node) {
    if (!node) throw std::bad_alloc();
    return node;
}

class Writer {
public:
    Writer() : doc_(xmlNewDoc(x("1.0"))) {
        if (!doc_) throw std::bad_alloc();
        xmlNode* root = checked(xmlNewDocNode(doc_.get(), nullptr, x("ids"), nullptr));
        xmlDocSetRootElement(doc_.get(), root);
        // A null prefix declares the default namespace, which is why IDS elements are written
        // without a prefix while schema elements get "xs".
        ids_ = xmlNewNs(root, x(kIdsNamespace), nullptr);
        xs_ = xmlNewNs(root, x(kXsNamespace), x("xs"));
        xmlNs* xsi = xmlNewNs(root, x(kXsiNamespace), x("xsi"));
        if (!ids_ || !xs_ || !xsi) throw std::bad_alloc();
        // Declaring a namespace on the root does not place the root in it, so it is assigned
        // separately.
        xmlSetNs(root, ids_);
        xmlNewNsProp(root, xsi, x("schemaLocation"), x(kSchemaLocation));
    }

    std::string write(const IdsDocument& document) {
        xmlNode* root = xmlDocGetRootElement(doc_.get());
        xmlNode* info = element(root, "info");
        // The title is written even when empty; the other info fields are left out in that case.
        text_element(info, "title", document.title, true);
        text_element(info, "copyright", document.copyright);
        text_element(info, "version", document.version);
        text_element(info, "description", document.description);
        text_element(info, "author", document.author);
        text_element(info, "date", document.date);
        text_element(info, "purpose", document.purpose);
        text_element(info, "milestone", document.milestone);
        xmlNode* specifications = element(root, "specifications");
        for (const auto& spec : document.specifications) write_specification(specifications, spec);

        xmlChar* dumped = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc_.get(), &dumped, &size, "UTF-8", 1);
        // The buffer belongs to libxml2 and must go back through xmlFree. The holder does that
        // even if building the returned string throws. The dump reports failure by leaving the
        // pointer null.
        std::unique_ptr<xmlChar, XmlBytesFree> bytes(dumped);
        if (!bytes) throw std::bad_alloc();
        return std::string(reinterpret_cast<const char*>(bytes.get()), static_cast<std::size_t>(size));
    }

private:
    xmlNode* element(xmlNode* parent, const char* name, xmlNs* ns = nullptr) {
        // With a null namespace xmlNewChild would inherit the parent's, so the IDS one is passed
        // explicitly unless the caller asks for another.
        return checked(xmlNewChild(parent, ns ? ns : ids_, x(name), nullptr));
    }

    // xmlNewTextChild escapes the text; xmlNewChild would take it as markup.
    void text_element(xmlNode* parent, const char* name, const std::string& text, bool always = false) {
        if (text.empty() && !always) return;
        checked(xmlNewTextChild(parent, ids_, x(name), x(text)));
    }

    // Skips empty values. Attributes that must appear even when empty, such as a specification's
    // name, call xmlNewProp directly instead.
    static void attribute(xmlNode* node, const char* name, const std::string& value) {
        if (!value.empty() && !xmlNewProp(node, x(name), x(value))) throw std::bad_alloc();
    }

    // A simple value becomes a simpleValue element. Otherwise the facet list is replayed in order,
    // not the fields used for matching: minInclusive "0" followed by totalDigits "5" gives
    // xs:minInclusive and then xs:totalDigits, although matching ignores the second.
    void value(xmlNode* parent, const char* name, const Restriction& restriction) {
        xmlNode* holder = element(parent, name);
        if (restriction.simple) {
            checked(xmlNewTextChild(holder, ids_, x("simpleValue"), x(*restriction.simple)));
            return;
        }
        xmlNode* node = element(holder, "restriction", xs_);
        attribute(node, "base", restriction.base);
        for (const auto& facet : restriction.facets) {
            xmlNode* child = element(node, facet.kind.c_str(), xs_);
            if (!xmlNewProp(child, x("value"), x(facet.value))) throw std::bad_alloc();
        }
    }

    void optional_value(xmlNode* parent, const char* name, const std::optional<Restriction>& restriction) {
        if (restriction) value(parent, name, *restriction);
    }

    static const char* cardinality_word(Cardinality cardinality) {
        switch (cardinality) {
            case Cardinality::Optional:
                return "optional";
            case Cardinality::Prohibited:
                return "prohibited";
            case Cardinality::Required:
                break;
        }
        return "required";
    }

    // Cardinality, uri and instructions exist in requirements only.
    static void requirement_attributes(xmlNode* node, bool in_requirements, Cardinality cardinality,
                                       const std::string& uri, const std::string& instructions,
                                       bool has_cardinality = true) {
        if (!in_requirements) return;
        // Required is left unwritten because it is the schema's default for a missing cardinality.
        // An entity passes false for has_cardinality and never gets the attribute.
        if (has_cardinality && cardinality != Cardinality::Required)
            attribute(node, "cardinality", cardinality_word(cardinality));
        attribute(node, "uri", uri);
        attribute(node, "instructions", instructions);
    }

    void entity_content(xmlNode* node, const EntityFacet& facet) {
        value(node, "name", facet.name);
        optional_value(node, "predefinedType", facet.predefined_type);
    }

    // Picks the element by the variant's current type at compile time. The last branch takes
    // whatever the others do not name, so a new facet type needs its own branch above it.
    void write_facet(xmlNode* parent, const Facet& any, bool in_requirements) {
        std::visit(
            [&](const auto& facet) {
                using T = std::decay_t<decltype(facet)>;
                if constexpr (std::is_same_v<T, EntityFacet>) {
                    xmlNode* node = element(parent, "entity");
                    entity_content(node, facet);
                    requirement_attributes(node, in_requirements, Cardinality::Required, "",
                                           facet.instructions, false);
                } else if constexpr (std::is_same_v<T, AttributeFacet>) {
                    xmlNode* node = element(parent, "attribute");
                    value(node, "name", facet.name);
                    optional_value(node, "value", facet.value);
                    requirement_attributes(node, in_requirements, facet.cardinality, "", facet.instructions);
                } else if constexpr (std::is_same_v<T, PropertyFacet>) {
                    xmlNode* node = element(parent, "property");
                    value(node, "propertySet", facet.property_set);
                    value(node, "baseName", facet.base_name);
                    optional_value(node, "value", facet.value);
                    attribute(node, "dataType", facet.data_type);
                    requirement_attributes(node, in_requirements, facet.cardinality, facet.uri,
                                           facet.instructions);
                } else if constexpr (std::is_same_v<T, ClassificationFacet>) {
                    xmlNode* node = element(parent, "classification");
                    optional_value(node, "value", facet.value);
                    optional_value(node, "system", facet.system);
                    requirement_attributes(node, in_requirements, facet.cardinality, facet.uri,
                                           facet.instructions);
                } else if constexpr (std::is_same_v<T, MaterialFacet>) {
                    xmlNode* node = element(parent, "material");
                    optional_value(node, "value", facet.value);
                    requirement_attributes(node, in_requirements, facet.cardinality, facet.uri,
                                           facet.instructions);
                } else {
                    xmlNode* node = element(parent, "partOf");
                    // partOf wraps its entity in an element of its own, while an entity facet puts
                    // the same content directly under itself.
                    entity_content(element(node, "entity"), facet.entity);
                    attribute(node, "relation", facet.relation);
                    requirement_attributes(node, in_requirements, facet.cardinality, "", facet.instructions);
                }
            },
            any);
    }

    static int applicability_rank(const Facet& facet) {
        // Schema order: entity, partOf, classification, attribute, property, material.
        static constexpr int kRankByIndex[] = {0, 3, 4, 2, 5, 1};
        return kRankByIndex[facet.index()];
    }

    void write_specification(xmlNode* parent, const Specification& spec) {
        xmlNode* node = element(parent, "specification");
        if (!xmlNewProp(node, x("name"), x(spec.name))) throw std::bad_alloc();
        std::string versions;
        // Versions become a list separated by spaces: "IFC2X3" and "IFC4" give "IFC2X3 IFC4".
        for (const auto& version : spec.ifc_versions) versions += (versions.empty() ? "" : " ") + version;
        if (!xmlNewProp(node, x("ifcVersion"), x(versions))) throw std::bad_alloc();
        attribute(node, "identifier", spec.identifier);
        attribute(node, "description", spec.description);
        attribute(node, "instructions", spec.instructions);

        xmlNode* applicability = element(node, "applicability");
        attribute(applicability, "minOccurs", std::to_string(spec.min_occurs));
        // A negative maximum stands for no limit and is written as "unbounded".
        attribute(applicability, "maxOccurs",
                  spec.max_occurs < 0 ? "unbounded" : std::to_string(spec.max_occurs));
        std::vector<const Facet*> ordered;
        for (const auto& facet : spec.applicability) ordered.push_back(&facet);
        // Sorting pointers leaves the caller's specification untouched, and the stable sort keeps
        // facets of the same type in their given order.
        std::stable_sort(ordered.begin(), ordered.end(), [](const Facet* a, const Facet* b) {
            return applicability_rank(*a) < applicability_rank(*b);
        });
        for (const Facet* facet : ordered) write_facet(applicability, *facet, false);

        // The requirements element is left out only when there are neither facets nor a
        // description; a description alone still gets one. Its facets keep the document's order
        // and are not ranked.
        if (spec.requirements.empty() && spec.requirements_description.empty()) return;
        xmlNode* requirements = element(node, "requirements");
        attribute(requirements, "description", spec.requirements_description);
        for (const auto& facet : spec.requirements) write_facet(requirements, facet, true);
    }

    XmlDoc doc_;
    // Both pointers belong to the root element, which frees them with the tree, so the Writer must
    // not free them itself.
    xmlNs* ids_ = nullptr;
    xmlNs* xs_ = nullptr;
};

}  // namespace

std::string write_ids(const IdsDocument& document) {
    // Has to come before the Writer, whose constructor already calls libxml2.
    prepare_libxml();
    return Writer().write(document);
}

}  // namespace ifc_sidecar::ids
