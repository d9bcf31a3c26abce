/*
 * Decides whether a whole model passed and turns its report into JSON. The conversion nests
 * failures inside specifications and specifications inside documents, counting specifications on
 * the way, and writes the summary from those counts at the end. The HTML report reads its totals
 * from that summary by key, so renaming a summary key breaks that page too.
 */
#include "ids/report.hpp"

#include <algorithm>

namespace ifc_sidecar::ids {

// std::all_of is true for an empty range, so a report with no documents counts as passed.
bool ModelReport::all_passed() const {
    return std::all_of(documents.begin(), documents.end(),
                       [](const DocumentReport& d) { return d.report.all_passed(); });
}

nlohmann::json to_json(const ModelReport& report) {
    std::size_t total = 0, passed = 0;
    // Starting from an explicit array makes an empty list come out as [] instead of null; the two
    // inner lists do the same.
    nlohmann::json documents = nlohmann::json::array();
    for (const auto& document : report.documents) {
        nlohmann::json specifications = nlohmann::json::array();
        for (const auto& spec : document.report.specifications) {
            ++total;
            if (spec.status == SpecificationStatus::Passed) ++passed;
            nlohmann::json failures = nlohmann::json::array();
            // Only this detailed list is capped. failuresTotal gives the full count, so a reader
            // can tell that entries were left out.
            for (std::size_t i = 0; i < spec.failures.size() && i < kMaxListedFailures; ++i) {
                const auto& f = spec.failures[i];
                failures.push_back({{"id", f.id},
                                    {"globalId", f.global_id},
                                    {"class", f.ifc_class},
                                    {"name", f.name},
                                    {"requirement", f.requirement},
                                    {"reason", f.reason}});
            }
            specifications.push_back(
                {{"name", spec.name},
                 {"description", spec.description},
                 {"identifier", spec.identifier},
                 {"ifcVersions", spec.ifc_versions},
                 {"applicability", spec.applicability},
                 {"cardinality", spec.cardinality},
                 {"status", spec.status == SpecificationStatus::Passed ? "passed" : "failed"},
                 {"statusText", status_word(spec.status)},
                 {"statusReason", spec.status_reason},
                 {"applicable", spec.applicable},
                 {"passed", spec.passed},
                 {"failed", spec.failed},
                 {"failures", std::move(failures)},
                 {"failuresTotal", spec.failures.size()},
                 {"failingGlobalIds", spec.failing_global_ids},
                 {"passingGlobalIds", spec.passing_global_ids}});
        }
        documents.push_back({{"file", document.file},
                             {"title", document.report.ids_title},
                             {"specifications", std::move(specifications)}});
    }
    // The key "passed" has three meanings: a boolean for the model here, a number of
    // specifications in the summary, and the specification's own count further in. Failed is a
    // remainder: 5 specifications with 3 Passed give 2.
    return {{"model", report.model_file},
            {"schema", report.schema},
            {"passed", report.all_passed()},
            {"summary", {{"specifications", total}, {"passed", passed}, {"failed", total - passed}}},
            {"documents", std::move(documents)}};
}

}  // namespace ifc_sidecar::ids
