#include "bridge_router.hpp"

#include <algorithm>

#include "shell/binary_call.hpp"

namespace shell::detail {

namespace {

struct Target {
    std::string facility;  // empty for the application's own commands
    std::string command;
};

// "/kill_sidecar" → own command; "/updater/check" → facility updater; "/core/app/version" →
// facility "core:app".
std::optional<Target> parse_path(std::string_view path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    path.remove_prefix(1);
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        if (part.empty()) return std::nullopt;
        parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
        if (path.empty()) return std::nullopt;
    }
    if (parts.empty()) return std::nullopt;
    Target target;
    target.command = std::string(parts.back());
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (i) target.facility += ':';
        target.facility += parts[i];
    }
    return target;
}

// An empty body means no arguments; anything else must be a JSON object.
Result<nlohmann::json> parse_arguments(const std::string& body, const std::string& name) {
    auto args = body.empty() ? nlohmann::json::object() : nlohmann::json::parse(body, nullptr, false);
    if (args.is_discarded() || !args.is_object())
        return make_error(errc::bad_arguments, "the arguments of " + name + " must be a JSON object");
    return args;
}

Error not_found(const std::string& name) {
    return make_error(errc::command_not_found, "command " + name + " not found");
}

}  // namespace

void route_bridge_call(const std::shared_ptr<AppCore>& core, platform::BridgeRequest request,
                       std::shared_ptr<Responder> responder) {
    auto& backend = *core->backend;
    const auto refuse = [&](Error error) {
        backend.debug("bridge: refused " + request.path + " from " + request.origin.value_or("(no origin)") +
                      ": " + error.message);
        responder->finish(error);
    };
    // Logged as the refusals are, so that a log shows every call's fate, not only the refused ones.
    const auto log_run = [&] {
        backend.debug("bridge: running " + request.path + " from " + request.origin.value_or("(no origin)"));
    };
    if (request.method != "POST")
        return refuse(make_error(errc::bad_request, "the bridge accepts POST only"));
    // Without an engine-set origin nobody can say who is calling: such a call is never run.
    if (!request.origin)
        return refuse(make_error(errc::refused, "the bridge refuses calls without an origin"));

    auto target = parse_path(request.path);
    if (!target) return refuse(not_found(request.path));
    const std::string name =
        target->facility.empty() ? target->command : target->facility + ":" + target->command;

    CallerInfo caller{*request.origin, request.window_label, request.referrer, request.window_label};
    AppHandle app(core);

    // The application's own commands are the facility without a name: "/kill_sidecar".
    auto facility = std::find_if(core->facilities.begin(), core->facilities.end(),
                                 [&](const auto& f) { return f->name() == target->facility; });
    if (facility == core->facilities.end()) return refuse(not_found(name));
    if (!(*facility)->find_command(target->command)) return refuse(not_found(name));
    auto decision = check_access(core->access, target->facility, target->command, caller, core->asset_origin);
    if (!decision.allowed) {
        if (target->facility.empty())
            return refuse(make_error(errc::refused, name +
                                                        " not allowed: the application's own commands answer "
                                                        "only the application's pages"));
        return refuse(make_error(errc::refused, decision.refusal));
    }

    // Never run on part of what the page sent.
    if (request.body_error) return refuse(*request.body_error);

    // A binary call carries its JSON arguments in front of its bytes, which travel on with the
    // responder of a channel that can carry them.
    if (is_binary_call(request.body)) {
        auto binary = std::dynamic_pointer_cast<BinaryResponder>(responder);
        if (!binary) return refuse(make_error(errc::unsupported, "this channel does not carry bytes"));
        auto split = split_binary_call(std::move(request.body));
        if (!split) return refuse(split.error());
        request.body = std::move(split->arguments);
        binary->set_payload(std::move(split->payload));
    }
    auto args = parse_arguments(request.body, name);
    if (!args) return refuse(args.error());
    log_run();
    FacilityCall call{app,       target->command,        *args,
                      caller,    decision.command_scope, decision.global_scope,
                      responder, core->runtime.get()};
    (*facility)->invoke(call);
}

}  // namespace shell::detail
