// The access table is resolved here, at build time: the running application only reads it.
#include <nlohmann/json.hpp>

#include "shell/codegen/file_io.hpp"
#include "shell/codegen/generator.hpp"
#include "shell/permissions.hpp"

namespace shell::codegen {

namespace {

Result<nlohmann::json> read_json(const std::filesystem::path& file) {
    auto bytes = read_file(file);
    if (!bytes) return bytes.error();
    auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (json.is_discarded()) return make_error("permissions", file.string() + " is not valid JSON");
    return json;
}

Error in_file(const std::filesystem::path& file, const Error& error) {
    return make_error(error.code, file.string() + ": " + error.message);
}

}  // namespace

Result<std::string> resolve_access_table(const std::vector<std::filesystem::path>& permission_files,
                                         const std::vector<std::filesystem::path>& capability_files) {
    std::vector<PermissionSet> sets;
    for (const auto& file : permission_files) {
        auto json = read_json(file);
        if (!json) return json.error();
        auto set = PermissionSet::from_json(*json);
        if (!set) return in_file(file, set.error());
        sets.push_back(std::move(*set));
    }
    std::vector<Capability> capabilities;
    for (const auto& file : capability_files) {
        auto json = read_json(file);
        if (!json) return json.error();
        auto capability = Capability::from_json(*json);
        if (!capability) return in_file(file, capability.error());
        capabilities.push_back(std::move(*capability));
    }
    auto table = resolve_capabilities(sets, capabilities);
    if (!table) return table.error();
    return table->to_json().dump();
}

}  // namespace shell::codegen
