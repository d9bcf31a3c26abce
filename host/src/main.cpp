/*
 * Enters the host with the context factory generated for this build.
 */
#include "lib/run.hpp"
#include "tarvela_generated_context.hpp"

int main(int argc, char** argv) {
    return tarvela::run(argc, argv, tarvela::generated::make_context);
}
