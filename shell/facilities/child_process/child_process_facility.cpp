#include "child_process_facility.hpp"

#include <thread>

#include "child_process/child_process.hpp"

namespace shell::facilities {

std::optional<std::string> sidecar_allowed_by(const Scope* scope, std::string_view program) {
    if (!scope) return std::nullopt;
    for (const auto& entry : scope->deny)
        if (entry.is_object() && entry.value("name", std::string()) == program) return std::nullopt;
    for (const auto& entry : scope->allow) {
        if (!entry.is_object() || entry.value("name", std::string()) != program ||
            !entry.value("sidecar", false))
            continue;
        // Sidecars are declared by their packaged path; they run from beside the executable.
        auto slash = program.rfind('/');
        return std::string(slash == std::string_view::npos ? program : program.substr(slash + 1));
    }
    return std::nullopt;
}

void ChildProcessFacility::invoke(FacilityCall& call) {
    if (call.command != "execute") {
        auto known = commands();
        if (std::find(known.begin(), known.end(), call.command) == known.end()) return Facility::invoke(call);
        return answer(call,
                      make_error("unsupported", "the child-process facility's " + std::string(call.command) +
                                                    " command is not available on this platform"));
    }
    const auto program = call.args.find("program");
    if (program == call.args.end() || !program->is_string())
        return answer(call, make_error("bad_arguments", "'program' must be a string"));
    auto sidecar = sidecar_allowed_by(call.command_scope, program->get<std::string>());
    if (!sidecar)
        return answer(call,
                      make_error("scope", "the scope does not allow running " + program->get<std::string>()));
    auto command = child_process::sidecar_command(*sidecar);
    if (!command) return answer(call, command.error());
    if (auto args = call.args.find("args"); args != call.args.end()) {
        if (!args->is_array()) return answer(call, make_error("bad_arguments", "'args' must be a list"));
        for (const auto& a : *args) {
            if (!a.is_string()) return answer(call, make_error("bad_arguments", "'args' must hold strings"));
            command->args.push_back(a.get<std::string>());
        }
    }
    auto spawned = child_process::spawn(*command);
    if (!spawned) return answer(call, spawned.error());
    // Runs to its end off the main thread; the answer carries its exit and output.
    std::thread([spawned = std::make_shared<child_process::Spawned>(std::move(*spawned)),
                 responder = call.responder] {
        std::string out, err;
        nlohmann::json code = nullptr, signal = nullptr;
        while (auto event = spawned->events.recv()) {
            using Kind = child_process::CommandEvent::Kind;
            if (event->kind == Kind::Stdout)
                out += event->data;
            else if (event->kind == Kind::Stderr)
                err += event->data;
            else if (event->kind == Kind::Terminated) {
                if (event->code) code = *event->code;
                if (event->signal) signal = *event->signal;
            }
        }
        responder->finish(
            nlohmann::json{{"code", code}, {"signal", signal}, {"stdout", out}, {"stderr", err}});
    }).detach();
}

}  // namespace shell::facilities
