/*
 * Decides which new-window requests leave the application: addresses that pass is_web_address go
 * to the system's opener, the rest are logged and dropped.
 */
#include "new_window_handler.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "shell/os/open.hpp"

namespace tarvela {

bool is_web_address(std::string_view url) {
    const auto has_scheme = [url](std::string_view scheme) {
        return url.size() > scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), url.begin(),
                          [](char s, char u) { return s == std::tolower(static_cast<unsigned char>(u)); });
    };
    if (!has_scheme("http://") && !has_scheme("https://")) return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, the bytes of non-ASCII UTF-8 are negative and would pass for
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

std::function<void(const std::string& url)> make_new_window_handler() {
    return [](const std::string& url) {
        if (!is_web_address(url)) {
            std::fprintf(stderr, "new window refused: not a web address: %s\n", url.c_str());
            return;
        }
        if (auto opened = shell::os::open_with_system(url); !opened)
            std::fprintf(stderr, "new window: %s\n", opened.error().message.c_str());
    };
}

}  // namespace tarvela
