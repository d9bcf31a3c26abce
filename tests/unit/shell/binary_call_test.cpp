#include "shell/binary_call.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace shell {
namespace {

TEST(BinaryCall, CarriesArgumentsAndBytesApart) {
    // The explicit length of 11 keeps the leading NUL and everything after it.
    const std::string bytes("\0\n{\"ok\":1}\xff", 11);
    auto call = split_binary_call(make_binary_call(R"({"key":"k"})", bytes));
    ASSERT_TRUE(call) << call.error().message;
    EXPECT_EQ(call->arguments, R"({"key":"k"})");
    EXPECT_EQ(call->payload, bytes);
    EXPECT_FALSE(is_binary_call(R"({"key":"k"})"));
}

TEST(BinaryCall, RefusesBodiesThatDoNotHoldTogether) {
    std::string too_long = make_binary_call("{}", "");
    too_long[4] = 3;  // says three bytes of arguments, holds two
    // The bodies are a cut marker, a cut length, the overlong count and plain JSON.
    for (const std::string& body :
         {std::string("\0BI", 3), std::string("\0BIN\x01", 5), too_long, std::string("{}")}) {
        SCOPED_TRACE(body.size());
        EXPECT_FALSE(split_binary_call(body));
    }
}

// A body that arrives a few bytes at a time, as a web engine's stream hands it over; it may fail
// after `fail_after` bytes.
BodyReader trickle(std::string body, std::size_t fail_after = std::string::npos) {
    return [body = std::move(body), fail_after, at = std::size_t{0}](char* into, std::size_t size) mutable {
        if (at >= fail_after) return std::ptrdiff_t{-1};
        const std::size_t n = std::min({size, body.size() - at, std::size_t{7}});
        std::copy_n(body.data() + at, n, into);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
    };
}

// Each kind of body is read whole up to its own limit, and refused, not cut, one byte past it.
TEST(BinaryCall, BodiesAreReadWholeOrRefused) {
    const CallBodyLimits limits{100, 1000};
    const std::string args = R"({"key":"k"})";
    const auto binary_of_size = [&](std::size_t size) {
        return make_binary_call(args, std::string(size - 8 - args.size(), 'm'));
    };
    const struct {
        const char* what;
        std::string body;
        std::size_t fail_after;
        const char* code;  // nullptr: read whole
    } cases[] = {
        {"empty", "", std::string::npos, nullptr},
        {"JSON at its limit", "{\"a\":\"" + std::string(92, 'x') + "\"}", std::string::npos, nullptr},
        {"JSON one byte past", "{\"a\":\"" + std::string(93, 'x') + "\"}", std::string::npos, "too_large"},
        {"binary at its limit", binary_of_size(1000), std::string::npos, nullptr},
        {"binary one byte past", binary_of_size(1001), std::string::npos, "too_large"},
        {"broken off in the middle", binary_of_size(500), 300, "bad_request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto body = read_call_body(trickle(c.body, c.fail_after), limits);
        if (!c.code) {
            ASSERT_TRUE(body) << body.error().message;
            EXPECT_EQ(*body, c.body);
        } else {
            ASSERT_FALSE(body) << "a body of " << c.body.size() << " bytes was taken as " << body->size();
            EXPECT_EQ(body.error().code, c.code);
        }
    }
}

}  // namespace
}  // namespace shell
