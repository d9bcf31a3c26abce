/*
 * Runs a callable on a new thread through a plain C entry point and blocks the caller until it has
 * returned.
 */
#include "large_stack_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>

namespace tarvela {

namespace {

void* trampoline(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
}

struct AttrGuard {
    pthread_attr_t attr;
    AttrGuard() { pthread_attr_init(&attr); }
    ~AttrGuard() { pthread_attr_destroy(&attr); }
};

}  // namespace

shell::Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
    AttrGuard guard;
    // The pthread calls return the error number instead of setting errno, so rc itself goes to
    // strerror.
    if (int rc = pthread_attr_setstacksize(&guard.attr, stack_bytes); rc != 0)
        return shell::make_error("thread", std::strerror(rc));
    pthread_t thread;
    // The thread gets only the address of this function's parameter, which stays valid because the
    // join below holds this frame until the work is done.
    if (int rc = pthread_create(&thread, &guard.attr, trampoline, &work); rc != 0)
        return shell::make_error("thread", std::strerror(rc));
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace tarvela
