#pragma once
// A value or an error, shaped like std::expected so that C++23 can replace it later. The shell has
// one error type: a category (its code, which pages see as `error.code`) and an English message.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace shell {

// The categories the shell itself answers with. Facilities add their own codes (for example the
// updater's "unknown_update"); a code is always one lower-case word with underscores.
namespace errc {
inline constexpr std::string_view command_not_found = "command_not_found";
inline constexpr std::string_view bad_request = "bad_request";
inline constexpr std::string_view refused = "refused";
inline constexpr std::string_view bad_arguments = "bad_arguments";
inline constexpr std::string_view unsupported = "unsupported";
inline constexpr std::string_view scope = "scope";
// A command handler or a worker failed in a way it did not report (an escaping exception).
inline constexpr std::string_view internal = "internal";
}  // namespace errc

struct Error {
    std::string code;
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const& { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool has_value() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return has_value(); }
    const Error& error() const& { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

inline Error make_error(std::string code, std::string message) {
    return Error{std::move(code), std::move(message)};
}
inline Error make_error(std::string_view code, std::string message) {
    return Error{std::string(code), std::move(message)};
}
inline Error make_error(const char* code, std::string message) {
    return Error{std::string(code), std::move(message)};
}

}  // namespace shell
