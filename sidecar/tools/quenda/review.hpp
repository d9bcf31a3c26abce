#pragma once
// The model review: what the offline Quenda tells about an IFC file, read through the engine's
// IFC model layer (its schemas decide which classes are elements and which carry a GlobalId).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace ifc_sidecar::quenda {

struct UnnamedElement {
    std::uint64_t id;
    std::string type;
};

struct DuplicateGlobalId {
    std::string global_id;
    std::vector<std::uint64_t> ids;  // every instance that carries it, in file order
};

struct ReviewSummary {
    std::string schema;  // as declared in FILE_SCHEMA
    std::size_t entity_count = 0;
    std::vector<std::pair<std::string, std::size_t>> class_counts;  // most frequent first
    std::size_t element_count = 0;
    std::vector<UnnamedElement> unnamed_elements;         // in file order
    std::vector<DuplicateGlobalId> duplicate_global_ids;  // in order of first appearance
};

// The file is readable but cannot be reviewed (for instance a schema the engine does not know).
// Spanish message.
class ReviewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws step::ParseError for a damaged file and ReviewError for one it cannot review.
ReviewSummary review(std::string_view ifc_text);

// The summary as the page reads it; long lists are cut to `list_limit` entries, their full
// length stays in the "*_total" fields.
nlohmann::json to_json(const ReviewSummary& summary, std::size_t list_limit = 500);

}  // namespace ifc_sidecar::quenda
