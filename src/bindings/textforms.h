// The text forms of rectangles, points, sizes, colours and IPv4 addresses that scripts and style
// files exchange, and the helpers behind the script globals that convert them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/color.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

namespace textforms {

// Each reader takes the whole text or nothing: blanks before and between the values are skipped, and
// anything after the last value (a trailing blank too) makes the text invalid.
// "x y width height"; right and bottom wrap to 32 bits as the script conversions do.
bool readRect(std::string_view text, Rect& rect);
// "x y".
bool readPoint(std::string_view text, Point& point);
// "width height".
bool readSize(std::string_view text, Size& size);
// Any one colour text that Color reads (names, "#" forms, the functional forms).
bool readColor(std::string_view text, Color& color);

// The writers' forms are read back by the readers above.
std::string rectText(const Rect& rect);
std::string pointText(const Point& point);
std::string sizeText(const Size& size);
std::string colorText(const Color& color);

// IPv4 addresses as numbers: the address bytes in network order read as a little-endian number, so
// 10.1.2.3 is 0x0302010A.
std::string addressText(uint32_t address);
// The dotted text of an address, or nothing with the parser's message in `error`.
std::optional<uint32_t> readAddress(std::string_view text, std::string& error);

// Shortest prefix listSubnetAddresses accepts: a shorter one asks for more than 65,536 candidates.
inline constexpr int kMinSubnetPrefix = 16;
// The addresses of the address's subnet whose last component is neither 0 nor 255, in ascending
// order; a prefix of 32 or more gives the address alone. Throws stdext::exception for a prefix below
// kMinSubnetPrefix.
std::vector<uint32_t> subnetAddresses(uint32_t address, int prefix);

// The first byte of every word upper-cased when it is an ASCII letter a-z; words are separated by
// blanks, tabs and line breaks. Every other byte, UTF-8 ones included, is copied unchanged.
std::string capitalizeWords(std::string_view text);

} // namespace textforms
