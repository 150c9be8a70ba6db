// Map texts laid out with a font built in code (every glyph 5 × 10 pixels with a 1 × 2 spacing, on
// a sheet texture that needs no GL), so their drawing records glyph rectangles in the pools.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/world/maptexts.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "text/bitmapfont.h"

namespace worldtest {

// opaque: a white sheet, so every glyph paints its whole cell (pixel probes); else transparent.
inline BitmapFontPtr blockFont(bool opaque = false)
{
    constexpr int kAdvance = 5;
    constexpr int kHeight = 10;
    auto font = std::make_shared<BitmapFont>("block");
    font->setGlyphHeight(kHeight);
    font->setFirstGlyph(32);
    font->setGlyphSpacing(Size(1, 2));
    for (int c = 32; c < 256; ++c)
        font->setGlyph(static_cast<uint8_t>(c), Rect((c % 16) * kAdvance, (c / 16) * kHeight, kAdvance, kHeight),
                       Size(kAdvance, kHeight), Point(), kAdvance);
    font->applyFixedGlyphs();
    const Size sheet(16 * kAdvance, 16 * kHeight);
    const std::vector<uint8_t> pixels(static_cast<size_t>(sheet.area()) * 4, opaque ? 255 : 0);
    font->setTexture(std::make_shared<Texture>(std::make_shared<Image>(sheet, 4, pixels.data())));
    return font;
}

class FontedStaticText : public StaticText
{
public:
    explicit FontedStaticText(const BitmapFontPtr& font = blockFont()) { m_cachedText.setFont(font); }
};

class FontedAnimatedText : public AnimatedText
{
public:
    FontedAnimatedText(const std::string& text, int colorIndex, const BitmapFontPtr& font = blockFont())
        : AnimatedText(text, colorIndex)
    {
        m_cachedText.setFont(font);
    }
};

} // namespace worldtest
