// The colour value of the whole system: four float components and the packed RGBA they describe,
// made from components, a packed value, a colour-cube index or a colour text.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// A plain value; safe to copy between threads. The float components are nominally 0..1 but are not
// clamped; the packed value (red in the lowest byte) always follows from them.
class Color
{
public:
    // The 32-bit float nearest to 1/255: every 0..255 byte survives float and back unchanged.
    static constexpr float kByteToFloat = 1.0f / 255.0f;
    // Colour-cube indices that name a colour; anything else is fully transparent.
    static constexpr int kCubeFirst = 1;
    static constexpr int kCubeLast = 215;

    // Opaque white, the value a colour text that is not recognised leaves.
    constexpr Color() = default;
    // Components 0..255 (not clamped: 300 gives a float above 1 and the byte 300 mod 256).
    constexpr Color(int rValue, int gValue, int bValue, int aValue = 0xFF)
        : m_r(static_cast<float>(rValue) * kByteToFloat), m_g(static_cast<float>(gValue) * kByteToFloat),
          m_b(static_cast<float>(bValue) * kByteToFloat), m_a(static_cast<float>(aValue) * kByteToFloat),
          m_rgba(pack(rValue, gValue, bValue, aValue))
    {}
    // A packed value: byte 0 red .. byte 3 alpha.
    constexpr explicit Color(uint32_t rgba)
        : m_r(static_cast<float>(rgba & 0xFFu) * kByteToFloat),
          m_g(static_cast<float>((rgba >> 8) & 0xFFu) * kByteToFloat),
          m_b(static_cast<float>((rgba >> 16) & 0xFFu) * kByteToFloat),
          m_a(static_cast<float>(rgba >> 24) * kByteToFloat), m_rgba(rgba)
    {}
    // A colour of the 6x6x6 cube (the game's light and square colours) scaled by a brightness.
    constexpr Color(int cubeIndex, float brightness) : Color(fromCube(cubeIndex, brightness)) {}
    // Parsed from a colour text (see parse); opaque white when the text is not a colour. Exceptions
    // of malformed numbers inside a functional form propagate.
    explicit Color(std::string_view text);

    // Float components.
    constexpr float rF() const { return m_r; }
    constexpr float gF() const { return m_g; }
    constexpr float bF() const { return m_b; }
    constexpr float aF() const { return m_a; }
    // Bytes of the packed value.
    constexpr uint8_t r() const { return static_cast<uint8_t>(m_rgba); }
    constexpr uint8_t g() const { return static_cast<uint8_t>(m_rgba >> 8); }
    constexpr uint8_t b() const { return static_cast<uint8_t>(m_rgba >> 16); }
    constexpr uint8_t a() const { return static_cast<uint8_t>(m_rgba >> 24); }
    constexpr uint32_t rgba() const { return m_rgba; }

    // Byte setters: the float becomes value / 255 and the byte keeps the value itself; the other
    // three bytes are rebuilt from their floats.
    constexpr void setRed(uint8_t v) { m_r = v * kByteToFloat; repackExcept(0, v); }
    constexpr void setGreen(uint8_t v) { m_g = v * kByteToFloat; repackExcept(1, v); }
    constexpr void setBlue(uint8_t v) { m_b = v * kByteToFloat; repackExcept(2, v); }
    constexpr void setAlpha(uint8_t v) { m_a = v * kByteToFloat; repackExcept(3, v); }
    // Float setters.
    constexpr void setRedF(float v) { m_r = v; repack(); }
    constexpr void setGreenF(float v) { m_g = v; repack(); }
    constexpr void setBlueF(float v) { m_b = v; repack(); }
    constexpr void setAlphaF(float v) { m_a = v; repack(); }
    constexpr void setRGBA(uint32_t rgba) { *this = Color(rgba); }

    // Same colour with the alpha multiplied by a factor (fades, opacity).
    constexpr Color opacity(float factor) const
    {
        Color c = *this;
        c.setAlphaF(m_a * factor);
        return c;
    }

    constexpr bool operator==(const Color& o) const
    {
        return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b && m_a == o.m_a;
    }

    // Reads one colour text from the stream: "#" with 3, 4, 6 or 8 hexadecimal digits, "rgb(",
    // "rgba(", "hsl(", "hsla(" (blanks allowed inside), the built-in names (exact case) or the CSS
    // names (any case), or "transparent". A text that is not a colour puts the stream back where the
    // colour began and leaves the colour unchanged; a caller that wanted the whole text sees the
    // stream short of its end. Leading white space is skipped; at the end of input the stream fails.
    // Throws std::invalid_argument / std::out_of_range for malformed numbers inside a functional form
    // and stdext::string_error "Invalid hexadecimal input" for a bad "#" digit pair.
    static std::istream& parse(std::istream& in, Color& color);

    // The byte of a float component: times 255, truncated toward zero, modulo 256 (a component that
    // is not finite gives 0).
    static constexpr uint32_t floatToByte(float f)
    {
        const float scaled = f * 255.0f;
        if (!(scaled > -kPackLimit && scaled < kPackLimit))
            return 0;
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(scaled)) & 0xFFu);
    }

    // Built-in colours; also the built-in names of the text forms.
    static const Color alpha;
    static const Color black;
    static const Color white;
    static const Color red;
    static const Color darkRed;
    static const Color green;
    static const Color darkGreen;
    static const Color blue;
    static const Color darkBlue;
    static const Color pink;
    static const Color darkPink;
    static const Color yellow;
    static const Color darkYellow;
    static const Color teal;
    static const Color darkTeal;
    static const Color gray;
    static const Color darkGray;
    static const Color lightGray;
    static const Color orange;

private:
    static constexpr int kCubeSide = 6;
    static constexpr int kCubeStep = 51;
    // Bounds inside which a float converts to a 64-bit (packing) or 32-bit (cube) integer.
    static constexpr float kPackLimit = 9.0e18f;
    static constexpr float kComponentLimit = 2.0e9f;

    static constexpr uint32_t pack(int r, int g, int b, int a)
    {
        return (static_cast<uint32_t>(r) & 0xFFu) | (static_cast<uint32_t>(g) & 0xFFu) << 8 |
               (static_cast<uint32_t>(b) & 0xFFu) << 16 | (static_cast<uint32_t>(a) & 0xFFu) << 24;
    }
    constexpr void repack()
    {
        m_rgba = floatToByte(m_r) | floatToByte(m_g) << 8 | floatToByte(m_b) << 16 | floatToByte(m_a) << 24;
    }
    constexpr void repackExcept(int byteIndex, uint8_t value)
    {
        repack();
        const int shift = byteIndex * 8;
        m_rgba = (m_rgba & ~(0xFFu << shift)) | static_cast<uint32_t>(value) << shift;
    }
    static constexpr Color fromCube(int index, float brightness)
    {
        if (index < kCubeFirst || index > kCubeLast)
            return Color(0, 0, 0, 0);
        auto scale = [brightness](int level) {
            const float v = static_cast<float>(level * kCubeStep) * brightness;
            // A brightness that is not finite or far out of range must not overflow the conversion.
            return (v > -kComponentLimit && v < kComponentLimit) ? static_cast<int>(v) : 0;
        };
        return Color(scale(index / (kCubeSide * kCubeSide) % kCubeSide), scale(index / kCubeSide % kCubeSide),
                     scale(index % kCubeSide), 0xFF);
    }

    float m_r = 1.0f;
    float m_g = 1.0f;
    float m_b = 1.0f;
    float m_a = 1.0f;
    uint32_t m_rgba = 0xFFFFFFFFu;
};

inline constexpr Color Color::alpha{0, 0, 0, 0};
inline constexpr Color Color::black{0, 0, 0, 255};
inline constexpr Color Color::white{255, 255, 255, 255};
inline constexpr Color Color::red{255, 0, 0, 255};
inline constexpr Color Color::darkRed{128, 0, 0, 255};
inline constexpr Color Color::green{0, 255, 0, 255};
inline constexpr Color Color::darkGreen{0, 128, 0, 255};
inline constexpr Color Color::blue{0, 0, 255, 255};
inline constexpr Color Color::darkBlue{0, 0, 128, 255};
inline constexpr Color Color::pink{255, 0, 255, 255};
inline constexpr Color Color::darkPink{128, 0, 128, 255};
inline constexpr Color Color::yellow{255, 255, 0, 255};
inline constexpr Color Color::darkYellow{128, 128, 0, 255};
inline constexpr Color Color::teal{0, 255, 255, 255};
inline constexpr Color Color::darkTeal{0, 128, 128, 255};
inline constexpr Color Color::gray{160, 160, 160, 255};
inline constexpr Color Color::darkGray{128, 128, 128, 255};
inline constexpr Color Color::lightGray{192, 192, 192, 255};
inline constexpr Color Color::orange{255, 140, 0, 255};

std::istream& operator>>(std::istream& in, Color& color);
// Writes the colorToString form.
std::ostream& operator<<(std::ostream& out, const Color& color);

namespace stdext {

// True when the whole text is one colour: a colour followed by anything, a trailing blank included,
// fails (the functional forms skip the white space after them). `color` receives what was read.
bool toColor(std::string_view text, Color& color);
// The same, throwing stdext::cast_exception when the text is not exactly one colour.
Color textToColor(std::string_view text);
// "#" and eight lower-case hexadecimal digits: red, green, blue, alpha.
std::string colorToString(const Color& color);

} // namespace stdext
