#pragma once
#include "shell/context.hpp"

namespace tarvela {

using ContextFactory = shell::Context (*)();

// Assembles the application on the desktop shell and runs it until its window has closed. The
// context comes from the build (the shipped build and the test build differ only there).
int run(int argc, char** argv, ContextFactory make_context);

}  // namespace tarvela
