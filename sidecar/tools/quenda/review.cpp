/*
 * Turns the text of an IFC file into a summary in one pass, then shapes that summary as JSON. The
 * header callback settles the schema family first, because the class tests made on each instance
 * depend on it. The instance callback counts classes and gathers unnamed elements and GlobalIds in
 * file order. Ordering by frequency and picking out duplicates wait until the whole file has been
 * read.
 */
#include "tools/quenda/review.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "step/step_reader.hpp"
#include "tools/quenda/ifc_classes.hpp"

namespace ifc_sidecar::quenda {

namespace {

// For IfcRoot and below the attributes start GlobalId, OwnerHistory, Name.
constexpr std::size_t kGlobalIdIndex = 0;
constexpr std::size_t kNameIndex = 2;

// A missing attribute, a value that is not a string, an empty string and one of only spaces or
// tabs all count as no name.
bool has_name(const step::Entity& entity) {
    if (entity.args.size() <= kNameIndex) return false;
    const auto& name = entity.args[kNameIndex];
    if (name.kind != step::Value::Kind::String) return false;
    return name.text.find_first_not_of(" \t") != std::string::npos;
}

}  // namespace

ReviewSummary review(std::string_view ifc_text) {
    ReviewSummary summary;
    std::map<std::string, std::size_t> counts;
    // The hash map has no useful order, so `global_id_order` keeps each GlobalId once, at its
    // first appearance.
    std::unordered_map<std::string, std::vector<std::uint64_t>> by_global_id;
    std::vector<std::string> global_id_order;
    std::optional<SchemaFamily> family;

    // The reader calls the header check before the first instance, so `family` is set in the
    // instance callback.
    step::Header header = step::read(
        ifc_text,
        [&](const step::Entity& entity) {
            ++summary.entity_count;
            ++counts[entity.type];
            if (is_element(*family, entity.type)) {
                ++summary.element_count;
                if (!has_name(entity)) summary.unnamed_elements.push_back({entity.id, entity.type});
            }
            // An instance without a string GlobalId is left out of the duplicate search but has
            // already been counted above.
            if (is_root(*family, entity.type) && !entity.args.empty() &&
                entity.args[kGlobalIdIndex].kind == step::Value::Kind::String) {
                auto& ids = by_global_id[entity.args[kGlobalIdIndex].text];
                // An empty list means the lookup has just created the entry, so this is the first
                // sighting.
                if (ids.empty()) global_id_order.push_back(entity.args[kGlobalIdIndex].text);
                ids.push_back(entity.id);
            }
        },
        [&](const step::Header& h) {
            // Only the first declared schema decides the family; further ones are not looked at.
            if (h.schemas.empty()) throw ReviewError("El archivo no declara su esquema (FILE_SCHEMA).");
            family = schema_family(h.schemas.front());
            if (!family)
                throw ReviewError("Esquema no admitido: «" + h.schemas.front() +
                                  "». Se admiten IFC2X3, IFC4 e IFC4X3.");
        });
    summary.schema = header.schemas.front();

    summary.class_counts.assign(counts.begin(), counts.end());
    // The map hands over classes in alphabetical order and the stable sort keeps that order among
    // equal counts: IFCDOOR 2, IFCSLAB 2, IFCWALL 5 becomes IFCWALL, IFCDOOR, IFCSLAB.
    std::stable_sort(summary.class_counts.begin(), summary.class_counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& global_id : global_id_order) {
        auto& ids = by_global_id[global_id];
        // Moving the ids out is fine because each GlobalId occurs once in the order list, so its
        // entry is not read again.
        if (ids.size() > 1) summary.duplicate_global_ids.push_back({global_id, std::move(ids)});
    }
    return summary;
}

nlohmann::json to_json(const ReviewSummary& summary, std::size_t list_limit) {
    nlohmann::json classes = nlohmann::json::array();
    for (const auto& [type, count] : summary.class_counts)
        classes.push_back({{"class", type}, {"count", count}});
    nlohmann::json unnamed = nlohmann::json::array();
    // With 700 unnamed elements and a limit of 500, the list holds the first 500 and
    // `unnamedElementsTotal` still says 700. The class list is not cut.
    for (std::size_t i = 0; i < summary.unnamed_elements.size() && i < list_limit; ++i)
        unnamed.push_back(
            {{"id", summary.unnamed_elements[i].id}, {"class", summary.unnamed_elements[i].type}});
    nlohmann::json duplicates = nlohmann::json::array();
    for (std::size_t i = 0; i < summary.duplicate_global_ids.size() && i < list_limit; ++i)
        duplicates.push_back({{"globalId", summary.duplicate_global_ids[i].global_id},
                              {"ids", summary.duplicate_global_ids[i].ids}});
    return {
        {"schema", summary.schema},         {"entityCount", summary.entity_count},
        {"classCounts", classes},           {"elementCount", summary.element_count},
        {"unnamedElements", unnamed},       {"unnamedElementsTotal", summary.unnamed_elements.size()},
        {"duplicateGlobalIds", duplicates}, {"duplicateGlobalIdsTotal", summary.duplicate_global_ids.size()},
    };
}

}  // namespace ifc_sidecar::quenda
