#pragma once
// Validation of a parsed document against the IDS 1.0 schema embedded in the engine. The W3C
// schemas it imports are served from memory as well, so nothing is read from disk or network.
#include <libxml/tree.h>
#include <string>
#include <vector>

namespace ifc_sidecar::ids {

struct SchemaError {
    int line = 0;         // 0 when libxml2 names none
    std::string message;  // as libxml2 words it (English)
};

// The schema errors of the document (empty when it is valid), at most 20.
std::vector<SchemaError> schema_errors(xmlDoc* document);

// Installs the libxml2 process settings the reader relies on (quiet error output, the offline
// entity loader). Idempotent and thread-safe.
void prepare_libxml();

}  // namespace ifc_sidecar::ids
