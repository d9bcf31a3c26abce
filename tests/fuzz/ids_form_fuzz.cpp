// The IDS editor's JSON form on arbitrary bytes, as the write route takes it: read within bounds,
// turned into a document, written and read back. Every input is a document or says why not; none
// crashes, hangs or lets an exception escape.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ids/document.hpp"
#include "ids/document_json.hpp"
#include "ids/form_text.hpp"
#include "ids/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto text = ifc_sidecar::ids::read_form_text(bytes);
    if (!text.form) {
        if (text.en.empty() || text.es.empty()) __builtin_trap();
        return 0;
    }
    auto read = ifc_sidecar::ids::from_json(*text.form);
    if (!read.document) {
        if (read.problems.empty()) __builtin_trap();
        return 0;
    }
    auto reread = ifc_sidecar::ids::read_ids(ifc_sidecar::ids::write_ids(*read.document));
    if (!reread.valid() && reread.problems.empty()) __builtin_trap();
    return 0;
}
