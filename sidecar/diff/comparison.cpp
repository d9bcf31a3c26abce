/*
 * Pairs the elements of two model versions by GlobalId and lists, field by field, what differs.
 * The overload taking Relations reads the facts of both versions and hands them to the one taking
 * VersionFacts. That one sets aside the elements that cannot be paired, then walks the new version
 * for additions and changes and the old one for removals, while Comparer turns one pair into its
 * list of changes. The lookup maps point into the facts' element vectors, but the result holds
 * copies, so it may outlive both facts and models.
 */
#include "diff/comparison.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <unordered_map>
#include <unordered_set>

namespace ifc_sidecar::diff {

namespace {

using Value = ifc::DataValue;

// Ten significant digits hide rounding noise (0.1 + 0.2 prints as 0.3) yet still show any
// difference that the default tolerance reports. The longest result, with sign, point and
// exponent, fits well within the 32 characters.
std::string number_text(double n) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", n);
    return text;
}

std::string value_text(const Value& value) {
    switch (value.kind) {
        case Value::Kind::Number:
            return number_text(value.number);
        case Value::Kind::Unknown:
            return "?";
        case Value::Kind::Object:
            return "…";
        default:
            return value.text;
    }
}

std::string values_text(const std::vector<Value>& values) {
    std::string out;
    for (const auto& value : values) out += (out.empty() ? "" : ", ") + value_text(value);
    return out;
}

std::string point_text(const std::array<double, 3>& p) {
    return "(" + number_text(p[0]) + ", " + number_text(p[1]) + ", " + number_text(p[2]) + ")";
}

std::string list_text(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& item : list) out += (out.empty() ? "" : "; ") + item;
    return out;
}

std::string link_text(const std::optional<Link>& link) {
    if (!link) return "";
    return link->name.empty() ? link->global_id : link->name + " (" + link->global_id + ")";
}

class Comparer {
public:
    explicit Comparer(const CompareOptions& options) : options_(options) {}

    // The two tolerances add up: with 1e-6, values near 0 may differ by about 1e-6 and values near
    // 1000 by about 0.001. A NaN equals nothing, not even another NaN, because the comparison with
    // it is false.
    bool same_real(double a, double b) const {
        return std::fabs(a - b) <=
               options_.tolerance + options_.tolerance * std::max(std::fabs(a), std::fabs(b));
    }

    // Position matters: the same values in another order count as different. Values of different
    // kinds differ even if their texts agree, and only numbers get the tolerance.
    bool same_values(const std::vector<Value>& a, const std::vector<Value>& b) const {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].kind != b[i].kind) return false;
            if (a[i].kind == Value::Kind::Number ? !same_real(a[i].number, b[i].number)
                                                 : a[i].text != b[i].text)
                return false;
        }
        return true;
    }

    bool same_point(const std::array<double, 3>& a, const std::array<double, 3>& b) const {
        return same_real(a[0], b[0]) && same_real(a[1], b[1]) && same_real(a[2], b[2]);
    }

    // Changes are appended in the order of ChangeKind, which is the order reports list them in, so
    // a new check belongs at the place of its kind. An empty list means that the pair is
    // unchanged.
    ChangedElement compare(const ElementFacts& old_facts, const ElementFacts& new_facts) const {
        ChangedElement out;
        auto text_field = [&](ChangeKind kind, std::string field, const std::string& a,
                              const std::string& b) {
            if (a != b) out.changes.push_back({kind, std::move(field), a, b});
        };
        text_field(ChangeKind::Class, "Class", old_facts.ifc_class, new_facts.ifc_class);
        text_field(ChangeKind::Class, "PredefinedType", old_facts.predefined_type, new_facts.predefined_type);
        text_field(ChangeKind::Attributes, "Name", old_facts.name, new_facts.name);
        text_field(ChangeKind::Attributes, "Description", old_facts.description, new_facts.description);
        text_field(ChangeKind::Attributes, "ObjectType", old_facts.object_type, new_facts.object_type);
        text_field(ChangeKind::Attributes, "Tag", old_facts.tag, new_facts.tag);
        // Links are equal when their GlobalIds are, so a storey that was only renamed does not
        // mark everything inside it as changed. A link present on one side only is a change, with
        // an empty text for the other side.
        auto link_field = [&](ChangeKind kind, std::string field, const std::optional<Link>& a,
                              const std::optional<Link>& b) {
            if (a != b) out.changes.push_back({kind, std::move(field), link_text(a), link_text(b)});
        };
        link_field(ChangeKind::Type, "Type", old_facts.type, new_facts.type);
        link_field(ChangeKind::Container, "ContainedInStructure", old_facts.container, new_facts.container);
        link_field(ChangeKind::Container, "Decomposes", old_facts.parent, new_facts.parent);

        // Both maps are sorted by name: one merge walk finds the properties added, gone and changed.
        auto a = old_facts.properties.begin(), b = new_facts.properties.begin();
        // With old names A, B and new names B, C, the walk reports A as gone, compares B with B,
        // then reports C as added. Each end test comes before the iterator is dereferenced, since
        // either map may run out first.
        while (a != old_facts.properties.end() || b != new_facts.properties.end()) {
            if (b == new_facts.properties.end() || (a != old_facts.properties.end() && a->first < b->first)) {
                out.changes.push_back({ChangeKind::Properties, a->first, values_text(a->second), ""});
                ++a;
            } else if (a == old_facts.properties.end() || b->first < a->first) {
                out.changes.push_back({ChangeKind::Properties, b->first, "", values_text(b->second)});
                ++b;
            } else {
                if (!same_values(a->second, b->second))
                    out.changes.push_back(
                        {ChangeKind::Properties, a->first, values_text(a->second), values_text(b->second)});
                ++a;
                ++b;
            }
        }
        // Exact comparison is enough here because read_version_facts sorts both lists and drops
        // repeats, so the order in the file does not matter.
        if (old_facts.materials != new_facts.materials)
            out.changes.push_back({ChangeKind::Materials, "Materials", list_text(old_facts.materials),
                                   list_text(new_facts.materials)});
        if (old_facts.classifications != new_facts.classifications)
            out.changes.push_back({ChangeKind::Classifications, "Classifications",
                                   list_text(old_facts.classifications),
                                   list_text(new_facts.classifications)});

        const auto& p = old_facts.placement;
        const auto& q = new_facts.placement;
        // A placement that only one version has is reported as a location change, and moved stays
        // 0 because there is no distance to measure.
        if (p.has_value() != q.has_value()) {
            out.changes.push_back({ChangeKind::Placement, "Location", p ? point_text(p->origin) : "",
                                   q ? point_text(q->origin) : ""});
        } else if (p) {
            if (!same_point(p->origin, q->origin)) {
                out.changes.push_back(
                    {ChangeKind::Placement, "Location", point_text(p->origin), point_text(q->origin)});
                // The straight-line distance between the origins: a shift of 3 along x and 4 along
                // y gives 5.
                double dx = q->origin[0] - p->origin[0], dy = q->origin[1] - p->origin[1],
                       dz = q->origin[2] - p->origin[2];
                out.moved = std::sqrt(dx * dx + dy * dy + dz * dz);
            }
            // The y axis follows from the other two, so comparing x and z covers the whole
            // orientation. An element turned on the spot gets this change and no Location change.
            if (!same_point(p->x_axis, q->x_axis) || !same_point(p->z_axis, q->z_axis))
                out.changes.push_back({ChangeKind::Placement, "Axes",
                                       "x " + point_text(p->x_axis) + ", z " + point_text(p->z_axis),
                                       "x " + point_text(q->x_axis) + ", z " + point_text(q->z_axis)});
        }
        // The digests only tell whether the shapes differ, so the texts say no more than whether
        // each version has one. Two different shapes read "shape" on both sides.
        if (old_facts.shape != new_facts.shape)
            out.changes.push_back({ChangeKind::Shape, "Representation", old_facts.shape ? "shape" : "",
                                   new_facts.shape ? "shape" : ""});
        return out;
    }

private:
    // Held by reference, so the options must outlive the Comparer; compare() keeps it as a local
    // for that reason.
    const CompareOptions& options_;
};

ElementRef ref_of(const ElementFacts& facts) {
    return {facts.global_id, facts.ifc_class, facts.name, facts.instance ? facts.instance->id : 0};
}

// The elements of one version that a GlobalId pairs, by that id; the rest go to `unpaired`.
std::unordered_map<std::string, const ElementFacts*> pairable(const std::vector<ElementFacts>& elements,
                                                              Version version,
                                                              std::vector<UnpairedElement>& unpaired) {
    // All uses are counted before anything is sorted out, so the first bearer of a duplicated id
    // is set aside together with the later ones. An empty id is tested first and a malformed one
    // second, so several elements without an id are reported as missing it, not as duplicates.
    std::unordered_map<std::string, std::size_t> uses;
    for (const auto& facts : elements) ++uses[facts.global_id];
    std::unordered_map<std::string, const ElementFacts*> out;
    for (const auto& facts : elements) {
        if (facts.global_id.empty())
            unpaired.push_back({version, UnpairedReason::MissingGlobalId, ref_of(facts)});
        else if (!usable_global_id(facts.global_id))
            unpaired.push_back({version, UnpairedReason::MalformedGlobalId, ref_of(facts)});
        else if (uses[facts.global_id] > 1)
            unpaired.push_back({version, UnpairedReason::DuplicatedGlobalId, ref_of(facts)});
        else
            out.emplace(facts.global_id, &facts);
    }
    return out;
}

}  // namespace

bool ChangedElement::has(ChangeKind kind) const {
    return std::any_of(changes.begin(), changes.end(), [&](const FieldChange& c) { return c.kind == kind; });
}

// An element counts once however many of its fields of this kind changed: three changed properties
// still add 1.
std::size_t Comparison::changed_with(ChangeKind kind) const {
    return static_cast<std::size_t>(
        std::count_if(changed.begin(), changed.end(), [&](const ChangedElement& e) { return e.has(kind); }));
}

Comparison compare(const VersionFacts& before, const VersionFacts& after, const CompareOptions& options) {
    Comparison out;
    out.old_schema = before.schema;
    out.new_schema = after.schema;
    out.length_unit = after.length_unit;
    const auto& old_elements = before.elements;
    const auto& new_elements = after.elements;
    out.old_elements = old_elements.size();
    out.new_elements = new_elements.size();
    // Both calls append to the same list, so the old version's unpaired elements come before the
    // new version's.
    auto old_by_id = pairable(old_elements, Version::Old, out.unpaired);
    auto new_by_id = pairable(new_elements, Version::New, out.unpaired);

    // Ids that exist in a version but could not pair there. Without them, an id given twice in the
    // old version and once in the new one would show up as an addition.
    std::unordered_set<std::string> unpaired_ids[2];  // old, new
    for (const auto& u : out.unpaired)
        if (!u.element.global_id.empty())
            unpaired_ids[u.version == Version::Old ? 0 : 1].insert(u.element.global_id);

    Comparer comparer(options);
    // Reports list elements in the order of their files: the new file's, then what the old
    // one had that is gone.
    for (const auto& facts : new_elements) {
        // Elements that pairable() set aside are not in the map and are skipped; they are already
        // in the unpaired list.
        auto self = new_by_id.find(facts.global_id);
        if (self == new_by_id.end() || self->second != &facts) continue;
        auto old = old_by_id.find(facts.global_id);
        if (old == old_by_id.end()) {
            // A GlobalId given twice in the old version pairs with nothing: it is reported
            // there, and this element is no addition.
            if (!unpaired_ids[0].contains(facts.global_id)) out.added.push_back(ref_of(facts));
            continue;
        }
        ChangedElement change = comparer.compare(*old->second, facts);
        // A pair without differences leaves no trace in the result beyond the element totals.
        if (change.changes.empty()) continue;
        change.element = ref_of(facts);
        out.changed.push_back(std::move(change));
    }
    // The mirror of the walk above: an id that the new version has, but only among its unpaired
    // elements, is not a removal.
    for (const auto& facts : old_elements) {
        auto self = old_by_id.find(facts.global_id);
        if (self == old_by_id.end() || self->second != &facts || new_by_id.contains(facts.global_id))
            continue;
        if (!unpaired_ids[1].contains(facts.global_id)) out.removed.push_back(ref_of(facts));
    }
    return out;
}

Comparison compare(const ifc::Relations& before, const ifc::Relations& after, const CompareOptions& options) {
    // The new version is read on the calling thread meanwhile. If that throws, the future's
    // destructor waits for the other thread, so the captured reference is not left dangling; an
    // exception from the other thread comes out of get().
    auto old_facts = std::async(std::launch::async, [&] { return read_version_facts(before); });
    VersionFacts new_facts = read_version_facts(after);
    return compare(old_facts.get(), new_facts, options);
}

}  // namespace ifc_sidecar::diff
