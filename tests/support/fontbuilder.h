// A bitmap font's glyph sheet built in code: 5 x 7 pixel capitals, digits and a little punctuation,
// drawn opaque white at the top-left of their cells, so font tests never need a font file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testfont {

constexpr int kPatternWidth = 5;
constexpr int kPatternHeight = 7;

using Pattern = std::array<uint8_t, kPatternHeight>; // one row per byte, bit 4 is the leftmost column

struct GlyphSheet
{
    int width = 0;
    int height = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int firstGlyph = 0;
    std::vector<uint8_t> rgba;
};

// The pattern of a code, or null when the builder has none (the cell stays empty).
const Pattern* pattern(uint8_t code);
// Rightmost lit column + 1; 0 without a pattern.
int patternWidth(uint8_t code);
// Cells of cellWidth x cellHeight, `columns` per row, for the codes firstGlyph..255; each code with a
// pattern has it drawn at its cell's top-left.
GlyphSheet buildSheet(int cellWidth, int cellHeight, int firstGlyph = 32, int columns = 16);

} // namespace testfont
