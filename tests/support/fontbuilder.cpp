// The glyph patterns of the test font and the sheet they are drawn into.
#include "support/fontbuilder.h"

#include <algorithm>

namespace testfont {

namespace {

// One glyph of the table. The lookup scans the entries in turn, so their order carries no meaning,
// but with two entries for the same character only the first would be found.
struct Entry
{
    char code;
    Pattern rows;
};

// Rows written as 5-bit binary, top row first.
constexpr std::array<Entry, 40> kPatterns{{
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'D', {0b11110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11110}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
    {'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    {'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}},
    {'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    {'Y', {0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'!', {0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00100}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
}};

} // namespace

// The result points into the constant table, so it stays valid for the whole program and callers
// must not free it. Codes match exactly: 'a' gives null although 'A' has an entry.
const Pattern* pattern(uint8_t code)
{
    for (const Entry& e : kPatterns)
        if (static_cast<uint8_t>(e.code) == code)
            return &e.rows;
    return nullptr;
}

// Blank columns left of the glyph count towards the width, while those right of it do not. For 'I'
// the widest rows are 0b01110, whose last lit column is 3, so the width is 4; '!' lights only
// column 2 and gives 3.
int patternWidth(uint8_t code)
{
    const Pattern* p = pattern(code);
    if (!p)
        return 0;
    int width = 0;
    for (const uint8_t row : *p)
        for (int col = 0; col < kPatternWidth; ++col)
            if (row & (1 << (kPatternWidth - 1 - col)))
                width = std::max(width, col + 1);
    return width;
}

// Needs columns of at least 1, as it divides by it. The glyph for a code sits at index code -
// firstGlyph, counted along the rows, so readers of the sheet must use the same firstGlyph and
// column count.
GlyphSheet buildSheet(int cellWidth, int cellHeight, int firstGlyph, int columns)
{
    GlyphSheet sheet;
    const int cells = 256 - firstGlyph;
    // Rounds up so that a partly filled last row still gets its space: the defaults give 224 cells
    // and (224 + 15) / 16 = 14 rows, while 10 columns give 233 / 10 = 23 rows, the last holding 4
    // cells.
    const int rows = (cells + columns - 1) / columns;
    sheet.width = cellWidth * columns;
    sheet.height = cellHeight * rows;
    sheet.cellWidth = cellWidth;
    sheet.cellHeight = cellHeight;
    sheet.firstGlyph = firstGlyph;
    // Zero bytes make every pixel transparent black, so only lit pixels need writing below. The
    // cast comes first so that the whole product is computed as std::size_t.
    sheet.rgba.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 4, 0);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256.
    for (int code = firstGlyph; code < 256; ++code) {
        const Pattern* p = pattern(static_cast<uint8_t>(code));
        if (!p)
            continue;
        // With the defaults and 8 x 8 cells, 'A' (65) has n = 33, so column 1 and row 2, and its
        // cell starts at (8, 16).
        const int n = code - firstGlyph;
        const int x0 = (n % columns) * cellWidth;
        const int y0 = (n / columns) * cellHeight;
        // The cell bounds cut off a pattern larger than its cell, which would otherwise run into
        // the neighbouring cells.
        for (int y = 0; y < kPatternHeight && y < cellHeight; ++y) {
            for (int x = 0; x < kPatternWidth && x < cellWidth; ++x) {
                if (!((*p)[y] & (1 << (kPatternWidth - 1 - x))))
                    continue;
                // Four bytes per pixel, rows from the top without padding. In the example above
                // the sheet is 128 wide, and the first lit pixel of 'A' (x = 1, y = 0) starts at
                // byte (16 * 128 + 8 + 1) * 4 = 8228.
                uint8_t* px = &sheet.rgba[(static_cast<std::size_t>(y0 + y) * sheet.width + x0 + x) * 4];
                px[0] = px[1] = px[2] = px[3] = 0xFF;
            }
        }
    }
    return sheet;
}

} // namespace testfont
