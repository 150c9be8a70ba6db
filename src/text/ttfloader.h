// Rasterises a TrueType or OpenType file at one pixel size into a bitmap font: one RGBA glyph atlas,
// optionally with a stroked border baked in around white glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/color.h"
#include "text/bitmapfont.h"

// One FreeType library for the program. init and terminate run on the main thread at start-up and
// shut-down; loads run on the thread that runs scripts (never two at once, the library is not locked)
// and make no GL call: the atlas texture is uploaded on its first use.
class TTFLoader
{
public:
    // Cells of the glyph atlas per row and per column (16 x 16 covers every byte).
    static constexpr int kAtlasCells = 16;
    // Pixels added to the widest and tallest glyph to get the cell size.
    static constexpr int kCellPadding = 2;
    static constexpr int kFirstCode = 32;
    static constexpr int kLastCode = 255;
    // Pixel sizes above this are refused like sizes FreeType rejects: their atlas could not be a
    // texture, and rasterising glyphs that large costs seconds and gigabytes.
    static constexpr int kMaxFontSize = 1024;

    // FT_Init_FreeType once; logs "Failed to initialize FreeType library" on failure.
    static void init();
    // FT_Done_FreeType, after the font manager dropped every font.
    static void terminate();
    static bool isInitialized();

    // The font, or null with the failure logged. A border width of 0 means no border.
    static BitmapFontPtr load(const std::string& file, int fontSize, int strokeWidth = 0,
                              const Color& strokeColor = Color::black);

    // The name a load gives its font: base name without extension, "_" and the size, plus
    // "_s<width>_<rrggbbaa>" with a border.
    static std::string fontName(const std::string& file, int fontSize, int strokeWidth, const Color& strokeColor);
    // The virtual paths tried for a file name, in order (".ttf" appended when it has no font type).
    static std::vector<std::string> candidatePaths(const std::string& file);
};
