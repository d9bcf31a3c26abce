#pragma once
// The application's own commands, callable from pages through the bridge. A call is recognised by
// its exact name; any other name is answered as a command that does not exist.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell {

class AppHandle;

// Who is calling, as the web engine reports it (never as the page claims it).
struct CallerInfo {
    std::string origin;        // "app://localhost", "http://127.0.0.1:47821", ...
    std::string window_label;  // "main"
    // The calling document's address as its request said (the Referer): the page can change it,
    // so it is for logs and messages, never for deciding what a caller may do.
    std::string url;
    std::string webview_label;
};

struct Invocation {
    AppHandle& app;
    const nlohmann::json& args;
    const CallerInfo& caller;
};

using CommandResult = Result<nlohmann::json>;
using CommandHandler = std::function<CommandResult(const Invocation&)>;

inline constexpr std::string_view kCommandNotFound = errc::command_not_found;

class CommandDispatcher {
public:
    CommandDispatcher& add(std::string name, CommandHandler handler);
    bool contains(std::string_view name) const;
    // The names, which stay valid as long as the dispatcher.
    std::vector<std::string_view> names() const;
    CommandResult dispatch(std::string_view name, const Invocation& invocation) const;

private:
    std::map<std::string, CommandHandler, std::less<>> handlers_;
};

}  // namespace shell
