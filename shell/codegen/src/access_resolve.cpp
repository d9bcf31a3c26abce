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

// Each file read as a T (a permission set or a capability), a refusal naming its file.
template <class T>
Result<std::vector<T>> read_each(const std::vector<std::filesystem::path>& files) {
    std::vector<T> read;
    for (const auto& file : files) {
        auto json = read_json(file);
        if (!json) return json.error();
        auto value = T::from_json(*json);
        if (!value) return in_file(file, value.error());
        read.push_back(std::move(*value));
    }
    return read;
}

}  // namespace

Result<std::string> resolve_access_table(const std::vector<std::filesystem::path>& permission_files,
                                         const std::vector<std::filesystem::path>& capability_files) {
    auto sets = read_each<PermissionSet>(permission_files);
    if (!sets) return sets.error();
    auto capabilities = read_each<Capability>(capability_files);
    if (!capabilities) return capabilities.error();
    auto table = resolve_capabilities(*sets, *capabilities);
    if (!table) return table.error();
    return table->to_json().dump();
}

}  // namespace shell::codegen
