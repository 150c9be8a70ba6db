// Text rules of the qxml format.
#include "markup/qxmltext.h"

#include <algorithm>
#include <array>

namespace stdext::qxml {

namespace {

// The escapes a quoted value may hold: the letter after the backslash and what it stands for.
struct Escape
{
    char letter;
    char meaning;
};
constexpr std::array<Escape, 5> kEscapes{{{'\\', '\\'}, {'"', '"'}, {'t', '\t'}, {'n', '\n'}, {'\'', '\''}}};

constexpr char kQuote = '"';
constexpr char kApostrophe = '\'';
constexpr char kLineFeed = '\n';
constexpr char kReferenceMark = '$';

bool enclosedBy(std::string_view text, char quote)
{
    return !text.empty() && text.front() == quote && text.back() == quote;
}

// Values that the parser gives a meaning of their own.
bool isIndicator(std::string_view text)
{
    return text == "~" || isBlockIndicator(text);
}

// What every written form must avoid: a reference to resolve, or quotes a reader would remove.
bool readsAsIs(std::string_view text)
{
    const std::string_view trimmed = trim(text);
    return !(!trimmed.empty() && trimmed.front() == kReferenceMark) && !enclosedBy(text, kQuote);
}

bool plainSafe(std::string_view text)
{
    return !text.empty() && !isSpace(text.front()) && !isSpace(text.back()) && !isIndicator(text) &&
           !isInlineList(text) && readsAsIs(text);
}

// A block keeps every line as written except lines of white space only, which come back empty.
bool blockSafe(std::string_view text)
{
    if (!readsAsIs(text))
        return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(kLineFeed, start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty() && isBlank(line))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string_view trim(std::string_view text)
{
    size_t first = 0;
    while (first < text.size() && isSpace(text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && isSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isSpace);
}

bool isQuoted(std::string_view value)
{
    return enclosedBy(value, kQuote);
}

std::string unquote(std::string_view value)
{
    if (!enclosedBy(value, kQuote))
        return std::string(value);
    const std::string_view inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string_view();
    std::string out;
    out.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c == '\\' && i + 1 < inner.size()) {
            const char next = inner[i + 1];
            const auto escape =
                std::find_if(kEscapes.begin(), kEscapes.end(), [next](const Escape& e) { return e.letter == next; });
            if (escape != kEscapes.end()) {
                out += escape->meaning;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string_view stripQuotes(std::string_view text)
{
    if (text.size() >= 2 && (enclosedBy(text, kQuote) || enclosedBy(text, kApostrophe)))
        return text.substr(1, text.size() - 2);
    return text;
}

ValueForm valueForm(std::string_view text, bool nodeHasChildren)
{
    if (text.find(kLineFeed) != std::string_view::npos)
        return !nodeHasChildren && blockSafe(text) ? ValueForm::Block : ValueForm::Quoted;
    return plainSafe(text) ? ValueForm::Plain : ValueForm::Quoted;
}

void appendQuoted(std::string& out, std::string_view text)
{
    out += kQuote;
    for (const char c : text) {
        // An apostrophe reads back as itself; it needs no escape.
        const auto escape =
            std::find_if(kEscapes.begin(), kEscapes.end(), [c](const Escape& e) { return e.meaning == c; });
        if (escape != kEscapes.end() && c != kApostrophe) {
            out += '\\';
            out += escape->letter;
        } else {
            out += c;
        }
    }
    out += kQuote;
}

} // namespace stdext::qxml
