/*
 * Builds the JSON form of a check report, and the pass and invalid verdicts over its documents.
 * to_json walks documents and their specifications once, counting statuses while it fills the
 * arrays, and writes the summary from those counters at the end. Problems of a document and of a
 * specification both go through problem_json, so they have the same shape at either level. The
 * HTML report reads its totals from the summary object, so renaming a summary key here breaks that
 * page too.
 */
#include "ids/report.hpp"

#include <algorithm>

#include "ids/audit/catalogue.hpp"

namespace ifc_sidecar::ids {

// A report without documents counts as passed, since all_of over an empty range is true;
// any_invalid() is false in that case.
bool ModelReport::all_passed() const {
    return std::all_of(documents.begin(), documents.end(),
                       [](const DocumentReport& d) { return d.report.all_passed(); });
}

bool ModelReport::any_invalid() const {
    return std::any_of(documents.begin(), documents.end(),
                       [](const DocumentReport& d) { return d.report.any_invalid(); });
}

nlohmann::json problem_json(const audit::Problem& problem) {
    using audit::Language;
    const auto& place = problem.place;
    // Both branches are wrapped in nlohmann::json because the conditional operator needs a common
    // type for a string and a null. A place in neither section gives null.
    auto section = place.section == audit::Section::Applicability  ? nlohmann::json("applicability")
                   : place.section == audit::Section::Requirements ? nlohmann::json("requirements")
                                                                   : nlohmann::json(nullptr);
    // Parts of the place that are not set are written as null instead of being left out, so
    // readers find the same keys in every problem. specification and facet are tested for being
    // set, and line for being above zero, as 0 stands for no known line. The keys where, message
    // and advice are Spanish; en holds the full English text.
    return {{"code", audit::code_id(problem.code)},
            {"specification",
             place.specification ? nlohmann::json(*place.specification) : nlohmann::json(nullptr)},
            {"section", section},
            {"facet", place.facet ? nlohmann::json(*place.facet) : nlohmann::json(nullptr)},
            {"part", place.part},
            {"line", place.line > 0 ? nlohmann::json(place.line) : nlohmann::json(nullptr)},
            {"where", audit::where(place, Language::Spanish)},
            {"message", audit::message(problem, Language::Spanish)},
            {"advice", audit::advice(problem, Language::Spanish)},
            {"en", audit::full_text(problem, Language::English)}};
}

nlohmann::json to_json(const ModelReport& report) {
    std::size_t total = 0, passed = 0, failed = 0, not_applicable = 0, invalid = 0;
    // Created explicitly as an array, like the others below: a default json value is null, so an
    // empty list would otherwise be written as null and not as [].
    nlohmann::json documents = nlohmann::json::array();
    for (const auto& document : report.documents) {
        nlohmann::json specifications = nlohmann::json::array();
        for (const auto& spec : document.report.specifications) {
            ++total;
            // Each status raises one counter besides total, so the four add up to it. There is no
            // default case: a new status needs its own counter here and its own key in the
            // summary.
            switch (spec.status) {
                case SpecificationStatus::Passed:
                    ++passed;
                    break;
                case SpecificationStatus::Failed:
                    ++failed;
                    break;
                case SpecificationStatus::NotApplicable:
                    ++not_applicable;
                    break;
                case SpecificationStatus::Invalid:
                    ++invalid;
                    break;
            }
            nlohmann::json problems = nlohmann::json::array();
            for (const auto& problem : spec.problems) problems.push_back(problem_json(problem));
            nlohmann::json failures = nlohmann::json::array();
            // The cap applies to this list alone. With 2500 failures, failures holds 2000 entries
            // and failuresTotal says 2500, which lets a reader see that the list was cut.
            for (std::size_t i = 0; i < spec.failures.size() && i < kMaxListedFailures; ++i) {
                const auto& f = spec.failures[i];
                failures.push_back({{"id", f.id},
                                    {"globalId", f.global_id},
                                    {"class", f.ifc_class},
                                    {"name", f.name},
                                    {"requirement", f.requirement},
                                    {"reason", f.reason}});
            }
            // failuresTotal is read from spec.failures and not from the local array, which has
            // been moved from by then. The two GlobalId lists are written whole.
            specifications.push_back({{"name", spec.name},
                                      {"description", spec.description},
                                      {"identifier", spec.identifier},
                                      {"ifcVersions", spec.ifc_versions},
                                      {"applicability", spec.applicability},
                                      {"cardinality", spec.cardinality},
                                      {"status", status_name(spec.status)},
                                      {"statusText", status_word(spec.status)},
                                      {"statusReason", spec.status_reason},
                                      {"applicable", spec.applicable},
                                      {"passed", spec.passed},
                                      {"failed", spec.failed},
                                      {"failures", std::move(failures)},
                                      {"failuresTotal", spec.failures.size()},
                                      {"failingGlobalIds", spec.failing_global_ids},
                                      {"passingGlobalIds", spec.passing_global_ids},
                                      {"problems", std::move(problems)}});
        }
        nlohmann::json problems = nlohmann::json::array();
        for (const auto& problem : document.report.problems) problems.push_back(problem_json(problem));
        documents.push_back({{"file", document.file},
                             {"title", document.report.ids_title},
                             {"problems", std::move(problems)},
                             {"specifications", std::move(specifications)}});
    }
    // The outer passed is a verdict (true or false), while passed inside summary is a number of
    // specifications; invalid follows the same pattern.
    return {{"model", report.model_file},
            {"schema", report.schema},
            {"passed", report.all_passed()},
            {"invalid", report.any_invalid()},
            {"summary",
             {{"specifications", total},
              {"passed", passed},
              {"failed", failed},
              {"notApplicable", not_applicable},
              {"invalid", invalid}}},
            {"documents", std::move(documents)}};
}

}  // namespace ifc_sidecar::ids
