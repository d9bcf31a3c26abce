/*
 * Turns the text of an IFC file into a summary of class counts, unnamed elements and repeated
 * GlobalIds, and that summary into JSON. One pass over the instances gathers everything; sorting
 * and the choice of duplicates follow once all instances have been seen. The schema definition
 * attached to each instance decides which checks apply to it.
 */
#include "tools/quenda/review.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "ifc/model.hpp"
#include "step/step_reader.hpp"

namespace ifc_sidecar::quenda {

namespace {

// A missing attribute, a value that is not a string, and text made only of spaces and tabs all
// count as unnamed.
bool has_name(const ifc::Model& model, const ifc::Instance& instance) {
    const step::Value* name = model.attribute(instance, "Name");
    if (!name || name->kind != step::Value::Kind::String) return false;
    return name->text.find_first_not_of(" \t") != std::string::npos;
}

// The model layer says what is wrong in lower case, for the middle of a sentence.
std::string sentence(std::string text) {
    // Only an ASCII first letter is raised; an accented one, several bytes long in UTF-8, stays as
    // it is.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text + ".";
}

}  // namespace

ReviewSummary review(std::string_view ifc_text) {
    // The optional lets the model be built inside the try block and still outlive it. Only
    // ModelError is translated; a step::ParseError passes through to the caller, which reports it
    // as a damaged file.
    std::optional<ifc::Model> read;
    try {
        read.emplace(ifc::Model::read(std::string(ifc_text)));
    } catch (const ifc::ModelError& error) {
        throw ReviewError(sentence(error.what()));
    }
    const ifc::Model& model = *read;
    ReviewSummary summary;
    summary.schema = model.declared_schema();
    summary.entity_count = model.instances().size();
    // Keys are views, copied into strings when the summary is filled. The map's alphabetical order
    // also settles ties in the later sort.
    std::map<std::string_view, std::size_t> counts;
    std::unordered_map<std::string, std::vector<std::uint64_t>> by_global_id;
    // The hash map has no useful order, so the first sighting of each GlobalId is recorded here.
    std::vector<std::string> global_id_order;
    for (const ifc::Instance& instance : model.instances()) {
        ++counts[instance.type];
        // Classes the schema does not know are counted, and neither elements nor roots.
        if (!instance.def) continue;
        if (instance.def->is_a("IFCELEMENT")) {
            ++summary.element_count;
            if (!has_name(model, instance))
                summary.unnamed_elements.push_back({instance.id, std::string(instance.type)});
        }
        if (instance.def->is_a("IFCROOT")) {
            const step::Value* global_id = model.attribute(instance, "GlobalId");
            // Without a string GlobalId there is nothing to compare, so such instances are never
            // reported as duplicates of each other.
            if (!global_id || global_id->kind != step::Value::Kind::String) continue;
            auto& ids = by_global_id[global_id->text];
            // The list is empty only at the first sighting, because an id is pushed right after;
            // each GlobalId therefore enters the order once.
            if (ids.empty()) global_id_order.push_back(global_id->text);
            ids.push_back(instance.id);
        }
    }
    for (const auto& [type, count] : counts) summary.class_counts.emplace_back(std::string(type), count);
    // Stability keeps equal counts alphabetical: IFCDOOR 4, IFCSLAB 4, IFCWALL 9 becomes IFCWALL,
    // IFCDOOR, IFCSLAB.
    std::stable_sort(summary.class_counts.begin(), summary.class_counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& global_id : global_id_order) {
        auto& ids = by_global_id[global_id];
        // Moving the ids out is fine because each GlobalId is visited once and the map is not read
        // again.
        if (ids.size() > 1) summary.duplicate_global_ids.push_back({global_id, std::move(ids)});
    }
    return summary;
}

// The limit applies to unnamed elements and duplicates separately, while class counts are written
// in full. With 1200 unnamed elements and a limit of 500, the list has 500 entries and its total
// says 1200.
nlohmann::json to_json(const ReviewSummary& summary, std::size_t list_limit) {
    nlohmann::json classes = nlohmann::json::array();
    for (const auto& [type, count] : summary.class_counts)
        classes.push_back({{"class", type}, {"count", count}});
    nlohmann::json unnamed = nlohmann::json::array();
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
