// Which addresses a page's request for a new window may hand to the system's browser.
#include "new_window_handler.hpp"

#include <gtest/gtest.h>

#include <string>

#include "named_case.hpp"

namespace tarvela {
namespace {

// The base is initialised first, so the leading string of each case below goes to NamedCase and
// the other two values to url and web.
struct AddressCase : test_support::NamedCase {
    std::string url;
    bool web;
};
class WebAddress : public ::testing::TestWithParam<AddressCase> {};

// True is expected for http and https in either letter case, provided something follows the
// slashes. A space, line break, DEL or NUL anywhere makes the whole address unacceptable, even
// when its start is a good one.
TEST_P(WebAddress, OnlyHttpAndHttpsWithNothingToMisread) {
    EXPECT_EQ(is_web_address(GetParam().url), GetParam().web);
}

// The nul case passes its length, 20 characters of address plus the NUL and the x, because a plain
// literal would end at the NUL and test just the address before it.
INSTANTIATE_TEST_SUITE_P(
    NewWindow, WebAddress,
    ::testing::Values(AddressCase{"https", "https://docs.example.org/guia?x=1#a", true},
                      AddressCase{"http_upper_case_scheme", "HTTP://EJEMPLO.ORG/", true},
                      AddressCase{"scheme_alone", "https://", false},
                      AddressCase{"file", "file:///etc/hostname", false},
                      AddressCase{"javascript", "javascript:alert(1)", false},
                      AddressCase{"data", "data:text/html,hola", false},
                      AddressCase{"mail_is_no_web_address", "mailto:ana@example.org", false},
                      AddressCase{"about_blank", "about:blank", false},
                      AddressCase{"look_alike_scheme", "httpx://example.org/", false},
                      AddressCase{"leading_space", " https://example.org/", false},
                      AddressCase{"inner_space", "https://example.org/a b", false},
                      AddressCase{"line_break", "https://example.org/\n--help", false},
                      AddressCase{"delete_character", "https://example.org/\x7f", false},
                      AddressCase{"nul", std::string("https://example.org/\0x", 22), false}),
    test_support::case_name);

}  // namespace
}  // namespace tarvela
