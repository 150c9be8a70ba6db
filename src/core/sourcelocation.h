// The place of a call, for log lines that name the function they come from: std::source_location
// where the standard library provides it, otherwise the same facts from the compiler's builtins
// (clang before 15 lacks the builtin the library's version needs).
#pragma once

#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace stdext {

#if defined(__cpp_lib_source_location)
using source_location = std::source_location;
#else
class source_location
{
public:
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION(),
                                             unsigned line = __builtin_LINE()) noexcept
    {
        source_location where;
        where.m_file = file;
        where.m_function = function;
        where.m_line = line;
        return where;
    }

    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr const char* function_name() const noexcept { return m_function; }
    constexpr unsigned line() const noexcept { return m_line; }

private:
    const char* m_file = "";
    const char* m_function = "";
    unsigned m_line = 0;
};
#endif

} // namespace stdext
