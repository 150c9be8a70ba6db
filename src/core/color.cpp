// The colour text forms: "#" hexadecimal, the functional rgb/rgba/hsl/hsla forms, the built-in and
// the CSS names, and the "#rrggbbaa" form colours are written in.
#include "core/color.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "core/exception.h"
#include "core/stringutils.h"

namespace {

struct NamedColor
{
    std::string_view name;
    Color color;
};

// Matched exactly, case included; several differ from the CSS colour of the same name.
constexpr std::array kBuiltinColors{
    NamedColor{"alpha", Color::alpha},         NamedColor{"black", Color::black},
    NamedColor{"white", Color::white},         NamedColor{"red", Color::red},
    NamedColor{"darkRed", Color::darkRed},     NamedColor{"green", Color::green},
    NamedColor{"darkGreen", Color::darkGreen}, NamedColor{"blue", Color::blue},
    NamedColor{"darkBlue", Color::darkBlue},   NamedColor{"pink", Color::pink},
    NamedColor{"darkPink", Color::darkPink},   NamedColor{"yellow", Color::yellow},
    NamedColor{"darkYellow", Color::darkYellow}, NamedColor{"teal", Color::teal},
    NamedColor{"darkTeal", Color::darkTeal},   NamedColor{"gray", Color::gray},
    NamedColor{"darkGray", Color::darkGray},   NamedColor{"lightGray", Color::lightGray},
    NamedColor{"orange", Color::orange},
};

struct CssColor
{
    std::string_view name;
    uint8_t r, g, b;
};

// The CSS Color Module Level 4 named colours, sorted by name for the binary search.
constexpr std::array<CssColor, 148> kCssColors{{
    {"aliceblue", 240, 248, 255},      {"antiquewhite", 250, 235, 215},    {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212},     {"azure", 240, 255, 255},           {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},         {"black", 0, 0, 0},                 {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255},               {"blueviolet", 138, 43, 226},       {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135},      {"cadetblue", 95, 158, 160},        {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30},       {"coral", 255, 127, 80},            {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},       {"crimson", 220, 20, 60},           {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139},           {"darkcyan", 0, 139, 139},          {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169},       {"darkgreen", 0, 100, 0},           {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107},      {"darkmagenta", 139, 0, 139},       {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0},       {"darkorchid", 153, 50, 204},       {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122},     {"darkseagreen", 143, 188, 143},    {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79},     {"darkslategrey", 47, 79, 79},      {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211},       {"deeppink", 255, 20, 147},         {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105},        {"dimgrey", 105, 105, 105},         {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34},        {"floralwhite", 255, 250, 240},     {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255},          {"gainsboro", 220, 220, 220},       {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0},             {"goldenrod", 218, 165, 32},        {"gray", 128, 128, 128},
    {"green", 0, 128, 0},              {"greenyellow", 173, 255, 47},      {"grey", 128, 128, 128},
    {"honeydew", 240, 255, 240},       {"hotpink", 255, 105, 180},         {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130},            {"ivory", 255, 255, 240},           {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250},       {"lavenderblush", 255, 240, 245},   {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205},   {"lightblue", 173, 216, 230},       {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255},      {"lightgoldenrodyellow", 250, 250, 210}, {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144},     {"lightgrey", 211, 211, 211},       {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122},    {"lightseagreen", 32, 178, 170},    {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153}, {"lightslategrey", 119, 136, 153},  {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224},    {"lime", 0, 255, 0},                {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230},          {"magenta", 255, 0, 255},           {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170}, {"mediumblue", 0, 0, 205},        {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219},   {"mediumseagreen", 60, 179, 113},   {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154}, {"mediumturquoise", 72, 209, 204}, {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112},     {"mintcream", 245, 255, 250},       {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181},       {"navajowhite", 255, 222, 173},     {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230},        {"olive", 128, 128, 0},             {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0},           {"orangered", 255, 69, 0},          {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170},  {"palegreen", 152, 251, 152},       {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147},  {"papayawhip", 255, 239, 213},      {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63},            {"pink", 255, 192, 203},            {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230},     {"purple", 128, 0, 128},            {"rebeccapurple", 102, 51, 153},
    {"red", 255, 0, 0},                {"rosybrown", 188, 143, 143},       {"royalblue", 65, 105, 225},
    {"saddlebrown", 139, 69, 19},      {"salmon", 250, 128, 114},          {"sandybrown", 244, 164, 96},
    {"seagreen", 46, 139, 87},         {"seashell", 255, 245, 238},        {"sienna", 160, 82, 45},
    {"silver", 192, 192, 192},         {"skyblue", 135, 206, 235},         {"slateblue", 106, 90, 205},
    {"slategray", 112, 128, 144},      {"slategrey", 112, 128, 144},       {"snow", 255, 250, 250},
    {"springgreen", 0, 255, 127},      {"steelblue", 70, 130, 180},        {"tan", 210, 180, 140},
    {"teal", 0, 128, 128},             {"thistle", 216, 191, 216},         {"tomato", 255, 99, 71},
    {"turquoise", 64, 224, 208},       {"violet", 238, 130, 238},          {"wheat", 245, 222, 179},
    {"white", 255, 255, 255},          {"whitesmoke", 245, 245, 245},      {"yellow", 255, 255, 0},
    {"yellowgreen", 154, 205, 50},
}};

static_assert(std::is_sorted(kCssColors.begin(), kCssColors.end(),
                             [](const CssColor& a, const CssColor& b) { return a.name < b.name; }),
              "the CSS colour table must stay sorted for the binary search");

constexpr std::string_view kTransparent = "transparent";
constexpr uint8_t kOpaque = 0xFF;
constexpr double kPercentToByte = 255.0 * 0.01;
constexpr std::size_t kShortHex = 3;
constexpr std::size_t kShortHexAlpha = 4;
constexpr std::size_t kHex = 6;
constexpr std::size_t kHexAlpha = 8;

bool isSpace(int c) { return c != std::char_traits<char>::eof() && std::isspace(static_cast<unsigned char>(c)); }

// Where the standard string-to-number conversions start reading a piece: after leading white space
// and a "+" sign (which from_chars does not take; "+-" stays, as it is no number).
const char* numberStart(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    if (pos < text.size() && text[pos] == '+' && (pos + 1 >= text.size() || text[pos + 1] != '-'))
        ++pos;
    return text.data() + pos;
}

// The leading decimal integer of a piece, as the standard string-to-integer conversion reads it.
int leadingInt(std::string_view text)
{
    int64_t value = 0;
    const auto ec = std::from_chars(numberStart(text), text.data() + text.size(), value).ec;
    if (ec == std::errc::invalid_argument)
        throw std::invalid_argument("invalid stoi argument");
    if (ec == std::errc::result_out_of_range || value < INT32_MIN || value > INT32_MAX)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(value);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a decimal number starts here: digits, or a point followed by one, after an optional sign.
// Infinity, not-a-number and hexadecimal forms are no decimal numbers.
bool startsDecimal(const char* pos, const char* end)
{
    if (pos != end && (*pos == '-' || *pos == '+'))
        ++pos;
    if (pos != end && *pos == '.')
        ++pos;
    return pos != end && isDigit(*pos);
}

// The leading decimal floating-point number of a piece: sign, digits, fraction and exponent, read
// up to the first character that cannot continue it ("0x10" is the number 0 followed by "x10").
double leadingDouble(std::string_view text)
{
    double value = 0;
    const char* start = numberStart(text);
    const char* end = text.data() + text.size();
    if (!startsDecimal(start, end))
        throw std::invalid_argument("invalid stod argument");
    const auto ec = std::from_chars(start, end, value).ec;
    if (ec == std::errc::invalid_argument)
        throw std::invalid_argument("invalid stod argument");
    if (ec == std::errc::result_out_of_range)
        throw std::out_of_range("stod argument out of range");
    return value;
}

// Rounded half away from zero and clamped to a byte; not-a-number gives 0.
uint8_t roundToByte(double v)
{
    if (!(v >= 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<uint8_t>(std::round(v));
}

uint8_t clampToByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

bool endsWithPercent(std::string_view piece) { return !piece.empty() && piece.back() == '%'; }

uint8_t componentValue(std::string_view piece)
{
    if (endsWithPercent(piece))
        return roundToByte(leadingDouble(piece) * kPercentToByte);
    return clampToByte(leadingInt(piece));
}

// Integers are on the 0..255 scale, numbers with a point or an exponent on the 0..1 scale.
uint8_t alphaValue(std::string_view piece)
{
    if (endsWithPercent(piece))
        return componentValue(piece);
    if (piece.find_first_of(".eE") == std::string_view::npos)
        return clampToByte(leadingInt(piece));
    const double v = leadingDouble(piece);
    return roundToByte(std::clamp(v, 0.0, 1.0) * 255.0);
}

double fractionValue(std::string_view piece)
{
    double v = leadingDouble(piece);
    if (endsWithPercent(piece))
        v *= 0.01;
    return std::clamp(v, 0.0, 1.0);
}

struct Rgba
{
    uint8_t r, g, b, a;
};

double hueToChannel(double p, double q, double t)
{
    if (t < 0.0)
        t += 1.0;
    if (t > 1.0)
        t -= 1.0;
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 1.0 / 2.0)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

Rgba hslToRgb(double hue, double s, double l, uint8_t alpha)
{
    double h = std::fmod(hue, 360.0);
    if (h < 0.0)
        h += 360.0;
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    if (s == 0.0) {
        const uint8_t grey = roundToByte(l * 255.0);
        return {grey, grey, grey, alpha};
    }
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    const double hk = h * (1.0 / 360.0);
    return {roundToByte(hueToChannel(p, q, hk + 1.0 / 3.0) * 255.0), roundToByte(hueToChannel(p, q, hk) * 255.0),
            roundToByte(hueToChannel(p, q, hk - 1.0 / 3.0) * 255.0), alpha};
}

// The text between the first "(" and the last ")" split at every ",", empty pieces kept; empty when
// the parentheses are missing or hold nothing.
std::vector<std::string_view> functionalPieces(std::string_view text)
{
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open + 1)
        return {};
    std::vector<std::string_view> pieces;
    std::string_view inner = text.substr(open + 1, close - open - 1);
    for (;;) {
        const auto comma = inner.find(',');
        pieces.push_back(inner.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        inner.remove_prefix(comma + 1);
    }
    return pieces;
}

// The functional forms, with white space already removed; false when the text is none of them.
bool parseFunctional(std::string_view text, Rgba& out)
{
    const bool rgba = text.starts_with("rgba(");
    const bool rgb = !rgba && text.starts_with("rgb(");
    const bool hsla = text.starts_with("hsla(");
    const bool hsl = !hsla && text.starts_with("hsl(");
    if (!rgb && !rgba && !hsl && !hsla)
        return false;
    const auto pieces = functionalPieces(text);
    const std::size_t wanted = (rgba || hsla) ? 4 : 3;
    if (pieces.size() != wanted)
        return false;
    const uint8_t alpha = wanted == 4 ? alphaValue(pieces[3]) : kOpaque;
    if (rgb || rgba)
        out = {componentValue(pieces[0]), componentValue(pieces[1]), componentValue(pieces[2]), alpha};
    else
        out = hslToRgb(leadingDouble(pieces[0]), fractionValue(pieces[1]), fractionValue(pieces[2]), alpha);
    return true;
}

bool isFunctionalStart(std::string_view word)
{
    return word.starts_with("rgb(") || word.starts_with("rgba(") || word.starts_with("hsl(") ||
           word.starts_with("hsla(");
}

const Color* findBuiltin(std::string_view word)
{
    for (const auto& named : kBuiltinColors)
        if (named.name == word)
            return &named.color;
    return nullptr;
}

const CssColor* findCss(std::string_view lowerWord)
{
    const auto it = std::lower_bound(kCssColors.begin(), kCssColors.end(), lowerWord,
                                     [](const CssColor& c, std::string_view name) { return c.name < name; });
    return (it != kCssColors.end() && it->name == lowerWord) ? &*it : nullptr;
}

// Characters up to the next white space or the end of input; reaching the end sets eofbit.
std::string readWordNoSkip(std::istream& in)
{
    std::string word;
    for (int c = in.peek(); c != std::char_traits<char>::eof() && !isSpace(c); c = in.peek())
        word += static_cast<char>(in.get());
    return word;
}

uint8_t hexPair(const std::string& word, std::size_t at)
{
    return static_cast<uint8_t>(stdext::hexToDec(std::string_view(word).substr(at, 2)));
}

// The form styles write most, "#" and six or eight hexadecimal digits and nothing else, read without
// a stream; false leaves the colour as it was, for the stream to read.
bool readPlainHex(std::string_view text, Color& color)
{
    if ((text.size() != 1 + kHex && text.size() != 1 + kHexAlpha) || text.front() != '#')
        return false;
    std::array<uint8_t, 4> channels{0, 0, 0, kOpaque};
    for (std::size_t i = 1, channel = 0; i < text.size(); i += 2, ++channel) {
        const int high = stdext::hexDigitValue(text[i]);
        const int low = stdext::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        channels[channel] = static_cast<uint8_t>(high << 4 | low);
    }
    color.setRed(channels[0]);
    color.setGreen(channels[1]);
    color.setBlue(channels[2]);
    color.setAlpha(channels[3]);
    return true;
}

} // namespace

Color::Color(std::string_view text)
{
    if (!readPlainHex(text, *this)) {
        std::istringstream in{std::string(text)};
        parse(in, *this);
    }
    repack();
}

std::istream& Color::parse(std::istream& in, Color& color)
{
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return in;
    }
    // Where the colour text begins: an unrecognised text puts the stream back exactly here, so a
    // caller reading a colour out of a longer text can read something else instead.
    std::istream::pos_type begin = in.tellg();
    auto putBack = [&in, &begin] {
        in.clear();
        if (begin != std::istream::pos_type(-1))
            in.seekg(begin);
    };

    // The "#" form is recognised only right here: the next character is looked at without skipping
    // blanks, so " #c00" goes on as a word, which no name matches.
    if (in.peek() == '#') {
        in.get();
        std::string digits = readWordNoSkip(in);
        if (digits.size() == kShortHex || digits.size() == kShortHexAlpha) {
            std::string doubled;
            for (char c : digits)
                doubled.append(2, c);
            digits = std::move(doubled);
        }
        if (digits.size() != kHex && digits.size() != kHexAlpha) {
            putBack();
            return in;
        }
        color.setRed(hexPair(digits, 0));
        color.setGreen(hexPair(digits, 2));
        color.setBlue(hexPair(digits, 4));
        color.setAlpha(digits.size() == kHexAlpha ? hexPair(digits, 6) : kOpaque);
        return in;
    }

    in >> std::ws;
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return in;
    }
    begin = in.tellg();
    std::string word;
    in >> word;
    // The functional forms may hold blanks: read on to their closing parenthesis (or the end).
    if (isFunctionalStart(word) && word.find(')') == std::string::npos) {
        std::string rest;
        std::getline(in, rest, ')');
        if (in.eof())
            in.clear(std::ios::eofbit); // an unterminated form running to the end is still read
        word += rest;
        word += ')';
    }

    if (const Color* builtin = findBuiltin(word)) {
        color = *builtin;
        return in;
    }

    std::string compact = word;
    stdext::eraseWhiteSpace(compact);
    Rgba rgba{};
    if (parseFunctional(compact, rgba)) {
        color.setRed(rgba.r);
        color.setGreen(rgba.g);
        color.setBlue(rgba.b);
        color.setAlpha(rgba.a);
        if (in.good())
            in >> std::ws;
        return in;
    }

    std::string lower = word;
    stdext::toLowerCase(lower);
    if (lower == kTransparent) {
        color = Color(0, 0, 0, 0);
        return in;
    }
    if (const CssColor* css = findCss(lower)) {
        color = Color(css->r, css->g, css->b, kOpaque);
        return in;
    }
    putBack();
    return in;
}

std::istream& operator>>(std::istream& in, Color& color) { return Color::parse(in, color); }

std::ostream& operator<<(std::ostream& out, const Color& color) { return out << stdext::colorToString(color); }

namespace stdext {

bool toColor(std::string_view text, Color& color)
{
    if (readPlainHex(text, color))
        return true;
    std::istringstream in{std::string(text)};
    Color::parse(in, color);
    return !in.fail() && !in.bad() && in.eof();
}

Color textToColor(std::string_view text)
{
    Color color;
    bool ok = false;
    try {
        ok = toColor(text, color);
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    } catch (const string_error&) {
    }
    if (!ok)
        throwCastException();
    return color;
}

std::string colorToString(const Color& color)
{
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", Color::floatToByte(color.rF()), Color::floatToByte(color.gF()),
                       Color::floatToByte(color.bF()), Color::floatToByte(color.aF()));
}

} // namespace stdext
