// Linked with the MinGW compiler by the unit tests: the updater's Windows installer start is
// compiled on every build, although nothing here can run it.
#include "installer_start.hpp"

int main(int argc, char**) {
    using namespace shell::facilities::updater;
    auto starter = make_system_installer_starter();
    // Never taken when run without arguments; the call is what the linker must resolve.
    if (argc > 99) starter->start(nsis_launch("setup.exe", InstallMode::Passive, {}));
    return 0;
}
