/*
 * Runs a function on a new thread with a chosen stack size and returns once it has finished.
 */
#include <pthread.h>

#include <cstring>

#include "shell/os/thread.hpp"

namespace shell::os {
namespace {

void* trampoline(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
}

struct ThreadAttributes {
    pthread_attr_t value;
    ThreadAttributes() { pthread_attr_init(&value); }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    ~ThreadAttributes() { pthread_attr_destroy(&value); }
};

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
    ThreadAttributes attributes;
    // A size the system refuses, such as one below its minimum, is returned as an error and work
    // never runs.
    if (int rc = pthread_attr_setstacksize(&attributes.value, stack_bytes); rc != 0)
        return make_error("thread", std::strerror(rc));
    pthread_t thread;
    // The thread gets the address of the local work, which stays valid because the join below
    // comes before the return.
    if (int rc = pthread_create(&thread, &attributes.value, trampoline, &work); rc != 0)
        return make_error("thread", std::strerror(rc));
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace shell::os
