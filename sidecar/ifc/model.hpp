#pragma once
// An IFC model read into memory with its schema: instances by number, attributes by name, and the
// inverse links (which instances point at this one, through which attribute).
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ifc/schema.hpp"
#include "step/step_reader.hpp"

namespace ifc_sidecar::ifc {

// The file is readable STEP but no model the engine can check (unknown schema...). Spanish.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One instance of the file. Its arguments stay as text in the model until `Model::args` first asks
// for them: a check reads a few thousand of the hundreds of thousands of instances a large model
// holds (mostly geometry), and values in memory cost several times the text they come from.
struct Instance {
    std::uint64_t id = 0;
    const EntityDef* def = nullptr;  // null for a class the schema does not know
    std::string_view type;           // upper case, as in the file; kept by the model

private:
    friend class Model;
    std::size_t begin = 0;  // the instance's records in the model's text
    std::uint32_t length = 0;
    mutable std::unique_ptr<const std::vector<step::Value>> parsed;
};

class Model {
public:
    // Keeps the text. Throws step::ParseError for a damaged file and ModelError for an unknown
    // schema.
    static Model read(std::string text);

    const Schema& schema() const { return *schema_; }
    // The schema as the file's FILE_SCHEMA names it (IFC4X3_ADD2 where schema() is IFC4X3).
    const std::string& declared_schema() const { return declared_schema_; }
    const std::vector<Instance>& instances() const { return instances_; }
    const Instance* get(std::uint64_t id) const;
    const Instance* resolve(const step::Value& value) const;  // a reference, else null
    // The instance's arguments, parsed on the first call. Like every lookup of the model, not
    // safe to call from two threads at once.
    const std::vector<step::Value>& args(const Instance& instance) const;
    // The arguments parsed afresh and not kept: for walks over every instance (the geometry of a
    // whole model), whose values would otherwise stay in memory at several times their text.
    std::vector<step::Value> parse_args(const Instance& instance) const;
    // The instance's position in `instances()`.
    std::size_t index_of(const Instance& instance) const {
        return static_cast<std::size_t>(&instance - instances_.data());
    }

    // The attribute by name; null when the class has no such attribute or the file leaves it out.
    const step::Value* attribute(const Instance& instance, std::string_view name) const;
    std::string text(const Instance& instance, std::string_view name) const;  // string attribute or ""
    std::vector<const Instance*> references(const Instance& instance, std::string_view name) const;

    // Instances whose attribute `attribute` refers to `target` (directly or inside a list).
    std::vector<const Instance*> referrers(const Instance& target, std::string_view attribute) const;
    // Follows an inverse attribute of the schema (for example IsDefinedBy).
    std::vector<const Instance*> inverse(const Instance& target, std::string_view inverse_name) const;

    // Every instance of the class or one of its subclasses.
    std::vector<const Instance*> of_type(std::string_view upper_name) const;

private:
    void index_by_number();  // throws step::ParseError for a repeated number

    struct Link {
        std::uint32_t source;     // index into instances_
        std::uint32_t attribute;  // attribute index in the source
    };
    const Schema* schema_ = nullptr;
    std::string declared_schema_;
    std::string text_;
    std::vector<Instance> instances_;
    // Empty when the file lists its instances by increasing number (exporters do), and
    // instances_ is searched directly; else the positions of instances_ sorted by number.
    std::vector<std::uint32_t> by_number_;
    std::unordered_set<std::string> type_names_;  // names of instances the schema does not know
    using Links = std::unordered_map<std::uint32_t, std::vector<Link>>;  // target index -> who points at it
    // Built on the first inverse lookup: a check resolves its relations without it, and it costs
    // as much memory as the references themselves.
    const Links& links() const;
    mutable std::unique_ptr<Links> links_;
};

}  // namespace ifc_sidecar::ifc
