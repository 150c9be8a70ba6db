// Readable names of native types for cast error messages and script class names, in one settled form:
// fundamental types as their keywords ("int", "unsigned short", "unsigned __int64"), classes, structs
// and enumerations as keyword, blank and qualified name ("class Color", "enum Fw::Key"), template
// arguments in the same form inside angle brackets, separated by "," without blank, with a blank
// between two closing brackets ("class std::vector<int,class std::allocator<int> >").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace stdext {

// Types declared with the struct keyword show it; C++ cannot tell the two keywords apart, so a struct
// that appears in messages specialises this to true (as the standard helpers below do).
template<typename T> struct display_as_struct : std::false_type {};
template<typename T> struct display_as_struct<std::less<T>> : std::true_type {};
template<typename T> struct display_as_struct<std::greater<T>> : std::true_type {};
template<typename T> struct display_as_struct<std::equal_to<T>> : std::true_type {};
template<typename T> struct display_as_struct<std::hash<T>> : std::true_type {};
template<typename T> struct display_as_struct<std::default_delete<T>> : std::true_type {};
template<typename T> struct display_as_struct<std::char_traits<T>> : std::true_type {};
template<typename A, typename B> struct display_as_struct<std::pair<A, B>> : std::true_type {};

namespace detail {

inline constexpr size_t kMaxTypeNameLength = 1023;

// The demangled, namespace-qualified name of a type-information name, with library-internal inline
// namespaces removed; the mangled name itself when it does not demangle.
std::string demangledName(const char* mangledName);
// The demangled name without its outermost template argument list.
std::string templateBaseName(const char* mangledName);
// Joins a template name and its arguments' display names.
std::string joinTemplate(std::string base, const std::string* args, size_t count);
std::string cutToMaxLength(std::string name);

template<typename T> struct FundamentalName { static constexpr std::string_view value{}; };
template<> struct FundamentalName<void> { static constexpr std::string_view value = "void"; };
template<> struct FundamentalName<bool> { static constexpr std::string_view value = "bool"; };
template<> struct FundamentalName<char> { static constexpr std::string_view value = "char"; };
template<> struct FundamentalName<signed char> { static constexpr std::string_view value = "signed char"; };
template<> struct FundamentalName<unsigned char> { static constexpr std::string_view value = "unsigned char"; };
template<> struct FundamentalName<wchar_t> { static constexpr std::string_view value = "wchar_t"; };
template<> struct FundamentalName<char8_t> { static constexpr std::string_view value = "char8_t"; };
template<> struct FundamentalName<char16_t> { static constexpr std::string_view value = "char16_t"; };
template<> struct FundamentalName<char32_t> { static constexpr std::string_view value = "char32_t"; };
template<> struct FundamentalName<short> { static constexpr std::string_view value = "short"; };
template<> struct FundamentalName<unsigned short> { static constexpr std::string_view value = "unsigned short"; };
template<> struct FundamentalName<int> { static constexpr std::string_view value = "int"; };
template<> struct FundamentalName<unsigned int> { static constexpr std::string_view value = "unsigned int"; };
// 64-bit integers keep one spelling whichever of long and long long the platform uses for them.
template<> struct FundamentalName<long>
{
    static constexpr std::string_view value = sizeof(long) == 8 ? "__int64" : "long";
};
template<> struct FundamentalName<unsigned long>
{
    static constexpr std::string_view value = sizeof(long) == 8 ? "unsigned __int64" : "unsigned long";
};
template<> struct FundamentalName<long long> { static constexpr std::string_view value = "__int64"; };
template<> struct FundamentalName<unsigned long long> { static constexpr std::string_view value = "unsigned __int64"; };
template<> struct FundamentalName<float> { static constexpr std::string_view value = "float"; };
template<> struct FundamentalName<double> { static constexpr std::string_view value = "double"; };
template<> struct FundamentalName<long double> { static constexpr std::string_view value = "long double"; };
template<> struct FundamentalName<decltype(nullptr)> { static constexpr std::string_view value = "std::nullptr_t"; };

template<typename T>
constexpr std::string_view keywordOf()
{
    if constexpr (std::is_enum_v<T>)
        return "enum ";
    else if constexpr (std::is_union_v<T>)
        return "union ";
    else if constexpr (display_as_struct<T>::value)
        return "struct ";
    else
        return "class ";
}

template<typename T> struct DisplayName;

template<typename T>
std::string displayNameOf()
{
    return DisplayName<T>::get();
}

// Non-template classes, enumerations and everything the specialisations below do not decompose.
template<typename T> struct DisplayName
{
    static std::string get()
    {
        if constexpr (!FundamentalName<T>::value.empty())
            return std::string(FundamentalName<T>::value);
        else if constexpr (std::is_class_v<T> || std::is_enum_v<T> || std::is_union_v<T>)
            return std::string(keywordOf<T>()) + demangledName(typeid(T).name());
        else
            return demangledName(typeid(T).name());
    }
};

template<typename T> struct DisplayName<const T>
{
    static std::string get() { return displayNameOf<T>() + " const "; }
};
template<typename T> struct DisplayName<T*>
{
    static std::string get()
    {
        std::string name = displayNameOf<T>();
        name += name.ends_with(' ') ? "*" : " *"; // "char const *"
        return name;
    }
};

// Class templates over type arguments: the arguments are named recursively in the same form.
template<template<typename...> class Template, typename... Args> struct DisplayName<Template<Args...>>
{
    static std::string get()
    {
        using T = Template<Args...>;
        const std::string args[] = {displayNameOf<Args>()..., std::string()};
        return std::string(keywordOf<T>()) + joinTemplate(templateBaseName(typeid(T).name()), args, sizeof...(Args));
    }
};

} // namespace detail

// The readable name of T; at most 1023 characters, longer names are cut.
template<typename T>
std::string typeDisplayName()
{
    // Like the type information it stands for, the name ignores references and top-level const.
    static const std::string name = detail::cutToMaxLength(detail::displayNameOf<std::remove_cvref_t<T>>());
    return name;
}

} // namespace stdext
