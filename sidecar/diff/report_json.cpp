/*
 * Builds the JSON form of a comparison: both versions, a summary of counts, and one array per
 * group of elements. to_json lays out the whole skeleton first and then fills the arrays, starting
 * each entry from element_json and adding what its group needs. Codes and raw field names are
 * written instead of Spanish words, and the lists are not cut short.
 */
#include "diff/report.hpp"
#include "diff/wording.hpp"

namespace ifc_sidecar::diff {

namespace {

nlohmann::json element_json(const ElementRef& element) {
    return {{"global_id", element.global_id},
            {"class", element.ifc_class},
            {"name", element.name},
            {"step_id", element.step_id}};
}

}  // namespace

nlohmann::json to_json(const ComparedFiles& compared) {
    const Comparison& c = compared.comparison;
    nlohmann::json by_kind = nlohmann::json::object();
    // Every kind in kChangeKinds gets a key, even with a count of zero, so readers need not test
    // for it.
    for (ChangeKind kind : kChangeKinds) by_kind[std::string(words(kind).code)] = c.changed_with(kind);
    // The groups start as explicit arrays so that an empty one is written as [] and not null.
    nlohmann::json out = {
        {"old", {{"file", compared.old_file}, {"schema", c.old_schema}, {"elements", c.old_elements}}},
        {"new", {{"file", compared.new_file}, {"schema", c.new_schema}, {"elements", c.new_elements}}},
        {"length_unit", c.length_unit},
        {"summary",
         {{"added", c.added.size()},
          {"removed", c.removed.size()},
          {"changed", c.changed.size()},
          {"unpaired", c.unpaired.size()},
          {"changed_by_kind", by_kind}}},
        {"added", nlohmann::json::array()},
        {"removed", nlohmann::json::array()},
        {"changed", nlohmann::json::array()},
        {"unpaired", nlohmann::json::array()},
    };
    for (const auto& e : c.added) out["added"].push_back(element_json(e));
    for (const auto& e : c.removed) out["removed"].push_back(element_json(e));
    for (const auto& e : c.changed) {
        auto entry = element_json(e.element);
        entry["kinds"] = nlohmann::json::array();
        for (ChangeKind kind : kChangeKinds)
            if (e.has(kind)) entry["kinds"].push_back(words(kind).code);
        // The key is absent when the placement did not change; readers must test for it and not
        // expect 0.
        if (e.has(ChangeKind::Placement)) entry["moved"] = e.moved;
        entry["changes"] = nlohmann::json::array();
        for (const auto& change : e.changes)
            entry["changes"].push_back({{"kind", words(change.kind).code},
                                        {"field", change.field},
                                        {"old", change.before},
                                        {"new", change.after}});
        out["changed"].push_back(std::move(entry));
    }
    for (const auto& u : c.unpaired) {
        auto entry = element_json(u.element);
        entry["version"] = u.version == Version::Old ? "old" : "new";
        entry["reason"] = words(u.reason).code;
        out["unpaired"].push_back(std::move(entry));
    }
    return out;
}

}  // namespace ifc_sidecar::diff
