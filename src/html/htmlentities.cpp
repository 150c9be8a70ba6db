// Character references: the five named ones and decimal or hexadecimal code points.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "html/htmlnames.h"
#include "html/htmlparser.h"

namespace {

constexpr std::array<std::pair<std::string_view, char>, 5> kNamedReferences{
    {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};

constexpr bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// The standard text-to-long conversion (leading white space, a sign, "0x" for base 16, digits up to
// the first other byte), refused when no digit is read or the value leaves the signed 32-bit range.
std::optional<int64_t> readLong(std::string_view text, int base)
{
    size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digitValue(text[i + 2]) < 16)
        i += 2;
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && digitValue(text[i]) < base; ++i, ++digits) {
        value = value * base + digitValue(text[i]);
        if (value > int64_t{1} << 32)
            return std::nullopt; // out of range whatever follows; the rest need not be read
    }
    if (digits == 0)
        return std::nullopt;
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return value;
}

void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Appends the reference's result and returns true, or returns false when the name is none.
bool appendReference(std::string& out, std::string_view name)
{
    for (const auto& [known, result] : kNamedReferences) {
        if (name == known) {
            out += result;
            return true;
        }
    }
    if (name.empty() || name[0] != '#')
        return false;
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::optional<int64_t> value = hex ? readLong(name.substr(2), 16) : readLong(name.substr(1), 10);
    if (!value || *value < 1 || *value > 0x10FFFF)
        return false;
    appendUtf8(out, static_cast<uint32_t>(*value));
    return true;
}

} // namespace

std::string HtmlParser::decodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    html::ForwardFinder semicolon(text, ';');
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos || amp + 1 >= text.size()) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const size_t end = semicolon.next(amp + 1);
        if (end == std::string_view::npos) {
            // No ";" after this "&" means no reference in the rest either.
            out.append(text.substr(amp));
            break;
        }
        if (appendReference(out, text.substr(amp + 1, end - amp - 1))) {
            i = end + 1;
        } else {
            out += '&';
            i = amp + 1;
        }
    }
    return out;
}
