// The local engine. This first version only holds its place beside the application: it serves
// nothing and waits until it is told to stop.
#include <csignal>
#include <cstdio>
#include <unistd.h>

int main() {
    std::fputs("ifc-sidecar waiting\n", stdout);
    std::fflush(stdout);
    for (;;) pause();
}
