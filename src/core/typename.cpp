// Demangling and joining behind typeDisplayName.
#include "core/typename.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace stdext::detail {

namespace {

// Inline namespaces of the standard library that are not part of a type's readable name.
constexpr std::string_view kHiddenNamespaces[] = {"__cxx11::", "__1::"};

void eraseAll(std::string& text, std::string_view part)
{
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos))
        text.erase(pos, part.size());
}

} // namespace

std::string demangledName(const char* mangledName)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? std::string(demangled.get()) : std::string(mangledName);
    for (const std::string_view hidden : kHiddenNamespaces)
        eraseAll(name, hidden);
    return name;
}

std::string templateBaseName(const char* mangledName)
{
    std::string name = demangledName(mangledName);
    if (name.empty() || name.back() != '>')
        return name;
    // Walk back from the closing bracket of the outermost argument list to its opening one.
    int depth = 0;
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == '>')
            ++depth;
        else if (name[i] == '<' && --depth == 0) {
            name.resize(i);
            break;
        }
    }
    return name;
}

std::string joinTemplate(std::string base, const std::string* args, size_t count)
{
    base += '<';
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            base += ',';
        base += args[i];
    }
    // Two closing brackets in a row are kept apart by a blank.
    if (base.back() == '>')
        base += ' ';
    base += '>';
    return base;
}

std::string cutToMaxLength(std::string name)
{
    if (name.size() > kMaxTypeNameLength)
        name.resize(kMaxTypeNameLength);
    return name;
}

} // namespace stdext::detail
