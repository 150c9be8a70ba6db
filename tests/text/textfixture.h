// Fonts built in code for the text tests: a uniform font with hand-set tables (layout arithmetic) and
// the pattern font of the font builder as a glyph sheet texture, plus a stand-in pool atlas.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/logger.h"
#include "graphics/drawpoolatlas.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "support/fontbuilder.h"
#include "text/bitmapfont.h"

namespace texttest {

// Every byte 32..255 is `advance` wide and high `height`; its sheet cell is 16 per row.
inline BitmapFontPtr uniformFont(int advance = 5, int height = 10, Size spacing = Size(1, 2), int yOffset = 0)
{
    auto font = std::make_shared<BitmapFont>("uniform");
    font->setGlyphHeight(height);
    font->setYOffset(yOffset);
    font->setFirstGlyph(32);
    font->setGlyphSpacing(spacing);
    for (int c = 32; c < 256; ++c)
        font->setGlyph(static_cast<uint8_t>(c), Rect((c % 16) * advance, (c / 16) * height, advance, height),
                       Size(advance, height), Point(), advance);
    font->applyFixedGlyphs();
    return font;
}

// The builder's sheet as an image.
inline ImagePtr sheetImage(const testfont::GlyphSheet& sheet)
{
    return std::make_shared<Image>(Size(sheet.width, sheet.height), 4, sheet.rgba.data());
}

// The pattern font: 8 x 8 cells, glyph height 7, each glyph as wide as its pattern, spacing 1.
inline BitmapFontPtr patternFont(const TexturePtr& texture)
{
    constexpr int kCell = 8;
    auto font = std::make_shared<BitmapFont>("pattern");
    font->setGlyphHeight(testfont::kPatternHeight);
    font->setFirstGlyph(32);
    font->setGlyphSpacing(Size(1, 1));
    font->setTexture(texture);
    for (int c = 32; c < 256; ++c) {
        const int n = c - 32;
        const int width = c == ' ' ? 3 : testfont::patternWidth(static_cast<uint8_t>(c));
        const Size size(width, testfont::kPatternHeight);
        font->setGlyph(static_cast<uint8_t>(c), Rect(Point((n % 16) * kCell, (n / 16) * kCell), size), size, Point(),
                       width);
    }
    font->applyFixedGlyphs();
    return font;
}

// A pool atlas whose answer the test sets: the texture has a ready copy at `offset` or none.
class FakeAtlas : public DrawPoolAtlas
{
public:
    int getType() const override { return 1; }
    bool canAdd(const Texture&) const override { return false; }
    bool getReadyPlacement(const Texture&, Placement& placement) const override
    {
        if (!ready)
            return false;
        placement.layerTexture = &layer;
        placement.offset = offset;
        return true;
    }
    void addTexture(const TexturePtr&) override {}
    void flush() override {}
    std::string getStats() const override { return {}; }

    bool ready = false;
    Point offset;
    Texture layer;
};

// The coordinates of rectangles as the painter's buffers hold them.
inline std::vector<float> rectFloats(const std::vector<Rect>& rects)
{
    VertexArray array;
    for (const Rect& r : rects)
        array.addRect(r);
    return {array.vertices(), array.vertices() + array.vertexCount() * 2};
}

inline std::vector<float> floats(const VertexArray& array)
{
    return {array.vertices(), array.vertices() + array.vertexCount() * 2};
}

inline bool logged(Fw::LogLevel level, std::string_view text)
{
    for (const LogMessage& entry : g_logger.getHistory())
        if (entry.level == level && entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace texttest
