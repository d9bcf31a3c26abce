/*
 * Reads an IFC file into a list of instances that hold only their number, their type and where
 * their arguments lie in the kept text; the arguments are parsed when someone asks. read() scans
 * the text once, taking the schema from the header before any instance. get() finds an instance by
 * number with a binary search, and the attribute and reference queries build on it. Reverse
 * questions go through a table of links made on first use. Queries answer with pointers into the
 * instance list, so they depend on that list staying put.
 */
#include "ifc/model.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

namespace ifc_sidecar::ifc {

namespace {

// Goes down into nested values, giving the references in written order with repeats kept.
void collect_refs(const step::Value& value, std::vector<std::uint64_t>& out) {
    if (value.kind == step::Value::Kind::Ref) out.push_back(value.ref);
    for (const auto& item : value.items) collect_refs(item, out);
}

}  // namespace

Model Model::read(std::string text) {
    Model model;
    // Stored before scanning, since the spans kept below are offsets into this copy.
    model.text_ = std::move(text);
    const std::string_view all(model.text_);
    const EntityDef* last_def = nullptr;  // instances of one class tend to come together
    bool increasing = true;
    // Reserving up front spares the copies of a growing array, whose old and new buffers would both
    // count at the peak. Only statements count: a comment or a string full of ';' reserves nothing.
    model.instances_.reserve(step::instance_count_bound(all));
    step::scan(
        all,
        [&](const step::InstanceSpan& span) {
            // The schema is set by the header callback further down, so an instance that arrives
            // without one has no definitions to look its type up in.
            if (!model.schema_) throw ModelError("el archivo no indica su esquema IFC (FILE_SCHEMA)");
            if (span.end - span.begin > UINT32_MAX)
                throw step::ParseError(span.line, "entidad demasiado larga");
            Instance instance;
            instance.id = span.id;
            instance.def =
                last_def && last_def->upper == span.type ? last_def : model.schema_->entity(span.type);
            if (instance.def) {
                last_def = instance.def;
                instance.type = instance.def->upper;
            } else {
                // A type the schema does not know is no error: the instance stays without a def,
                // get() still finds it, and attribute() and of_type() pass it over. The set keeps
                // each such name once.
                instance.type = *model.type_names_.emplace(span.type).first;
            }
            instance.begin = span.begin;
            instance.length = static_cast<std::uint32_t>(span.end - span.begin);
            // Equal numbers also clear the flag, so a repeated number always leads to
            // index_by_number(), which reports it.
            if (!model.instances_.empty() && model.instances_.back().id >= instance.id) increasing = false;
            model.instances_.push_back(std::move(instance));
        },
        [&](const step::Header& header) {
            if (header.schemas.empty()) throw ModelError("el archivo no indica su esquema IFC (FILE_SCHEMA)");
            model.declared_schema_ = header.schemas.front();
            model.schema_ = Schema::find(header.schemas.front());
            if (!model.schema_)
                throw ModelError("el esquema «" + header.schemas.front() +
                                 "» no es ninguno de los que se pueden comprobar (IFC2X3, IFC4, IFC4X3)");
        });
    // Links and by_number_ hold positions in 32 bits.
    if (model.instances_.size() > UINT32_MAX) throw ModelError("el modelo tiene demasiadas instancias");
    if (!increasing) model.index_by_number();
    return model;
}

// Sorts positions and leaves the instances in file order: numbers 7, 3, 5 give by_number_ 1, 2, 0.
// Being stable, the sort puts the later of two equal numbers second, so that is the one blamed.
void Model::index_by_number() {
    by_number_.resize(instances_.size());
    for (std::uint32_t i = 0; i < by_number_.size(); ++i) by_number_[i] = i;
    std::stable_sort(by_number_.begin(), by_number_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return instances_[a].id < instances_[b].id; });
    // A number given twice: the first repetition in the file is the fault, as a reader that
    // stops there would say.
    std::optional<std::uint32_t> repeated;
    // With numbers 4, 9, 9, 4 the sorted positions are 0, 3, 1, 2; the repeats are at 3 and 2, and
    // the smaller, the second #9, is reported.
    for (std::size_t i = 1; i < by_number_.size(); ++i)
        if (instances_[by_number_[i - 1]].id == instances_[by_number_[i]].id &&
            (!repeated || by_number_[i] < *repeated))
            repeated = by_number_[i];
    if (repeated) {
        const Instance& instance = instances_[*repeated];
        // Instances do not keep their line, so it is counted from the text, only when there is an
        // error to report.
        auto line =
            1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(instance.begin), '\n');
        throw step::ParseError(static_cast<std::size_t>(line),
                               "la instancia #" + std::to_string(instance.id) + " está repetida");
    }
}

// Parses on the first call and keeps the result in the instance, so later calls and the pointers
// attribute() gives out refer to the same values.
const std::vector<step::Value>& Model::args(const Instance& instance) const {
    if (!instance.parsed)
        instance.parsed = std::make_unique<const std::vector<step::Value>>(
            step::parse_arguments(std::string_view(text_).substr(instance.begin, instance.length)));
    return *instance.parsed;
}

// Uses the values already kept if there are any, but never keeps new ones: for a caller passing
// over many instances once.
std::vector<step::Value> Model::parse_args(const Instance& instance) const {
    if (instance.parsed) return *instance.parsed;
    return step::parse_arguments(std::string_view(text_).substr(instance.begin, instance.length));
}

// Maps the position of each target to the source and argument position of every reference to it.
// All arguments have to be read for that, so the first call is the costly one.
const Model::Links& Model::links() const {
    if (links_) return *links_;
    links_ = std::make_unique<Links>();
    std::vector<std::uint64_t> refs;
    for (std::uint32_t source = 0; source < instances_.size(); ++source) {
        const Instance& instance = instances_[source];
        // Parsed for the moment only, so that the links do not keep every instance's values.
        std::vector<step::Value> scratch;
        if (!instance.parsed)
            scratch = step::parse_arguments(std::string_view(text_).substr(instance.begin, instance.length));
        const auto& args = instance.parsed ? *instance.parsed : scratch;
        for (std::uint32_t a = 0; a < args.size(); ++a) {
            refs.clear();
            collect_refs(args[a], refs);
            // References to numbers no instance has are dropped. The target's position is its
            // distance from the start of instances_.
            for (auto ref : refs)
                if (const Instance* target = get(ref))
                    (*links_)[static_cast<std::uint32_t>(target - instances_.data())].push_back({source, a});
        }
    }
    return *links_;
}

const Instance* Model::get(std::uint64_t id) const {
    // An empty index means the file was already in increasing order, so the instances themselves
    // can be searched.
    if (by_number_.empty()) {
        auto it = std::lower_bound(instances_.begin(), instances_.end(), id,
                                   [](const Instance& instance, std::uint64_t n) { return instance.id < n; });
        return it != instances_.end() && it->id == id ? &*it : nullptr;
    }
    auto it =
        std::lower_bound(by_number_.begin(), by_number_.end(), id,
                         [&](std::uint32_t index, std::uint64_t n) { return instances_[index].id < n; });
    return it != by_number_.end() && instances_[*it].id == id ? &instances_[*it] : nullptr;
}

const Instance* Model::resolve(const step::Value& value) const {
    return value.kind == step::Value::Kind::Ref ? get(value.ref) : nullptr;
}

// Null when the type is unknown, when the entity has no attribute of that name, or when the
// instance has fewer arguments than that position needs.
const step::Value* Model::attribute(const Instance& instance, std::string_view name) const {
    if (!instance.def) return nullptr;
    auto index = instance.def->attribute_index(name);
    if (!index) return nullptr;
    const auto& values = args(instance);
    return *index < values.size() ? &values[*index] : nullptr;
}

std::string Model::text(const Instance& instance, std::string_view name) const {
    const step::Value* value = attribute(instance, name);
    // Looks inside one level of type wrapper, so IFCLABEL('x') gives x. Anything that is no string
    // gives an empty one, which a caller cannot tell from a written ''.
    if (value && value->kind == step::Value::Kind::Typed && !value->items.empty())
        value = &value->items.front();
    return value && value->kind == step::Value::Kind::String ? value->text : std::string();
}

std::vector<const Instance*> Model::references(const Instance& instance, std::string_view name) const {
    std::vector<const Instance*> out;
    const step::Value* value = attribute(instance, name);
    if (!value) return out;
    std::vector<std::uint64_t> refs;
    collect_refs(*value, refs);
    for (auto ref : refs)
        if (const Instance* target = get(ref)) out.push_back(target);
    return out;
}

// The target must be an element of this model's own list, because its position comes from pointer
// subtraction. Sources come in file order, and one that names the target twice in the attribute
// appears twice.
std::vector<const Instance*> Model::referrers(const Instance& target, std::string_view attribute) const {
    std::vector<const Instance*> out;
    const Links& links = this->links();
    auto it = links.find(static_cast<std::uint32_t>(&target - instances_.data()));
    if (it == links.end()) return out;
    for (const auto& link : it->second) {
        const Instance& source = instances_[link.source];
        if (source.def && link.attribute < source.def->attributes.size() &&
            source.def->attributes[link.attribute].name == attribute)
            out.push_back(&source);
    }
    return out;
}

std::vector<const Instance*> Model::inverse(const Instance& target, std::string_view inverse_name) const {
    std::vector<const Instance*> out;
    if (!target.def) return out;
    // The schema says which entity's attribute the inverse mirrors. The name alone is not enough:
    // in IFC4 both IFCRELAGGREGATES and IFCRELNESTS have a RelatingObject, hence the is_a()
    // filter.
    const InverseDef* def = target.def->inverse(inverse_name);
    if (!def) return out;
    for (const Instance* source : referrers(target, def->for_attribute))
        if (source->def && source->def->is_a(def->entity)) out.push_back(source);
    return out;
}

// Walks the whole list at each call and answers in file order.
std::vector<const Instance*> Model::of_type(std::string_view upper_name) const {
    std::vector<const Instance*> out;
    for (const auto& instance : instances_)
        if (instance.def && instance.def->is_a(upper_name)) out.push_back(&instance);
    return out;
}

}  // namespace ifc_sidecar::ifc
