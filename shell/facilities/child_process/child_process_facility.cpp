/*
 * Runs a program that the call's scope allows as a sidecar and answers with its exit and collected
 * output. execute checks the scope, starts the child on the calling thread, registers it in the
 * shared Running set and leaves an executor task to drain its events and answer. At application
 * exit that set is closed and its children are killed, which lets the waiting tasks end. The
 * remaining commands answer with an unsupported error.
 */
#include "child_process_facility.hpp"

#include "child_process/child_process.hpp"
#include "shell/async_runtime.hpp"

namespace shell::facilities {

std::optional<std::string> sidecar_allowed_by(const Scope* scope, std::string_view program) {
    if (!scope) return std::nullopt;
    // Deny entries come first and match by name alone, so a denied name stays refused even when an
    // allow entry also lists it. A null scope allows nothing.
    for (const auto& entry : scope->deny)
        if (entry.is_object() && entry.value("name", std::string()) == program) return std::nullopt;
    for (const auto& entry : scope->allow) {
        // A mismatch skips this entry only: a later one with the same name and a true sidecar flag
        // can still allow the program.
        if (!entry.is_object() || entry.value("name", std::string()) != program ||
            !entry.value("sidecar", false))
            continue;
        // Sidecars are declared by their packaged path; they run from beside the executable.
        auto slash = program.rfind('/');
        return std::string(slash == std::string_view::npos ? program : program.substr(slash + 1));
    }
    return std::nullopt;
}

bool ChildProcessFacility::Running::add(const std::shared_ptr<child_process::CommandChild>& child) {
    std::lock_guard lock(mutex_);
    // The flag and the set share one mutex, so a child is either in the set when kill_all walks it
    // or refused here.
    if (closed_) return false;
    children_.insert(child);
    return true;
}

void ChildProcessFacility::Running::remove(const std::shared_ptr<child_process::CommandChild>& child) {
    std::lock_guard lock(mutex_);
    children_.erase(child);
}

void ChildProcessFacility::Running::kill_all() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // The children stay in the set; the task started by execute removes each one after its event
    // stream ends.
    for (const auto& child : children_) (void)child->kill();
}

void ChildProcessFacility::on_event(AppHandle&, const RunEvent& event) {
    if (event.kind == RunEventKind::Exit) running_->kill_all();
}

namespace child_process_commands {

namespace {

void unavailable(FacilityCall& call) {
    answer(call, make_error(errc::unsupported, "the child-process facility's " + std::string(call.command) +
                                                   " command is not available on this platform"));
}

}  // namespace

// Started here, on the caller's thread (the main thread, which the child's parent-death signal
// is tied to); its end is awaited on the executor, and the answer carries its exit and output.
void execute(ChildProcessFacility& facility, FacilityCall& call) {
    const auto program = call.args.at("program").get<std::string>();
    auto sidecar = sidecar_allowed_by(call.command_scope, program);
    if (!sidecar) return answer(call, make_error(errc::scope, "the scope does not allow running " + program));
    auto command = child_process::sidecar_command(*sidecar);
    if (!command) return answer(call, command.error());
    if (auto args = call.args.find("args"); args != call.args.end())
        for (const auto& a : *args) command->args.push_back(a.get<std::string>());
    if (!call.executor) return answer(call, make_error(errc::internal, "no executor to await the child on"));
    auto spawned = child_process::spawn(*command, *call.executor);
    if (!spawned) return answer(call, spawned.error());
    std::shared_ptr<child_process::CommandChild> child = std::move(spawned->child);
    auto running = facility.running();
    // A refused child is already running, so it is killed here. The task below still starts, so
    // that the call gets its answer.
    if (!running->add(child)) (void)child->kill();
    // The task outlives this call, so it shares ownership of the child, the set and the responder
    // instead of referring to the call.
    call.executor->spawn([events = std::make_shared<child_process::EventReceiver>(std::move(spawned->events)),
                          child, running, responder = call.responder] {
        std::string out, err;
        // Both stay null unless the Terminated event fills them: an exit with 3 answers code 3 and
        // signal null.
        nlohmann::json code = nullptr, signal = nullptr;
        while (auto event = events->recv()) {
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
        running->remove(child);
        responder->finish(
            nlohmann::json{{"code", code}, {"signal", signal}, {"stdout", out}, {"stderr", err}});
    });
}

void spawn(ChildProcessFacility&, FacilityCall& call) {
    unavailable(call);
}
void kill(ChildProcessFacility&, FacilityCall& call) {
    unavailable(call);
}
void stdin_write(ChildProcessFacility&, FacilityCall& call) {
    unavailable(call);
}
void open(ChildProcessFacility&, FacilityCall& call) {
    unavailable(call);
}

}  // namespace child_process_commands

}  // namespace shell::facilities
