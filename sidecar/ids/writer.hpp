#pragma once
// Writes a document in the in-memory form the reader produces back out as IDS 1.0 XML.
#include <string>

#include "ids/document.hpp"

namespace ifc_sidecar::ids {

// UTF-8 XML with the IDS namespace and its schema location. Applicability facets come out in the
// order the schema requires (entity, partOf, classification, attribute, property, material),
// which does not change what they select; requirements keep their order. The applicability
// always states minOccurs and maxOccurs, so that no reader has to fall back on a default.
// Throws std::bad_alloc when libxml2 runs out of memory.
std::string write_ids(const IdsDocument& document);

}  // namespace ifc_sidecar::ids
