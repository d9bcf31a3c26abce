#include "opener_facility.hpp"

#include <filesystem>

#include "shell/os/open.hpp"
#include "url_scope.hpp"

namespace shell::facilities {

namespace {

Result<std::string> string_arg(const nlohmann::json& args, const char* name) {
    auto it = args.find(name);
    if (it == args.end() || !it->is_string() || it->get<std::string>().empty())
        return make_error("bad_arguments", std::string("'") + name + "' must be a non-empty string");
    return it->get<std::string>();
}

CommandResult done(Result<void> result) {
    if (!result) return result.error();
    return nlohmann::json(nullptr);
}

Result<std::filesystem::path> existing_absolute(const std::string& text) {
    std::filesystem::path path(text);
    std::error_code ec;
    if (!path.is_absolute() || !std::filesystem::exists(path, ec))
        return make_error("bad_arguments", "'" + text + "' is not an existing absolute path");
    return path;
}

}  // namespace

void OpenerFacility::invoke(FacilityCall& call) {
    if (call.command == "open_url") {
        auto url = string_arg(call.args, "url");
        if (!url) return answer(call, url.error());
        const Scope* scope = call.command_scope ? call.command_scope : call.global_scope;
        if (!url_in_scope(scope, *url))
            return answer(call, make_error("scope", "the opener's scope does not allow opening " + *url));
        return answer(call, done(os::open_with_system(*url)));
    }
    if (call.command == "open_path" || call.command == "reveal_item") {
        auto text = string_arg(call.args, "path");
        if (!text) return answer(call, text.error());
        auto path = existing_absolute(*text);
        if (!path) return answer(call, path.error());
        // Revealing shows the folder that holds the item.
        const auto target = call.command == "reveal_item" ? path->parent_path() : *path;
        return answer(call, done(os::open_with_system(target.string())));
    }
    Facility::invoke(call);
}

}  // namespace shell::facilities
