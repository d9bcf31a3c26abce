/*
 * Keeps command handlers by name and runs the one an invocation asks for. An unknown name yields
 * an error result, while registering a name twice ends the process.
 */
#include "shell/commands.hpp"

#include <cstdio>
#include <cstdlib>

namespace shell {

CommandDispatcher& CommandDispatcher::add(std::string name, CommandHandler handler) {
    // The name is copied, not moved, because the message below still prints it after a refused
    // insert.
    if (!handlers_.emplace(name, std::move(handler)).second) {
        std::fprintf(stderr, "command %s is registered twice\n", name.c_str());
        std::abort();
    }
    return *this;
}

bool CommandDispatcher::contains(std::string_view name) const {
    return handlers_.find(name) != handlers_.end();
}

std::vector<std::string_view> CommandDispatcher::names() const {
    std::vector<std::string_view> out;
    for (const auto& entry : handlers_) out.push_back(entry.first);
    return out;
}

CommandResult CommandDispatcher::dispatch(std::string_view name, const Invocation& invocation) const {
    auto it = handlers_.find(name);
    if (it == handlers_.end())
        return make_error(std::string(kCommandNotFound), "command " + std::string(name) + " not found");
    return it->second(invocation);
}

}  // namespace shell
