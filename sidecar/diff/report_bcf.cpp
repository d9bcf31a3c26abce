/*
 * Turns a comparison into the topics of a BCF archive: one for added elements, one for removed
 * ones and one per kind of change, leaving out groups with no elements. to_bcf gathers each group
 * as pointers into the comparison, group_topic words and fills the topic, and reports::bcf_archive
 * builds the result from the list.
 */
#include "diff/report.hpp"
#include "diff/wording.hpp"
#include "reports/bcf_archive.hpp"

namespace ifc_sidecar::diff {

namespace {

// Elements named in a topic's description; the viewpoint selects them all.
constexpr std::size_t kDescribed = 50;

reports::BcfTopic group_topic(const std::string& title, const std::string& new_file,
                              const std::vector<const ElementRef*>& elements) {
    reports::BcfTopic topic;
    topic.type = "Information";
    topic.title = title + " (" + std::to_string(elements.size()) + ")";
    topic.description = "Comparación con " + new_file + ".";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const ElementRef& e = *elements[i];
        if (i < kDescribed)
            topic.description +=
                "\n" + e.global_id + " (" + e.ifc_class + (e.name.empty() ? "" : " «" + e.name + "»") + ")";
        topic.selected.push_back(e.global_id);
    }
    // With 53 elements the description names 50 and ends in "… y 3 más.", while selected holds all
    // 53.
    if (elements.size() > kDescribed)
        topic.description += "\n… y " + std::to_string(elements.size() - kDescribed) + " más.";
    return topic;
}

// The pointers lead into the given vector, which must outlive them; to_bcf passes vectors held by
// compared.
std::vector<const ElementRef*> pointers(const std::vector<ElementRef>& elements) {
    std::vector<const ElementRef*> out;
    for (const auto& e : elements) out.push_back(&e);
    return out;
}

}  // namespace

std::string to_bcf(const ComparedFiles& compared) {
    const Comparison& c = compared.comparison;
    std::vector<reports::BcfTopic> topics;
    if (!c.added.empty()) topics.push_back(group_topic("Añadidos", compared.new_file, pointers(c.added)));
    if (!c.removed.empty())
        topics.push_back(group_topic("Eliminados", compared.new_file, pointers(c.removed)));
    for (ChangeKind kind : kChangeKinds) {
        std::vector<const ElementRef*> elements;
        // e must stay a reference: the address of a copy's element would dangle. An element
        // changed in two kinds enters two topics.
        for (const auto& e : c.changed)
            if (e.has(kind)) elements.push_back(&e.element);
        if (!elements.empty())
            topics.push_back(
                group_topic("Cambiados: " + std::string(words(kind).es), compared.new_file, elements));
    }
    return reports::bcf_archive(topics);
}

}  // namespace ifc_sidecar::diff
