// The failure channel of the system's own code: exceptions that always carry a finished message.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace stdext {

// Base of every exception the system throws itself. Thrown on any thread; caught at the boundary that
// faces scripts, files or the network, which logs what() and abandons the operation.
class exception : public std::exception
{
public:
    exception() = default;
    explicit exception(const char* what) : m_what(what ? what : "") {}
    explicit exception(std::string what) : m_what(std::move(what)) {}
    explicit exception(std::string_view what) : m_what(what) {}

    // Message from a "{}" format checked against the argument types at compile time.
    template<typename... Args>
        requires(sizeof...(Args) > 0)
    explicit exception(fmt::format_string<Args...> format, Args&&... args)
        : m_what(fmt::format(format, std::forward<Args>(args)...))
    {}

    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    std::string m_what;
};

// A failed conversion between text and a value.
class cast_exception : public exception
{
public:
    static constexpr std::string_view kDefaultMessage = "failed to cast value";

    cast_exception() : exception(kDefaultMessage) {}
    using exception::exception;
};

// A failed string operation (path resolution, hexadecimal input).
class string_error : public exception
{
public:
    using exception::exception;
};

// The one thrower of conversion failures, so every text-to-value cast reports the same message.
[[noreturn]] inline void throwCastException()
{
    throw cast_exception();
}

} // namespace stdext
