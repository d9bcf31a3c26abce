/*
 * Prints one line on standard error and ends the process with a failure status.
 */
#include "startup_failure.hpp"

#include <cstdio>
#include <cstdlib>

namespace tarvela {

void fail_startup(std::string_view message, std::string_view detail) {
    // A string_view need not end in a null byte, so each text is printed by its length, which
    // printf expects as an int.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(message.size()), message.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::exit(EXIT_FAILURE);
}

}  // namespace tarvela
