#pragma once
// RAII for the Windows handles the layer holds, UTF-8 <-> UTF-16, and system error messages.
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "shell/result.hpp"

namespace shell::os::windows {

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset(HANDLE handle = nullptr) {
        if (handle_) ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// Invalid sequences become U+FFFD either way (the system's own conversion rules).
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// "<what>: <the system's message for error>".
Error system_error(const std::string& code, const std::string& what, DWORD error);

}  // namespace shell::os::windows
