// The font manager g_fonts: every loaded font by name, imported from font descriptors (glyph sheet
// images) or TrueType files, and the default font and default widget font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/color.h"
#include "text/bitmapfont.h"

// Used only by the thread that runs scripts and world updates (the main thread while the start-up
// script runs, the logic thread afterwards); no lock. Fonts are shared, so one removed or replaced
// here stays alive while widgets and texts still hold it.
class FontManager
{
public:
    static constexpr int kDefaultFontSize = 12;
    static constexpr std::string_view kDescriptorType = "qxfont";

    // Drops every font and both defaults.
    void clearFonts();
    // importFontWithSize with kDefaultFontSize.
    bool importFont(const std::string& file) { return importFontWithSize(file, kDefaultFontSize); }
    // A TrueType file (".ttf" or ".otf" in the name and no ".qxfont") at the size, else a font
    // descriptor; true when a font was added. Failures are logged.
    bool importFontWithSize(const std::string& file, int fontSize);
    bool fontExists(std::string_view name) const;
    // The named font, else the default font (logging "Font '{}' not found"); null with no default.
    BitmapFontPtr getFont(std::string_view name) const;
    // The loaded font's name, or empty text when it could not be loaded.
    std::string loadTTFFont(const std::string& file, int fontSize, int strokeWidth = 0,
                            const Color& strokeColor = Color::black);

    const BitmapFontPtr& getDefaultFont() const { return m_defaultFont; }
    const BitmapFontPtr& getDefaultWidgetFont() const { return m_defaultWidgetFont; }
    void setDefaultWidgetFont(const BitmapFontPtr& font) { m_defaultWidgetFont = font; }
    const std::vector<BitmapFontPtr>& getFonts() const { return m_fonts; }

private:
    bool importDescriptor(const std::string& file);
    void removeFont(std::string_view name);

    std::vector<BitmapFontPtr> m_fonts;
    BitmapFontPtr m_defaultFont;
    BitmapFontPtr m_defaultWidgetFont;
};

extern FontManager g_fonts;
