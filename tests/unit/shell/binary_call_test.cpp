/*
 * Checks that arguments and raw bytes packed into one body come apart unchanged, and that damaged
 * bodies are refused.
 */
#include "shell/binary_call.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace shell
