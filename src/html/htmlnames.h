// The fixed name sets and byte classes of the HTML reader.
#pragma once

#include <string_view>

namespace html {

bool isVoidElement(std::string_view tag);
bool isParagraphCloser(std::string_view tag);
// Text met while one of these is the current element goes into its own text.
bool isTextContainer(std::string_view tag);
// A start tag named newTag closes the open element named current first.
bool impliesEndOf(std::string_view current, std::string_view newTag);

constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiAlnum(char c) { return isAsciiLetter(c) || isAsciiDigit(c); }
// TAB, LF, FF, CR and SPACE; not VT.
constexpr bool isHtmlSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
constexpr bool isTagNameChar(char c) { return isAsciiAlnum(c) || c == '-' || c == ':' || c == '_'; }
// Directive names such as "*for" and "(click)" read as plain attribute names.
constexpr bool isAttributeNameChar(char c)
{
    return isAsciiAlnum(c) || std::string_view("#()*-.:@[]_").find(c) != std::string_view::npos;
}

} // namespace html
