#include "ids/ids_schema.hpp"

#include <libxml/parserInternals.h>
#include <mutex>
#include <string_view>

#include "ids/embedded_schemas.hpp"
#include "ids/xml_handles.hpp"

namespace ifc_sidecar::ids {

namespace {

// The IDS schema also imports the namespace of xsi:schemaLocation, which has no schema document
// of its own: validators know its attributes. An empty schema for it satisfies the import.
constexpr char kXsiSchema[] =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' "
    "targetNamespace='http://www.w3.org/2001/XMLSchema-instance'/>";

void ignore_generic(void*, const char*, ...) {}
void ignore_structured(void*, xmlError*) {}

// Only the schemas the IDS schema imports are served; every other external entity is refused, so
// neither a document nor a schema can make the engine read files or reach the network.
xmlParserInputPtr offline_loader(const char* url, const char*, xmlParserCtxtPtr ctxt) {
    std::string_view address = url ? url : "";
    std::string_view bytes;
    if (address == "http://www.w3.org/2001/XMLSchema.xsd")
        bytes = embedded::embedded_file("XMLSchema.xsd");
    else if (address == "http://www.w3.org/2001/xml.xsd")
        bytes = embedded::embedded_file("xml.xsd");
    else if (address == "http://www.w3.org/2001/XMLSchema-instance")
        bytes = kXsiSchema;
    if (bytes.empty()) return nullptr;
    return xmlNewStringInputStream(ctxt, reinterpret_cast<const xmlChar*>(bytes.data()));
}

struct CollectedErrors {
    std::vector<SchemaError> messages;
};

void collect(void* context, xmlError* error) {
    if (!error || error->level < XML_ERR_ERROR) return;
    auto* errors = static_cast<CollectedErrors*>(context);
    std::string message = error->message ? error->message : "error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (errors->messages.size() < 20) errors->messages.push_back({error->line, message});
}

const xmlSchema* ids_schema() {
    static const XmlSchema schema = [] {
        prepare_libxml();
        auto text = embedded::embedded_file("ids.xsd");
        XmlSchemaParserCtxt parser(xmlSchemaNewMemParserCtxt(text.data(), static_cast<int>(text.size())));
        XmlSchema compiled(parser ? xmlSchemaParse(parser.get()) : nullptr);
        return compiled;
    }();
    return schema.get();
}

}  // namespace

void prepare_libxml() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, ignore_generic);
        xmlSetStructuredErrorFunc(nullptr, ignore_structured);
        xmlSetExternalEntityLoader(offline_loader);
    });
}

std::vector<SchemaError> schema_errors(xmlDoc* document) {
    const xmlSchema* schema = ids_schema();
    if (!schema) return {{0, "the embedded IDS schema could not be loaded"}};
    XmlSchemaValidCtxt validator(xmlSchemaNewValidCtxt(const_cast<xmlSchema*>(schema)));
    CollectedErrors errors;
    xmlSchemaSetValidStructuredErrors(validator.get(), collect, &errors);
    int status = xmlSchemaValidateDoc(validator.get(), document);
    if (status != 0 && errors.messages.empty())
        errors.messages.push_back({0, "the document does not follow the IDS schema"});
    return errors.messages;
}

}  // namespace ifc_sidecar::ids
