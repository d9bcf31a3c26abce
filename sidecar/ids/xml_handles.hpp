/*
 * Each deleter passes its object to the libxml2 function that releases that type, and the
 * unique_ptr aliases run it at the end of the scope, also when an exception passes through. A
 * unique_ptr skips its deleter for null, so the result of a failed libxml2 creation can be stored
 * first and tested afterwards.
 */
#pragma once
// Owning handles for the libxml2 objects the IDS reader uses.
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <memory>

namespace ifc_sidecar::ids {

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
// Freeing a parser context leaves the document it parsed alive, so that document needs an XmlDoc
// of its own.
struct XmlParserCtxtFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
struct XmlSchemaFree {
    void operator()(xmlSchema* schema) const { xmlSchemaFree(schema); }
};
struct XmlSchemaParserCtxtFree {
    void operator()(xmlSchemaParserCtxt* ctxt) const { xmlSchemaFreeParserCtxt(ctxt); }
};
struct XmlSchemaValidCtxtFree {
    void operator()(xmlSchemaValidCtxt* ctxt) const { xmlSchemaFreeValidCtxt(ctxt); }
};

using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;
using XmlParserCtxt = std::unique_ptr<xmlParserCtxt, XmlParserCtxtFree>;
using XmlSchema = std::unique_ptr<xmlSchema, XmlSchemaFree>;
using XmlSchemaParserCtxt = std::unique_ptr<xmlSchemaParserCtxt, XmlSchemaParserCtxtFree>;
using XmlSchemaValidCtxt = std::unique_ptr<xmlSchemaValidCtxt, XmlSchemaValidCtxtFree>;

}  // namespace ifc_sidecar::ids
