// Text helpers: paths, hexadecimal input, encodings, case, white space, splitting and numbers.
#include "core/stringutils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>

#include <utf8.h>

#include "core/exception.h"

namespace stdext {

namespace {

// The cast keeps bytes from 0x80 up non-negative; isspace is undefined for negative values other
// than EOF.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Latin-1 keeps these control characters; the others carry no text.
bool isKeptLatin1(uint32_t codePoint)
{
    constexpr uint32_t kTab = 9, kLineFeed = 10, kCarriageReturn = 13;
    constexpr uint32_t kFirstPrintable = 32, kFirstC1 = 128, kLastC1 = 159, kLatin1End = 256;
    if (codePoint < kFirstPrintable)
        return codePoint == kTab || codePoint == kLineFeed || codePoint == kCarriageReturn;
    if (codePoint >= kFirstC1 && codePoint <= kLastC1)
        return false;
    return codePoint < kLatin1End;
}

} // namespace

std::string resolvePath(std::string_view filePath, std::string_view sourcePath)
{
    if (filePath.starts_with('/'))
        return std::string(filePath);
    const size_t slash = sourcePath.rfind('/');
    if (slash == std::string_view::npos)
        throw string_error("Invalid source path '{}' for file '{}'", sourcePath, filePath);
    // slash + 1 keeps the slash itself: "b.txt" named from "/ui/a.txt" gives "/ui/b.txt". An empty
    // filePath gives the bare directory.
    std::string resolved(sourcePath.substr(0, slash + 1));
    resolved += filePath;
    return resolved;
}

uint64_t hexToDec(std::string_view text)
{
    // The largest value that can still move up four bits without losing its top digit. Testing
    // against it, rather than counting digits, lets any number of leading zeros through.
    constexpr uint64_t kLastShiftable = std::numeric_limits<uint64_t>::max() >> 4;
    if (text.empty() || hexDigitValue(text.front()) < 0)
        throw string_error("Invalid hexadecimal input");
    uint64_t value = 0;
    for (const char c : text) {
        const int digit = hexDigitValue(c);
        // The first other character ends the number without an error, so "1Fz" is 31, and "0x1F"
        // is 0 because the x stops it.
        if (digit < 0)
            break;
        if (value > kLastShiftable)
            throw string_error("Invalid hexadecimal input");
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return value;
}

std::string utf8ToLatin1(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    try {
        for (auto it = text.begin(); it != text.end();) {
            // next decodes one code point, moves the iterator past it and throws on malformed
            // input, which is why the loop header has no increment.
            const uint32_t codePoint = utf8::next(it, text.end());
            if (isKeptLatin1(codePoint))
                out += static_cast<char>(codePoint);
        }
    } catch (const utf8::exception&) {
        // What was converted before the bad sequence is discarded, so a caller never gets half a
        // text.
        return {};
    }
    return out;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // Each byte is its own code point in Latin-1, so 0xE9 becomes the two bytes C3 A9. Without the
    // cast a negative char would turn into a huge code point, which append rejects by throwing.
    for (const char c : bytes)
        utf8::append(static_cast<unsigned char>(c), std::back_inserter(out));
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    try {
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(out));
    } catch (const utf8::exception&) {
        return {};
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    try {
        // A surrogate without its partner makes utf16to8 throw.
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    } catch (const utf8::exception&) {
        return {};
    }
    return out;
}

void toLowerCase(std::string& text)
{
    for (char& c : text) {
        // The plain range test ignores the locale and leaves the bytes of multi-byte UTF-8
        // characters alone.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

void trimLeft(std::string& text)
{
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), isSpace));
}

void trimRight(std::string& text)
{
    // base() of the reverse iterator points just past the last character to keep. When the text is
    // all white space it equals begin(), and everything is erased.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), isSpace).base(), text.end());
}

void trimSpaces(std::string& text)
{
    trimRight(text);
    trimLeft(text);
}

void eraseWhiteSpace(std::string& text)
{
    std::erase_if(text, isSpace);
}

void stripLeadingNewline(std::string& text)
{
    // The pair is tested first so that both of its characters go together; a lone "\r" is left in
    // place.
    if (text.starts_with("\r\n"))
        text.erase(0, 2);
    else if (text.starts_with('\n'))
        text.erase(0, 1);
}

void collapseWhiteSpace(std::string& text, bool keepNewlines)
{
    // Not isspace: the set is CSS's, whatever the locale says.
    const auto isCollapsible = [keepNewlines](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || (c == '\n' && !keepNewlines);
    };
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (const char c : text) {
        // Only the first character of a run writes a blank. A kept line feed falls through and
        // resets inRun, so with keepNewlines "a \t\n  b" becomes "a \n b", with one blank on each
        // side of the break.
        if (isCollapsible(c)) {
            if (!inRun)
                out += ' ';
            inRun = true;
            continue;
        }
        out += c;
        inRun = false;
    }
    const std::string_view ends = keepNewlines ? std::string_view(" \t\r\f\v") : std::string_view(" \t\r\f\v\n");
    const size_t first = out.find_first_not_of(ends);
    // Nothing but trimmed characters, or an empty text: substr would throw on npos, so this case
    // leaves early.
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = out.substr(first, out.find_last_not_of(ends) - first + 1);
}

namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when none does.
size_t utf8SequenceLength(std::string_view text, size_t at)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    uint32_t lowest = 0;
    // Leads 0xC0 and 0xC1 could only begin overlong forms, 0x80 to 0xBF are continuation bytes,
    // and 0xF5 and above would pass U+10FFFF; all of them end in the 0 below. lowest is the
    // smallest code point that needs the given length.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    // The shift leaves the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
    uint32_t codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    // Refuses overlong forms such as E0 80 80, values past the Unicode range, and encoded
    // surrogates such as ED A0 80.
    if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string escapeControl(std::string_view text, bool keepTabs)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            ++i;
            if (keepTabs && c == '\t') {
                out += static_cast<char>(c);
                continue;
            }
            switch (c) {
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
            }
            continue;
        }
        // From here c is 0x80 or above, so it either starts a multi-byte sequence or is stray.
        const size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            // A byte that is no UTF-8: in the C1 range an 8-bit terminal reads it as a control.
            if (c <= 0x9F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        // U+0080 to U+009F are encoded as C2 followed by a byte equal to the code point, so the
        // second byte alone supplies the two hex digits.
        if (length == 2 && c == 0xC2 && second <= 0x9F) {
            out += "\\u00";
            out += kHex[second >> 4];
            out += kHex[second & 0xF];
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string hexDump(const uint8_t* bytes, size_t count, size_t shown, bool upperCase)
{
    const char* const digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    const size_t written = std::min(count, shown);
    std::string text;
    text.reserve(written * 3 + 32);
    for (size_t i = 0; i < written; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
        text += ' ';
    }
    // The tail counts only what was left out: bytes 0A FF 10 with shown 2 give "0A FF ... (1 more
    // bytes)".
    if (count > written) {
        text += "... (";
        text += std::to_string(count - written);
        text += " more bytes)";
    }
    return text;
}

std::vector<std::string> splitString(std::string_view text, std::string_view separators)
{
    std::vector<std::string> pieces;
    size_t start = text.find_first_not_of(separators);
    while (start != std::string_view::npos) {
        const size_t end = text.find_first_of(separators, start);
        // For the last piece end is npos; the oversized length is cut by substr to the rest of the
        // text.
        pieces.emplace_back(text.substr(start, end - start));
        start = end == std::string_view::npos ? end : text.find_first_not_of(separators, end);
    }
    return pieces;
}

std::vector<int32_t> splitToInts(std::string_view text, std::string_view separators)
{
    std::vector<int32_t> values;
    for (const std::string& piece : splitString(text, separators)) {
        const size_t digitsStart = piece.starts_with('-') ? 1 : 0;
        // Checked before the conversion, so "+5", "1-2" and "12px" are refused here. Only the size
        // of the number is left for from_chars to judge.
        if (!std::all_of(piece.begin() + static_cast<std::ptrdiff_t>(digitsStart), piece.end(), isDigit))
            throwCastException();
        if (digitsStart == piece.size()) { // a lone "-"
            values.push_back(0);
            continue;
        }
        // from_chars in place of atol: a piece that does not fit is a bad piece, not undefined.
        int32_t value = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (error != std::errc() || end != piece.data() + piece.size())
            throwCastException();
        values.push_back(value);
    }
    return values;
}

// value is written only on success; after false it still holds what the caller put there.
bool isNumber(std::string_view text, double& value)
{
    size_t dots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-') {
            if (i != 0)
                return false;
        } else if (c == '.') {
            // Only position 0 counts as first, so "-.5" passes and gives -0.5, while ".5" and "5."
            // fail.
            if (i == 0 || i + 1 == text.size() || ++dots > 1)
                return false;
        } else if (!isDigit(c))
            return false;
    }
    // strtod in place of atof: defined for values out of range too.
    const std::string terminated(text);
    // strtod needs a terminating null, which a string_view does not promise, hence the copy.
    value = std::strtod(terminated.c_str(), nullptr);
    return true;
}

int64_t toNumber(std::string_view text)
{
    // The magnitude is capped at the largest int64_t, so the cast and the negation at the end
    // cannot overflow. The lowest result is therefore one above the int64_t minimum.
    constexpr uint64_t kMaxMagnitude = std::numeric_limits<int64_t>::max();
    constexpr int kRoundUpDigit = 5;
    uint64_t magnitude = 0;
    bool negative = false;
    bool seenDigit = false;
    bool seenDot = false;
    bool roundingDecided = false;
    bool roundUp = false;
    for (const char c : text) {
        // A sign counts anywhere before the first digit, so "x-5" is -5; after a digit it is
        // skipped, so "5-3" is 53.
        if (c == '-' && !seenDigit) {
            negative = true;
        } else if (c == '.') {
            seenDot = true;
        } else if (isDigit(c)) {
            seenDigit = true;
            const int digit = c - '0';
            if (!seenDot) {
                const auto d = static_cast<uint64_t>(digit);
                // The test runs before the multiplication: dividing the remaining room by 10 shows
                // whether one more digit fits without computing the overflowing value.
                magnitude = magnitude > (kMaxMagnitude - d) / 10 ? kMaxMagnitude : magnitude * 10 + d;
            } else if (!roundingDecided) {
                // Only the first digit after the dot decides the rounding, so "2.49" is 2; later
                // digits are ignored.
                roundingDecided = true;
                roundUp = digit >= kRoundUpDigit;
            }
        }
    }
    // The rounding acts on the magnitude before the sign is applied, so halves move away from
    // zero. At the cap it is left out, to stay in range.
    if (roundUp && magnitude < kMaxMagnitude)
        ++magnitude;
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

} // namespace stdext
