#include "ids/report.hpp"
#include "reports/bcf_archive.hpp"

namespace ifc_sidecar::ids {

std::string to_bcf(const ModelReport& report) {
    std::vector<reports::BcfTopic> topics;
    for (const auto& document : report.documents) {
        for (const auto& spec : document.report.specifications) {
            if (spec.status == SpecificationStatus::Passed) continue;
            reports::BcfTopic topic;
            topic.title = "IDS: " + spec.name;
            std::string description = spec.description.empty() ? "" : spec.description + "\n";
            description += "Aplicables: " + std::to_string(spec.applicable) +
                           ", no cumplen: " + std::to_string(spec.failed) + ".";
            if (!spec.status_reason.empty()) description += " " + spec.status_reason + ".";
            std::size_t listed = 0;
            for (const auto& f : spec.failures) {
                if (++listed > 50) break;
                description += "\n" + f.global_id + " (" + f.ifc_class +
                               (f.name.empty() ? "" : " «" + f.name + "»") + "): " + f.reason;
            }
            topic.description = std::move(description);
            for (const auto& f : spec.failures) topic.selected.push_back(f.global_id);
            topics.push_back(std::move(topic));
        }
    }
    return reports::bcf_archive(topics);
}

}  // namespace ifc_sidecar::ids
