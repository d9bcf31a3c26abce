// The bridge router's own decisions, reached through the handler the shell hands to its backend:
// every refusal answers once with its code and never runs the command; the calls that pass the
// checks run with the arguments given.
#include <gtest/gtest.h>

#include "bridge_harness.hpp"

namespace {

using shell::platform::BridgeRequest;

// The defaults describe a call that passes every check: POST, the application's own origin, the
// main window. Each test row then overrides only the field it is about. A nullopt origin is a
// request that carries no origin at all, which differs from the text "null" used in one of the
// rows below.
BridgeRequest post(std::string path, std::string body = "",
                   std::optional<std::string> origin = "app://localhost", std::string window = "main") {
    BridgeRequest request;
    request.method = "POST";
    request.origin = std::move(origin);
    request.referrer = "app://localhost/index.html";
    request.path = std::move(path);
    request.body = std::move(body);
    request.window_label = std::move(window);
    return request;
}

// Marks the body as failed while leaving the rest of the request valid. The rows pass "{}" as the
// body, so the expected code can only come from body_error and not from parsing the arguments.
BridgeRequest with_body_error(BridgeRequest request, const char* code) {
    request.body_error = shell::make_error(code, "the body was not taken whole");
    return request;
}

// Takes the finished request by value and changes its method last, since post() has already set
// "POST".
BridgeRequest with_method(std::string method, BridgeRequest request) {
    request.method = std::move(method);
    return request;
}

TEST(BridgeRouter, RefusesEachCallThatFailsACheckWithoutRunningIt) {
    struct Case {
        const char* name;
        BridgeRequest request;
        const char* code;
    };
    // Each row departs from an accepted call in one respect, so its code names the check that
    // stopped it. For example /probe/echo runs from "main" but is "refused" from "other", while
    // /probe/shout does not exist and is "command_not_found" although its origin and window are
    // fine.
    const Case cases[] = {
        {"GET", with_method("GET", post("/ping")), "bad_request"},
        {"OPTIONS", with_method("OPTIONS", post("/probe/echo")), "bad_request"},
        {"lower-case post", with_method("post", post("/ping")), "bad_request"},
        {"no origin", post("/ping", "", std::nullopt), "refused"},
        {"no origin, facility", post("/probe/echo", "", std::nullopt), "refused"},
        {"empty path", post(""), "command_not_found"},
        {"no leading slash", post("ping"), "command_not_found"},
        {"bare slash", post("/"), "command_not_found"},
        {"empty segment", post("/probe//echo"), "command_not_found"},
        {"trailing slash", post("/ping/"), "command_not_found"},
        {"unknown own command", post("/pong"), "command_not_found"},
        {"unknown facility", post("/ghost/echo"), "command_not_found"},
        {"unknown facility command", post("/probe/shout"), "command_not_found"},
        {"facility name as command", post("/probe"), "command_not_found"},
        {"command not granted", post("/probe/locked"), "refused"},
        {"other window", post("/probe/echo", "", "app://localhost", "other"), "refused"},
        {"foreign origin, facility", post("/probe/echo", "", "https://example.com"), "refused"},
        {"asset origin with a port", post("/probe/echo", "", "app://localhost:8080"), "refused"},
        {"foreign origin, own command", post("/ping", "", "http://127.0.0.1:47821"), "refused"},
        {"opaque origin, own command", post("/ping", "", "null"), "refused"},
        {"array arguments", post("/ping", "[1]"), "bad_arguments"},
        {"string arguments", post("/probe/echo", "\"x\""), "bad_arguments"},
        {"null arguments", post("/probe/echo", "null"), "bad_arguments"},
        {"broken JSON", post("/ping", "{\"a\":"), "bad_arguments"},
        {"argument of the wrong shape", post("/probe/echo", R"({"text":1})"), "bad_arguments"},
        {"own command by a facility path", post("/app/ping"), "command_not_found"},
        {"body past its limit", with_body_error(post("/probe/echo", "{}"), "too_large"), "too_large"},
        {"body broken off", with_body_error(post("/ping", "{}"), "bad_request"), "bad_request"},
    };
    // One harness serves the whole table, so the run count read after the loop covers every row.
    shell_test::BridgeHarness harness;
    for (const auto& c : cases) {
        auto answer = harness.call(c.request);
        // Zero would mean a caller left waiting, two a call answered twice.
        EXPECT_EQ(answer.finish_calls, 1) << c.name;
        // The optional says whether an answer came, the result inside it whether that answer is an
        // error. Both are ASSERTs because the next check reads error().
        ASSERT_TRUE(answer.result) << c.name;
        ASSERT_FALSE(*answer.result) << c.name;
        EXPECT_EQ(answer.result->error().code, c.code) << c.name << ": " << answer.result->error().message;
        EXPECT_TRUE(answer.events.empty()) << c.name;
    }
    EXPECT_EQ(harness.runs(), 0);
}

TEST(BridgeRouter, RunsGrantedCallsWithTheirArguments) {
    struct Case {
        const char* name;
        BridgeRequest request;
        nlohmann::json expected;
    };
    // The expected value is the arguments object itself, as the harness's commands give back what
    // they receive. An empty body counts as {}. The last row shows that an own command runs from
    // the "other" window, from which the table above has /probe/echo refused.
    const Case cases[] = {
        {"own command, no body", post("/ping"), nlohmann::json::object()},
        {"own command, object", post("/ping", R"({"a":[1,2]})"), {{"a", {1, 2}}}},
        {"granted facility command", post("/probe/echo", R"({"b":"c"})"), {{"b", "c"}}},
        {"own command, another window", post("/ping", "", "app://localhost", "other"),
         nlohmann::json::object()},
    };
    shell_test::BridgeHarness harness;
    for (const auto& c : cases) {
        auto answer = harness.call(c.request);
        EXPECT_EQ(answer.finish_calls, 1) << c.name;
        ASSERT_TRUE(answer.result && *answer.result) << c.name << ": " << answer.result->error().message;
        EXPECT_EQ(**answer.result, c.expected) << c.name;
    }
    // One run for each row, four in all: a call that was answered without running, or that ran
    // twice, would break the equality.
    EXPECT_EQ(harness.runs(), static_cast<int>(std::size(cases)));
}

// The boundary around handlers: an exception that escapes one is that call's error answer, and
// the application goes on serving.
TEST(BridgeRouter, AHandlerThatThrowsAnswersAnErrorAndTheNextCallsRun) {
    shell_test::BridgeHarness harness;
    auto failed = harness.call(post("/probe/boom"));
    EXPECT_EQ(failed.finish_calls, 1);
    ASSERT_TRUE(failed.result);
    ASSERT_FALSE(*failed.result);
    EXPECT_EQ(failed.result->error().code, "internal");
    // The message joins the facility and command with a colon, so /probe/boom is reported as
    // probe:boom, followed by the exception's own text.
    EXPECT_EQ(failed.result->error().message, "probe:boom failed: the probe blew up");

    // Sent through the same harness, since a fresh one would not show that the router survived the
    // exception.
    auto next = harness.call(post("/probe/echo", R"({"text":"sigue"})"));
    ASSERT_TRUE(next.result);
    ASSERT_TRUE(*next.result) << next.result->error().message;
    EXPECT_EQ(**next.result, (nlohmann::json{{"text", "sigue"}}));
    // Both calls count, the one that threw included: its command had started before it failed.
    EXPECT_EQ(harness.runs(), 2);
}

}  // namespace
