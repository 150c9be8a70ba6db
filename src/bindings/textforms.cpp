// Text forms of the geometry, colour and address values of the script globals.
#include "bindings/textforms.h"

#include <array>
#include <charconv>

#include <boost/asio/ip/address_v4.hpp>
#include <fmt/format.h>

#include "core/exception.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whitespace-separated decimal integers filling the whole text.
template<size_t N>
bool readIntegers(std::string_view text, std::array<int, N>& values)
{
    const char* pos = text.data();
    const char* const end = pos + text.size();
    for (int& value : values) {
        while (pos != end && isBlank(*pos))
            ++pos;
        if (pos != end && *pos == '+')
            ++pos;
        const auto [next, error] = std::from_chars(pos, end, value);
        if (error != std::errc())
            return false;
        pos = next;
    }
    return pos == end;
}

// Corner and length arithmetic in 32-bit two's complement: a rectangle at the edge of the integer
// range writes and reads back without overflow.
int wrappingEnd(int start, int length)
{
    return static_cast<int>(static_cast<uint32_t>(start) + static_cast<uint32_t>(length) - 1u);
}

int wrappingLength(int first, int last)
{
    return static_cast<int>(static_cast<uint32_t>(last) - static_cast<uint32_t>(first) + 1u);
}

} // namespace

namespace textforms {

bool readRect(std::string_view text, Rect& rect)
{
    std::array<int, 4> v{};
    if (!readIntegers(text, v))
        return false;
    rect = Rect::fromCoords(v[0], v[1], wrappingEnd(v[0], v[2]), wrappingEnd(v[1], v[3]));
    return true;
}

bool readPoint(std::string_view text, Point& point)
{
    std::array<int, 2> v{};
    if (!readIntegers(text, v))
        return false;
    point = Point(v[0], v[1]);
    return true;
}

bool readSize(std::string_view text, Size& size)
{
    std::array<int, 2> v{};
    if (!readIntegers(text, v))
        return false;
    size = Size(v[0], v[1]);
    return true;
}

bool readColor(std::string_view text, Color& color)
{
    // A malformed number inside a functional form is a text that does not read, like any other.
    try {
        return stdext::toColor(text, color);
    } catch (const std::exception&) {
        return false;
    }
}

std::string rectText(const Rect& rect)
{
    return fmt::format("{} {} {} {}", rect.left(), rect.top(), wrappingLength(rect.left(), rect.right()),
                       wrappingLength(rect.top(), rect.bottom()));
}

std::string pointText(const Point& point)
{
    return fmt::format("{} {}", point.x, point.y);
}

std::string sizeText(const Size& size)
{
    return fmt::format("{} {}", size.width(), size.height());
}

std::string colorText(const Color& color)
{
    return stdext::colorToString(color);
}

std::string addressText(uint32_t address)
{
    return fmt::format("{}.{}.{}.{}", address & 0xFFu, (address >> 8) & 0xFFu, (address >> 16) & 0xFFu, address >> 24);
}

std::optional<uint32_t> readAddress(std::string_view text, std::string& error)
{
    boost::system::error_code code;
    // The parser wants a terminated text; the view may be part of a longer one.
    const boost::asio::ip::address_v4 address = boost::asio::ip::make_address_v4(std::string(text), code);
    if (code) {
        error = code.message();
        return std::nullopt;
    }
    const auto bytes = address.to_bytes();
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::vector<uint32_t> subnetAddresses(uint32_t address, int prefix)
{
    if (prefix >= 32)
        return {address};
    if (prefix < kMinSubnetPrefix)
        throw stdext::exception("listSubnetAddresses: a prefix below /{} lists more than 65536 addresses",
                                kMinSubnetPrefix);
    const auto swap = [](uint32_t v) {
        return (v & 0xFFu) << 24 | (v & 0xFF00u) << 8 | (v >> 8 & 0xFF00u) | v >> 24;
    };
    const uint32_t hostMask = 0xFFFFFFFFu >> prefix;
    const uint32_t base = swap(address) & ~hostMask;
    std::vector<uint32_t> result;
    result.reserve(static_cast<size_t>(hostMask) + 1);
    // A 64-bit counter: the last host value is the top of the 32-bit range for a short prefix.
    for (uint64_t i = 0; i <= hostMask; ++i) {
        const uint32_t host = base | static_cast<uint32_t>(i);
        const uint32_t last = host & 0xFFu;
        if (last != 0 && last != 255)
            result.push_back(swap(host));
    }
    return result;
}

std::string capitalizeWords(std::string_view text)
{
    std::string result(text);
    bool wordStart = true;
    for (char& c : result) {
        if (isBlank(c)) {
            wordStart = true;
        } else if (wordStart) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            wordStart = false;
        }
    }
    return result;
}

} // namespace textforms
