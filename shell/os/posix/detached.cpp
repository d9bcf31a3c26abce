/*
 * Starts a program in a session of its own and returns its process id without waiting for it to
 * end. Attributes and file actions are prepared first, and a failure there returns an error before
 * any process exists. The child reads /dev/null as standard input and inherits the output streams
 * and the environment.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <string>
#include <vector>

#include "fd.hpp"
#include "shell/os/detached.hpp"

extern char** environ;

namespace shell::os {
namespace {

// A posix_spawn attribute object, destroyed only when its initialisation succeeded.
template <class T, int (*Init)(T*), int (*Destroy)(T*)>
struct SpawnObject {
    T value;
    // Initialised after value, which Init writes to, so the order of these two members matters.
    bool ok = Init(&value) == 0;
    SpawnObject() = default;
    SpawnObject(const SpawnObject&) = delete;
    SpawnObject& operator=(const SpawnObject&) = delete;
    ~SpawnObject() {
        if (ok) Destroy(&value);
    }
};
using SpawnAttributes = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;
using SpawnFileActions =
    SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;

}  // namespace

Result<long long> start_detached(const DetachedSpec& spec) {
    const std::string program = spec.program.string();
    SpawnAttributes attributes;
    SpawnFileActions actions;
    if (!attributes.ok || !actions.ok) return make_error("spawn", "cannot prepare to start " + program);

    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so these are put back to their default action by
    // name.
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
    const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (posix_spawnattr_setflags(&attributes.value, flags) != 0 ||
        posix_spawnattr_setsigmask(&attributes.value, &none) != 0 ||
        posix_spawnattr_setsigdefault(&attributes.value, &defaults) != 0 ||
        posix_spawn_file_actions_addopen(&actions.value, 0, "/dev/null", O_RDONLY, 0) != 0)
        return make_error("spawn", "cannot prepare to start " + program);

    std::vector<std::string> storage;
    storage.reserve(spec.args.size() + 1);
    storage.push_back(program);
    storage.insert(storage.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    // The pointers refer into storage, so it must be complete before this loop; args {a, b} give
    // program, a, b, null.
    for (auto& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns the error number itself, so rc is reported and not errno.
    if (int rc = posix_spawn(&pid, program.c_str(), &actions.value, &attributes.value, argv.data(), environ);
        rc != 0)
        return posix::system_error("spawn", "cannot start " + program, rc);
    return static_cast<long long>(pid);
}

}  // namespace shell::os
