// Free text helpers shared by the whole system: paths, hexadecimal input, encodings, case and white
// space, splitting and number parsing. Each has a settled rule for odd input. Safe on any thread.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace stdext {

// A path that starts with "/" unchanged, otherwise the directory of sourcePath (up to and including its
// last "/") followed by filePath. Throws string_error when sourcePath holds no "/".
std::string resolvePath(std::string_view filePath, std::string_view sourcePath);

// Hexadecimal digits from the start up to the first other character. Throws string_error "Invalid
// hexadecimal input" when there is no leading digit or the value does not fit in 64 bits.
uint64_t hexToDec(std::string_view text);

// The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The encodings never throw: invalid input gives an empty result.
// Code points below 256 become one byte; control characters (other than tab, line feed, carriage
// return) and code points of 256 and above are dropped.
std::string utf8ToLatin1(std::string_view text);
std::string latin1ToUtf8(std::string_view bytes);
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// In place. Only ASCII letters change case; white space is what isspace accepts.
void toLowerCase(std::string& text);
void trimLeft(std::string& text);
void trimRight(std::string& text);
void trimSpaces(std::string& text);
void eraseWhiteSpace(std::string& text);

// CSS white-space handling of a widget text, in place. One line break at the start ("\r\n" or "\n")
// is dropped.
void stripLeadingNewline(std::string& text);
// Every run of blanks, tabs, carriage returns, vertical tabs and form feeds (and line feeds unless
// they are kept) becomes one blank; a kept line feed is copied and ends the run before it. Then both
// ends are trimmed of those characters (line feeds included only when they are not kept).
void collapseWhiteSpace(std::string& text, bool keepNewlines);

// Text made safe for one log line: control characters become escapes a reader can see ("\\n", "\\r",
// "\\t", "\\x1b", ...), the C1 controls of UTF-8 text "\\u009b" and stray bytes 0x80 to 0x9F "\\x9b",
// so that what a server or a file says cannot start a line of its own or reach a terminal as a
// command. Everything else, backslashes and valid UTF-8 included, is copied. With keepTabs, tabs are
// copied too (the indentation of lines the program lays out itself); a line feed is always escaped.
std::string escapeControl(std::string_view text, bool keepTabs = false);

// Bytes as hexadecimal pairs, each followed by a blank, for log lines: at most `shown` of them, then,
// when there were more, "... (N more bytes)", so that one line stays small whatever a message holds.
std::string hexDump(const uint8_t* bytes, size_t count, size_t shown, bool upperCase = true);

// The maximal runs of characters not in separators; never an empty entry.
std::vector<std::string> splitString(std::string_view text, std::string_view separators);
// splitString, then each piece must be an optional leading "-" and digits that fit in 32 bits;
// otherwise throwCastException. A lone "-" is 0.
std::vector<int32_t> splitToInts(std::string_view text, std::string_view separators);

// Strict: digits with at most one "." (not first, not last) and a "-" only in front. The empty text
// and a lone "-" are 0.
bool isNumber(std::string_view text, double& value);
// Lenient and rounding: every character but the sign, the digits and the first "." is skipped
// ("12px" is 12, "2.5" is 3, "-2.5" is -3). Saturates instead of overflowing.
int64_t toNumber(std::string_view text);

// Stream extraction of one T from the whole text (leading white space allowed); T{} when the
// extraction fails or stops before the end of the text.
template<typename T>
T textToValue(std::string_view text)
{
    std::istringstream in{std::string(text)};
    T value{};
    in >> value;
    if (in.fail() || !in.eof())
        return T{};
    return value;
}

} // namespace stdext
