// A facility's commands as the build declares them: the shape check every call passes, the run
// on the executor with the boundary around it, the table documents the build refuses, and the
// bridge members made from the shell's real tables, which must be the API pages always had.
#include "shell/command_table.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>

#include "shell/app.hpp"
#include "shell/async_runtime.hpp"
#include "shell/codegen/command_table.hpp"
#include "shell/facility.hpp"
#include "standard_facilities.hpp"

namespace {

using nlohmann::json;

TEST(CommandTable, ChecksEachArgumentsShapeWithTheAnswersPagesKnow) {
    // The order matters, because arguments are checked in the order of their specs. In the last
    // case both url and code are wrong, and the message names url since it comes first.
    constexpr shell::ArgSpec kSpecs[] = {
        {"url", shell::ArgType::Text, true},
        {"code", shell::ArgType::Integer, false},
        {"args", shell::ArgType::StringList, false},
        {"key", shell::ArgType::String, false},
    };
    struct Case {
        const char* name;
        json args;
        const char* message;  // nullptr: accepted
    };
    // Text refuses an empty string while String accepts one, as "key" shows. An optional argument
    // may be left out, but once present it must have its type, so an explicit null for "code" is
    // an error. Fields that no spec names are ignored.
    const Case cases[] = {
        {"required only", {{"url", "https://a"}}, nullptr},
        {"all given", {{"url", "x"}, {"code", -3}, {"args", {"a", "b"}}, {"key", ""}}, nullptr},
        {"unknown extra fields pass", {{"url", "x"}, {"other", 1}}, nullptr},
        {"required missing", json::object(), "'url' must be a non-empty string"},
        {"empty text", {{"url", ""}}, "'url' must be a non-empty string"},
        {"text of another type", {{"url", 5}}, "'url' must be a non-empty string"},
        {"integer as text", {{"url", "x"}, {"code", "1"}}, "'code' must be an integer"},
        {"fraction", {{"url", "x"}, {"code", 1.5}}, "'code' must be an integer"},
        {"optional given as null", {{"url", "x"}, {"code", nullptr}}, "'code' must be an integer"},
        {"list that is not", {{"url", "x"}, {"args", "a"}}, "'args' must be a list"},
        {"list of other things", {{"url", "x"}, {"args", {"a", 1}}}, "'args' must hold strings"},
        {"string of another type", {{"url", "x"}, {"key", false}}, "'key' must be a string"},
        {"first failure wins", {{"code", "x"}}, "'url' must be a non-empty string"},
    };
    for (const auto& c : cases) {
        auto checked = shell::check_arguments(kSpecs, c.args);
        // Accepted cases end here, since there is no error to read from a successful check.
        if (!c.message) {
            EXPECT_TRUE(checked) << c.name << ": " << checked.error().message;
            continue;
        }
        ASSERT_FALSE(checked) << c.name;
        EXPECT_EQ(checked.error().code, "bad_arguments") << c.name;
        EXPECT_EQ(checked.error().message, c.message) << c.name;
    }
}

// Turns the responder's callback into a future, so that a test can wait for an answer given on
// another thread. Events are dropped. A promise takes one value only, so a second finish would
// throw std::future_error.
class PromisedAnswer final : public shell::Responder {
public:
    void emit(const json&) override {}
    void finish(const shell::CommandResult& result) override { answer_.set_value(result); }
    // May be called once per object, because std::promise hands out its future a single time.
    std::future<shell::CommandResult> answer() { return answer_.get_future(); }

private:
    std::promise<shell::CommandResult> answer_;
};

// Commands that run on the executor: one reads its arguments after the caller's copy is gone,
// one throws on the worker.
class WorkerFacility final : public shell::Facility {
public:
    std::string_view name() const override { return "worker"; }
    // The span points at a static table, so it stays valid whatever happens to the facility
    // object.
    std::span<const shell::CommandSpec> command_table() const override { return kTable; }

private:
    // Answers with one value from the arguments and one from the caller's details, so both must
    // still be readable when the worker gets to the call.
    static void echo(shell::Facility&, shell::FacilityCall& call) {
        shell::answer(call, json{{"text", call.args.at("text")}, {"window", call.caller.window_label}});
    }
    static void boom(shell::Facility&, shell::FacilityCall&) { throw std::logic_error("worker fault"); }
    // Has to stand before kTable: the initializer of a static constexpr member sees only the names
    // already declared in the class, which is also why both handlers come first.
    static constexpr shell::ArgSpec kEchoArgs[] = {{"text", shell::ArgType::Text, true}};
    static constexpr shell::CommandSpec kTable[] = {
        {"echo", kEchoArgs, false, shell::RunOn::Executor, &echo},
        {"boom", {}, false, shell::RunOn::Executor, &boom},
    };
};

// Makes one call the way a short-lived caller would: it builds the call from local objects,
// invokes the facility, lets those objects go and only then waits for the answer. The arguments
// are taken by value so that they can be wiped here without touching the test's own data.
shell::CommandResult call_on(shell::AsyncRuntime& executor, WorkerFacility& facility,
                             std::string_view command, json args) {
    auto responder = std::make_shared<PromisedAnswer>();
    // The future is taken before the call is made, while the responder is still used by this
    // thread alone.
    auto answer = responder->answer();
    {
        // The handle, the caller's details and the call itself live only in this block. A worker
        // that kept references to them would read destroyed objects, so the command has to own
        // what it needs before invoke returns.
        shell::AppHandle app(nullptr);
        const shell::CallerInfo caller{"app://localhost", "main", "app://localhost/", ""};
        shell::FacilityCall call{app, command, args, caller, nullptr, nullptr, responder, &executor};
        facility.invoke(call);
        args = json();  // the caller's arguments are gone before the worker may have run
    }
    // The limit turns an answer that never comes into an ordinary failed result with its own code,
    // where get() alone would block the test run forever.
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        return shell::make_error("test_timeout", "no answer");
    return answer.get();
}

TEST(CommandTable, ExecutorCommandsOwnTheirCallAndAFaultOnAWorkerIsAnErrorAnswer) {
    // A single worker makes the test strict: if the exception from boom ended that thread, no
    // other could run echo and the next call would time out.
    shell::AsyncRuntime executor(1);
    WorkerFacility facility;
    auto failed = call_on(executor, facility, "boom", json::object());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "internal");
    // The same form of message as for a handler that throws on the calling thread: facility,
    // colon, command, then the exception's text.
    EXPECT_EQ(failed.error().message, "worker:boom failed: worker fault");

    // The same single worker serves the next call, whose shape is checked before it is queued.
    auto echoed = call_on(executor, facility, "echo", {{"text", "hola"}});
    ASSERT_TRUE(echoed) << echoed.error().message;
    // The text and the window label both come back although the caller's copies were released
    // right after invoke.
    EXPECT_EQ(*echoed, (json{{"text", "hola"}, {"window", "main"}}));
    auto refused = call_on(executor, facility, "echo", json::object());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "bad_arguments");
    // A command missing from the table must still finish its responder, otherwise this call would
    // end in the timeout.
    auto unknown = call_on(executor, facility, "shout", json::object());
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().code, "command_not_found");
}

TEST(CommandTable, TheBuildRefusesTablesThatCannotBeCompiled) {
    // A complete C++ part shared by the cases, so that those built with table() fail for the
    // commands or the bridge they declare and not for this.
    const json cpp = {{"namespace", "x"}, {"class", "X"}, {"header", "x.hpp"}};
    // Wraps a list of commands in an otherwise complete table. The bridge root defaults to "x",
    // and one case passes an empty one to show that a member needs a root to hang from.
    const auto table = [&](json commands, std::string bridge = "x") {
        return json{{"name", "x"}, {"cpp", cpp}, {"bridge", bridge}, {"commands", std::move(commands)}};
    };
    struct Case {
        const char* name;
        json document;
    };
    // Arguments and parameters are written as "name:type", so "url" lacks its type and "url:path"
    // names one that does not exist. A parameter with a star stands for the whole argument object,
    // which is why it cannot share the list with a single field. Names must be unique both among
    // commands and among bridge members, even when two members belong to different commands.
    const Case cases[] = {
        {"command declared twice", table({{{"name", "a"}}, {{"name", "a"}}})},
        {"command name with a dash", table({{{"name", "open-url"}}})},
        {"argument without a type", table({{{"name", "a"}, {"args", {"url"}}}})},
        {"unknown argument type", table({{{"name", "a"}, {"args", {"url:path"}}}})},
        {"unknown place to run", table({{{"name", "a"}, {"runs", "thread"}}})},
        {"member declared twice",
         table({{{"name", "a"}, {"js", {{"member", "m"}}}}, {{"name", "b"}, {"js", {{"member", "m"}}}}})},
        {"member without a bridge root", table({{{"name", "a"}, {"js", {{"member", "m"}}}}}, "")},
        {"unknown parameter kind",
         table({{{"name", "a"}, {"js", {{"member", "m"}, {"params", {"x:path"}}}}}})},
        {"whole object beside a field",
         table({{{"name", "a"}, {"js", {{"member", "m"}, {"params", {"*options", "text:string"}}}}}})},
        {"no C++ part", json{{"name", "x"}, {"commands", json::array()}}},
        {"class without its header",
         json{{"name", "x"}, {"cpp", {{"namespace", "x"}, {"class", "X"}}}, {"commands", json::array()}}},
    };
    // Only the refusal is checked, not its reason, so a new case proves its point only if the rest
    // of its document would be accepted.
    for (const auto& c : cases) EXPECT_FALSE(shell::codegen::parse_command_table(c.document)) << c.name;
}

// The facilities of the shell's own tables, made by the name an application lists them under,
// those of commands alone included (their tables make them): each answers to that name with its
// table's commands.
TEST(CommandTable, StandardFacilitiesAreMadeByNameWithTheirTablesCommands) {
    struct Case {
        const char* name;
        std::vector<std::string_view> commands;
    };
    // The lists are compared as vectors, so the order of the commands counts as well as their
    // names, and reordering a table means changing its line here.
    const Case cases[] = {
        {"opener", {"open_url", "open_path", "reveal_item"}},
        {"dialog", {"message", "open", "save"}},
        {"process", {"restart", "exit"}},
        {"child-process", {"execute", "spawn", "kill", "stdin_write", "open"}},
        {"updater", {"check", "download", "install", "download_and_install", "close"}},
    };
    for (const auto& c : cases) {
        const auto facility = shell::facilities::make_standard_facility(c.name);
        // An unknown name gives a null result, so the pointer has to be checked before the next
        // lines go through it.
        ASSERT_TRUE(facility) << c.name;
        EXPECT_EQ(facility->name(), c.name);
        EXPECT_EQ(facility->commands(), c.commands) << c.name;
    }
    // This facility has a command table, read by the bridge test below, yet the factory does not
    // make it: having a table is not enough to be available by name.
    EXPECT_FALSE(shell::facilities::make_standard_facility("blob-cache"));
}

// Reads a facility's table from the source tree, generates its bridge script and returns just the
// lines inside the api object, without their indentation and one per line. The folder uses
// underscores, as in "child_process", while the command paths in the script use the facility's
// name with dashes.
std::string member_lines(const std::string& facility_dir) {
    std::ifstream in(std::string(SHELL_SOURCE_DIR) + "/facilities/" + facility_dir + "/commands.json");
    auto table = shell::codegen::parse_command_table(json::parse(in));
    EXPECT_TRUE(table) << facility_dir << ": " << table.error().message;
    std::istringstream script(shell::codegen::emit_bridge_script(*table, ""));
    std::string line, members;
    bool in_api = false;
    while (std::getline(script, line)) {
        // The start and the end are found by exact text, two leading spaces included. A change in
        // how the generator indents or names this object would leave the result empty or cut short
        // even if the members were right.
        if (line == "  const api = {")
            in_api = true;
        else if (line == "  };")
            in_api = false;
        else if (in_api)
            members += line.substr(line.find_first_not_of(' ')) + "\n";
    }
    return members;
}

// The members as they were written by hand before the tables existed: the pages' API.
TEST(CommandTable, BridgeMembersMadeFromTheTablesAreThePagesAPI) {
    struct Case {
        const char* facility;
        const char* members;
    };
    // Adjacent literals join into one line, so odd breaks such as "args: " and "args " are only
    // wrapping. The member names are the pages' own and may differ from the command: relaunch
    // calls process/restart and write calls child-process/stdin_write. In message the options are
    // spread after text, so a text among them wins over the first parameter. In put the bytes
    // travel as a separate argument of invoke, outside the JSON arguments.
    const Case cases[] = {
        {"opener",
         "openUrl: (url) => invoke(\"opener/open_url\", { url: String(url) }),\n"
         "openPath: (path) => invoke(\"opener/open_path\", { path: String(path) }),\n"
         "revealItemInDir: (path) => invoke(\"opener/reveal_item\", { path: String(path) }),\n"},
        {"dialog",
         "message: (text, options) => invoke(\"dialog/message\", { text: String(text), ...(options || {}) "
         "}),\n"
         "open: (options) => invoke(\"dialog/open\", options || {}),\n"
         "save: (options) => invoke(\"dialog/save\", options || {}),\n"},
        {"process",
         "relaunch: () => invoke(\"process/restart\"),\n"
         "exit: (code) => invoke(\"process/exit\", { code: code === undefined ? 0 : code }),\n"},
        {"child_process",
         "execute: (program, args) => invoke(\"child-process/execute\", { program: String(program), args: "
         "args "
         "|| [] }),\n"
         "spawn: (program, args) => invoke(\"child-process/spawn\", { program: String(program), args: args "
         "|| [] "
         "}),\n"
         "kill: (pid) => invoke(\"child-process/kill\", { pid }),\n"
         "write: (pid, data) => invoke(\"child-process/stdin_write\", { pid, data: String(data) }),\n"
         "open: (target) => invoke(\"child-process/open\", { target: String(target) }),\n"},
        {"blob_cache",
         "get: (key, version) => invoke(\"blob-cache/get\", { key: String(key), version: String(version) "
         "}),\n"
         "put: (key, version, bytes) => invoke(\"blob-cache/put\", { key: String(key), version: "
         "String(version) "
         "}, { bytes }),\n"
         "clear: () => invoke(\"blob-cache/clear\"),\n"},
        {"granted_files",
         "pending: () => invoke(\"granted-files/pending\"),\n"
         "read: (token) => invoke(\"granted-files/read\", { token: String(token) }),\n"},
        // The updater's members are page behaviour over its raw commands (its bridge.js).
        {"updater", ""},
    };
    // Compares the whole text, so spacing and the order of members count too, and a member added
    // to a table fails here until it is listed.
    for (const auto& c : cases) EXPECT_EQ(member_lines(c.facility), c.members) << c.facility;
}

}  // namespace
