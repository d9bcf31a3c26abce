/*
 * Opens URLs, files and folders through the system's own handler. Each command checks its argument
 * first, then passes the system call's result through done, which turns success into a null
 * answer.
 */
#include "opener_commands.hpp"

#include <filesystem>

#include "shell/os/open.hpp"
#include "url_scope.hpp"

namespace shell::facilities::opener_commands {

namespace {

CommandResult done(Result<void> result) {
    if (!result) return result.error();
    return nlohmann::json(nullptr);
}

Result<std::filesystem::path> existing_absolute(const std::string& text) {
    std::filesystem::path path(text);
    std::error_code ec;
    // The error-code overload does not throw on a failed lookup, so a path that cannot be examined
    // is answered as a bad argument too.
    if (!path.is_absolute() || !std::filesystem::exists(path, ec))
        return make_error(errc::bad_arguments, "'" + text + "' is not an existing absolute path");
    return path;
}

}  // namespace

void open_url(CommandTableFacility&, FacilityCall& call) {
    const auto url = call.args.at("url").get<std::string>();
    // The command's scope replaces the global one instead of adding to it; the global scope counts
    // only when the command has none.
    const Scope* scope = call.command_scope ? call.command_scope : call.global_scope;
    if (!url_in_scope(scope, url))
        return answer(call, make_error(errc::scope, "the opener's scope does not allow opening " + url));
    answer(call, done(os::open_with_system(url)));
}

void open_path(CommandTableFacility&, FacilityCall& call) {
    auto path = existing_absolute(call.args.at("path").get<std::string>());
    if (!path) return answer(call, path.error());
    answer(call, done(os::open_with_system(path->string())));
}

// Revealing shows the folder that holds the item.
void reveal_item(CommandTableFacility&, FacilityCall& call) {
    auto path = existing_absolute(call.args.at("path").get<std::string>());
    if (!path) return answer(call, path.error());
    // For "/data/reports/a.txt" this opens "/data/reports".
    answer(call, done(os::open_with_system(path->parent_path().string())));
}

}  // namespace shell::facilities::opener_commands
