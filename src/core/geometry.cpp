// Text forms of the geometry types: reading them back from markup and script text, and writing them.
#include "core/geometry.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <sstream>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

#include "core/exception.h"

namespace {

// The form styles write most, decimal integers apart by blanks with nothing after the last, read
// without a stream; false for anything else (a sign '+', tabs, a number out of range ...), which the
// stream then reads as it always did.
template<std::size_t N>
bool readPlainIntegers(std::string_view text, std::array<int, N>& values)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    for (std::size_t i = 0; i < N; ++i) {
        const char* const before = at;
        while (at != end && *at == ' ')
            ++at;
        if (i > 0 && at == before)
            return false;
        if (at == end || !(*at == '-' || (*at >= '0' && *at <= '9')))
            return false;
        const auto [next, error] = std::from_chars(at, end, values[i]);
        if (error != std::errc())
            return false;
        at = next;
    }
    return at == end;
}

// Reads N white-space separated numbers by stream extraction; true when all were read and the text
// was consumed to its end. Numbers that were not read stay 0.
template<class T, std::size_t N>
bool readNumbers(std::string_view text, std::array<T, N>& values)
{
    if constexpr (std::is_same_v<T, int>)
        if (readPlainIntegers(text, values))
            return true;
    values.fill(T{});
    std::istringstream in{std::string(text)};
    for (auto& value : values) {
        T v{};
        if (!(in >> v))
            return false;
        value = v;
    }
    return in.eof();
}

// A pair type (point or size) from two numbers; written even on failure, like every cast here.
template<class T, class Pair>
bool readPair(std::string_view text, Pair& out)
{
    std::array<T, 2> v;
    const bool ok = readNumbers(text, v);
    out = {v[0], v[1]};
    return ok;
}

bool fitsInt(int64_t v) { return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max(); }

template<class T, class F>
T castOrThrow(std::string_view text, F convert)
{
    T value;
    if (!convert(text, value))
        stdext::throwCastException();
    return value;
}

} // namespace

namespace stdext {

bool toPoint(std::string_view text, Point& point) { return readPair<int>(text, point); }

bool toPoint(std::string_view text, PointF& point) { return readPair<float>(text, point); }

bool toSize(std::string_view text, Size& size) { return readPair<int>(text, size); }

bool toRect(std::string_view text, Rect& rect)
{
    std::array<int, 4> v;
    bool ok = readNumbers(text, v);
    // The inclusive edges are computed wide: a text may not make them overflow.
    const int64_t right = int64_t{v[0]} + v[2] - 1;
    const int64_t bottom = int64_t{v[1]} + v[3] - 1;
    if (!fitsInt(right) || !fitsInt(bottom)) {
        rect = Rect();
        return false;
    }
    rect = Rect::fromCoords(v[0], v[1], static_cast<int>(right), static_cast<int>(bottom));
    return ok;
}

Point textToPoint(std::string_view text)
{
    return castOrThrow<Point>(text, [](std::string_view t, Point& p) { return toPoint(t, p); });
}

PointF textToPointF(std::string_view text)
{
    return castOrThrow<PointF>(text, [](std::string_view t, PointF& p) { return toPoint(t, p); });
}

Size textToSize(std::string_view text) { return castOrThrow<Size>(text, toSize); }

Rect textToRect(std::string_view text) { return castOrThrow<Rect>(text, toRect); }

std::string rectToString(const Rect& rect)
{
    return fmt::format("{} {} {} {}", rect.x(), rect.y(), rect.width(), rect.height());
}

std::string pointToString(int a, int b) { return fmt::format("{} {}", a, b); }

} // namespace stdext
