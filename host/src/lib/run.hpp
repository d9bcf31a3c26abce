#pragma once

namespace tarvela {

// Assembles the application on the desktop shell and runs it until its window has closed.
int run(int argc, char** argv);

}  // namespace tarvela
