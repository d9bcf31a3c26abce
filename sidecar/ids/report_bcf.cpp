/*
 * Turns a check report into BCF topics, one for each specification that did not pass, and hands
 * the list to the archive writer. The two nested loops build each topic's description in stages:
 * counts or status word, reason, audit problems, then failing elements. The status alone decides
 * the topic's type, its title and whether it gets a viewpoint.
 */
#include "ids/audit/catalogue.hpp"
#include "ids/report.hpp"
#include "reports/bcf_archive.hpp"

namespace ifc_sidecar::ids {

std::string to_bcf(const ModelReport& report) {
    std::vector<reports::BcfTopic> topics;
    for (const auto& document : report.documents) {
        for (const auto& spec : document.report.specifications) {
            if (spec.status == SpecificationStatus::Passed) continue;
            reports::BcfTopic topic;
            std::string description = spec.description.empty() ? "" : spec.description + "\n";
            // A specification that was not checked is said so, with why; it has no elements to show.
            const bool checked = spec.status == SpecificationStatus::Failed;
            if (checked)
                description += "Aplicables: " + std::to_string(spec.applicable) +
                               ", no cumplen: " + std::to_string(spec.failed) + ".";
            else
                description += "Especificación " + status_word(spec.status) + ".";
            if (!spec.status_reason.empty()) description += " " + spec.status_reason + ".";
            for (const auto& problem : spec.problems)
                description += "\n" + audit::full_text(problem, audit::Language::Spanish);
            // Passed was skipped above, so Failed and Invalid become open errors, while a
            // specification that applies to nothing is filed as closed information.
            const char* topic_type = spec.status == SpecificationStatus::NotApplicable ? "Info" : "Error";
            const char* topic_status = spec.status == SpecificationStatus::NotApplicable ? "Closed" : "Open";
            const std::string title = spec.status == SpecificationStatus::Failed
                                          ? "IDS: " + spec.name
                                          : "IDS (" + status_word(spec.status) + "): " + spec.name;
            std::size_t listed = 0;
            // The cap of 50 shortens the text only: with 60 failures the description lists 50
            // lines, and the loop that fills topic.selected still adds all 60 GlobalIds.
            for (const auto& f : spec.failures) {
                if (++listed > 50) break;
                description += "\n" + f.global_id + " (" + f.ifc_class +
                               (f.name.empty() ? "" : " «" + f.name + "»") + "): " + f.reason;
            }
            topic.type = topic_type;
            topic.status = topic_status;
            topic.title = title;
            topic.description = std::move(description);
            // An unchecked specification has no elements to show: its topic has no viewpoint.
            topic.viewpoint = checked;
            for (const auto& f : spec.failures) topic.selected.push_back(f.global_id);
            topics.push_back(std::move(topic));
        }
    }
    return reports::bcf_archive(topics);
}

}  // namespace ifc_sidecar::ids
