#include <windows.h>

#include <process.h>

#include <cerrno>
#include <cstring>

#include "handle.hpp"
#include "shell/os/thread.hpp"

namespace shell::os {
namespace {

unsigned __stdcall trampoline(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return 0;
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
    // The runtime's own thread start, so that the C library is set up for the thread; the size is
    // the stack's reserve, as a main thread's would be.
    const auto handle = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), trampoline, &work,
                                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) return make_error("thread", std::strerror(errno));
    windows::UniqueHandle thread(reinterpret_cast<HANDLE>(handle));
    ::WaitForSingleObject(thread.get(), INFINITE);
    return {};
}

}  // namespace shell::os
