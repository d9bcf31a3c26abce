#include "ifc/model.hpp"

namespace ifc_sidecar::ifc {

namespace {

void collect_refs(const step::Value& value, std::vector<std::uint64_t>& out) {
    if (value.kind == step::Value::Kind::Ref) out.push_back(value.ref);
    for (const auto& item : value.items) collect_refs(item, out);
}

}  // namespace

Model Model::read(std::string_view text) {
    Model model;
    std::vector<std::string> schemas;
    step::read(
        text,
        [&](step::Entity& entity) {
            if (!model.schema_) throw ModelError("el archivo no indica su esquema IFC (FILE_SCHEMA)");
            Instance instance;
            instance.id = entity.id;
            instance.type = std::move(entity.type);
            instance.def = model.schema_->entity(instance.type);
            instance.args = std::move(entity.args);
            model.index_.emplace(instance.id, static_cast<std::uint32_t>(model.instances_.size()));
            model.instances_.push_back(std::move(instance));
        },
        [&](const step::Header& header) {
            if (header.schemas.empty()) throw ModelError("el archivo no indica su esquema IFC (FILE_SCHEMA)");
            model.schema_ = Schema::find(header.schemas.front());
            if (!model.schema_)
                throw ModelError("el esquema «" + header.schemas.front() +
                                 "» no es ninguno de los que se pueden comprobar (IFC2X3, IFC4, IFC4X3)");
        });
    return model;
}

const Model::Links& Model::links() const {
    if (links_) return *links_;
    links_ = std::make_unique<Links>();
    std::vector<std::uint64_t> refs;
    for (std::uint32_t source = 0; source < instances_.size(); ++source) {
        const auto& args = instances_[source].args;
        for (std::uint32_t a = 0; a < args.size(); ++a) {
            refs.clear();
            collect_refs(args[a], refs);
            for (auto ref : refs) {
                auto it = index_.find(ref);
                if (it != index_.end()) (*links_)[it->second].push_back({source, a});
            }
        }
    }
    return *links_;
}

const Instance* Model::get(std::uint64_t id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &instances_[it->second];
}

const Instance* Model::resolve(const step::Value& value) const {
    return value.kind == step::Value::Kind::Ref ? get(value.ref) : nullptr;
}

const step::Value* Model::attribute(const Instance& instance, std::string_view name) const {
    if (!instance.def) return nullptr;
    auto index = instance.def->attribute_index(name);
    if (!index || *index >= instance.args.size()) return nullptr;
    return &instance.args[*index];
}

std::string Model::text(const Instance& instance, std::string_view name) const {
    const step::Value* value = attribute(instance, name);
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
    const InverseDef* def = target.def->inverse(inverse_name);
    if (!def) return out;
    for (const Instance* source : referrers(target, def->for_attribute))
        if (source->def && source->def->is_a(def->entity)) out.push_back(source);
    return out;
}

std::vector<const Instance*> Model::of_type(std::string_view upper_name) const {
    std::vector<const Instance*> out;
    for (const auto& instance : instances_)
        if (instance.def && instance.def->is_a(upper_name)) out.push_back(&instance);
    return out;
}

}  // namespace ifc_sidecar::ifc
