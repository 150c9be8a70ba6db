// Small text rules of the qxml format shared by the parser, the variables, the value casts and the
// emitter: white space, quotes and escapes, and the form a value is written in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stdext::qxml {

// Blanks of one indentation level.
inline constexpr size_t kBlanksPerLevel = 2;

// White space of the format: blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Values the parser gives a meaning of their own: a block indicator ("|", "|-", "|+") and an inline
// list ("[" ... "]").
constexpr bool isBlockIndicator(std::string_view value)
{
    return value == "|" || value == "|-" || value == "|+";
}
constexpr bool isInlineList(std::string_view value)
{
    return value.size() >= 2 && value.front() == '[' && value.back() == ']';
}

std::string_view trim(std::string_view text);
bool isBlank(std::string_view text);

// Whether unquote changes the value: it starts and ends with a double quote.
bool isQuoted(std::string_view value);
// The text a reader sees of a stored value: a value that starts and ends with a double quote loses
// them (one quote alone becomes empty) and its escapes \\ \" \t \n \' are resolved in one left-to-right
// pass, so that an escaped backslash never starts another escape. Any other value is returned as is.
std::string unquote(std::string_view value);

// One pair of enclosing quotes (double or single) removed, as variables take their values.
std::string_view stripQuotes(std::string_view text);

// How the emitter writes a value so that parsing it gives the same text back.
enum class ValueForm
{
    Plain,  // as it is
    Quoted, // in double quotes with its backslashes, quotes, line feeds and tabs escaped
    Block,  // a "|", "|-" or "|+" block of indented lines
};
// Block is offered only for multi-line texts of a node without children (the children's lines would
// otherwise be read as lines of the block).
ValueForm valueForm(std::string_view text, bool nodeHasChildren);
// Appends the text in double quotes, escaped so that unquote gives it back.
void appendQuoted(std::string& out, std::string_view text);

} // namespace stdext::qxml
