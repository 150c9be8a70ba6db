// The font manager: descriptor fonts cut from glyph sheets, TrueType fonts through the loader, and
// the two defaults.
#include "text/fontmanager.h"

#include <algorithm>
#include <optional>

#include "core/exception.h"
#include "core/logger.h"
#include "core/stringutils.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/texturemanager.h"
#include "markup/qxmldocument.h"
#include "resources/resourcemanager.h"
#include "text/ttfloader.h"

// Builds fonts from two kinds of file and keeps them in one list searched by name.
// importFontWithSize picks the path: importDescriptor reads the descriptor, has cutGlyphs work out
// each glyph's rectangle and width, and posts the texture upload, while loadTTFFont takes a
// finished font from TTFLoader. Both remove a font of the same name before adding the new one, and
// both turn exceptions into a log line and a failure result. A font added while there is no
// default becomes the default.
FontManager g_fonts;

namespace {

constexpr int kDefaultFirstGlyph = 32;
constexpr int kLastCode = BitmapFont::kGlyphCount - 1;

// What a font descriptor's "Font" node says.
struct FontDescriptor
{
    std::string name;
    std::string texture;
    Size glyphSize;
    int height = 0;
    int spaceWidth = 0;
    int yOffset = 0;
    int firstGlyph = kDefaultFirstGlyph;
    Size spacing{0, 0};
    // When set, every glyph takes this width and the sheet's pixels are not measured.
    std::optional<int> fixedGlyphWidth;
    bool isDefault = false;
    bool isWidgetDefault = false;
};

FontDescriptor readDescriptor(const QXMLNode& node)
{
    // Name, texture, glyph-size and height are read without a fallback, the rest with one. The
    // fallback of space-width is the cell width, so glyphSize has to be read before it.
    FontDescriptor d;
    d.name = node.at("name")->value<std::string>();
    d.texture = node.at("texture")->value<std::string>();
    d.glyphSize = node.at("glyph-size")->value<Size>();
    d.height = node.at("height")->value<int>();
    d.spaceWidth = node.valueAt<int>("space-width", d.glyphSize.width());
    d.yOffset = node.valueAt<int>("y-offset", 0);
    d.firstGlyph = node.valueAt<int>("first-glyph", kDefaultFirstGlyph);
    d.spacing = node.valueAt<Size>("spacing", Size(0, 0));
    if (const QXMLNodePtr fixed = node.get("fixed-glyph-width"))
        d.fixedGlyphWidth = fixed->value<int>();
    d.isDefault = node.valueAt<bool>("default", false);
    d.isWidgetDefault = node.valueAt<bool>("widget-default", false);
    return d;
}

// Where the glyph sheet's cells lie: cells of glyphSize, row by row, as many per row as fit whole.
class SheetGrid
{
public:
    SheetGrid(const Size& sheetSize, const Size& cell, int firstGlyph) : m_cell(cell), m_firstGlyph(firstGlyph)
    {
        // A zero width would be the divisor just below, and m_perRow, checked after it, is the
        // divisor in cellOrigin.
        if (cell.width() <= 0 || cell.height() <= 0)
            throw stdext::exception("glyph-size must be positive");
        m_perRow = sheetSize.width() / cell.width();
        if (m_perRow <= 0)
            throw stdext::exception("glyph-size is wider than the texture");
    }

    // With a sheet 256 wide, cells of 16 x 16 and a first glyph of 32, a row holds 16 cells; code
    // 65 is cell 33, so column 1 of row 2, at (16, 32). The code must not lie below the first
    // glyph, which cutGlyphs ensures.
    Point cellOrigin(int code) const
    {
        const int number = code - m_firstGlyph;
        return {m_cell.width() * (number % m_perRow), m_cell.height() * (number / m_perRow)};
    }
    const Size& cell() const { return m_cell; }

private:
    Size m_cell;
    int m_firstGlyph;
    int m_perRow = 0;
};

// The width of the glyph drawn in a cell: up to its rightmost column holding a pixel of non-zero alpha
// within the first `height` rows, the whole cell when it holds none. Pixels outside the sheet or the
// cell count as empty.
int measureGlyphWidth(const Image& sheet, const Point& origin, const Size& cell, int height)
{
    // Clamped to the sheet's edge, so no pixel outside the image is read. A cell wholly outside
    // gives a count of zero or less, the loops do not run and the full cell width is returned.
    const int rows = std::min({height, cell.height(), sheet.getHeight() - origin.y});
    const int columns = std::min(cell.width(), sheet.getWidth() - origin.x);
    // Scanning from the right makes the first hit the answer: a glyph whose last visible column is
    // 8 is 9 wide.
    for (int col = columns - 1; col >= 0; --col)
        for (int row = 0; row < rows; ++row)
            if (sheet.pixel(origin.x + col, origin.y + row)[3] != 0)
                return col + 1;
    return cell.width();
}

void cutGlyphs(BitmapFont& font, const FontDescriptor& d, const TexturePtr& texture, const std::string& texturePath)
{
    const SheetGrid grid(texture->getSize(), d.glyphSize, d.firstGlyph);
    // A negative first-glyph still counts in the grid's numbering, but the glyph tables are
    // indexed from zero.
    const int first = std::max(d.firstGlyph, 0);

    ImagePtr sheet;
    // Only measuring needs the sheet's pixels, so a fixed width spares loading the image. Four
    // bytes per pixel are required because the alpha is read from the fourth.
    if (!d.fixedGlyphWidth) {
        sheet = Image::load(texturePath);
        if (!sheet || sheet->getBpp() != 4)
            throw stdext::exception("unable to read the glyph sheet '{}'", texturePath);
    }
    auto& sizes = font.glyphsSize();
    for (int code = first; code <= kLastCode; ++code) {
        const int width =
            d.fixedGlyphWidth ? *d.fixedGlyphWidth : measureGlyphWidth(*sheet, grid.cellOrigin(code), grid.cell(), d.height);
        sizes[code] = Size(width, d.height);
    }

    // These follow the measuring loop, which gives an empty space cell the full cell width, and
    // precede the loop below, which copies the sizes into the glyphs and their advances.
    sizes[BitmapFont::kSpace].setWidth(d.spaceWidth);
    sizes[BitmapFont::kDelete].setWidth(1);
    sizes[BitmapFont::kLineBreak] = Size(1, d.height);

    for (int code = 0; code <= kLastCode; ++code) {
        const auto c = static_cast<uint8_t>(code);
        // Codes before the first glyph have no cell on the sheet, so they get no rectangle and a
        // zero advance.
        if (code < first) {
            font.glyphsOffset()[c] = Point();
            font.glyphsAdvance()[c] = 0;
            continue;
        }
        const Point origin = grid.cellOrigin(code);
        font.setGlyph(c, Rect(origin, sizes[c]), sizes[c], Point(), sizes[c].width());
    }
    font.applyFixedGlyphs();
}

// The GL upload belongs to the main thread: imports on the logic thread post it there.
void uploadOnGlThread(const TexturePtr& texture)
{
    // The task holds its own reference, so the texture lives until it runs, and create is skipped
    // if the texture is no longer empty by then.
    stdext::runOnGlThread([texture] {
        if (texture->isEmpty())
            texture->create();
    });
}

} // namespace

void FontManager::clearFonts()
{
    m_fonts.clear();
    m_defaultFont.reset();
    m_defaultWidgetFont.reset();
}

bool FontManager::importFontWithSize(const std::string& file, int fontSize)
{
    // A descriptor type anywhere in the name wins, so "x.ttf.qxfont" is read as a descriptor.
    const bool trueType = (file.find(".ttf") != std::string::npos || file.find(".otf") != std::string::npos) &&
                          file.find(".qxfont") == std::string::npos;
    if (trueType)
        return !loadTTFFont(file, fontSize, 0, Color::black).empty();
    return importDescriptor(file);
}

bool FontManager::importDescriptor(const std::string& file)
{
    try {
        const std::string path = ResourceManager::guessFilePath(file, kDescriptorType);
        const QXMLDocumentPtr doc = QXMLDocument::parse(path);
        const QXMLNodePtr node = doc->at("Font");
        const std::string name = node->at("name")->value<std::string>();
        // The old font leaves the list now, even if the new one then fails.
        removeFont(name);

        const FontDescriptor d = readDescriptor(*node);
        auto font = std::make_shared<BitmapFont>(d.name);
        font->setGlyphHeight(d.height);
        font->setYOffset(d.yOffset);
        font->setFirstGlyph(d.firstGlyph);
        font->setGlyphSpacing(d.spacing);

        const std::string texturePath = stdext::resolvePath(d.texture, node->source());
        if (TexturePtr texture = g_textures.getTexture(texturePath)) {
            cutGlyphs(*font, d, texture, texturePath);
            font->setTexture(texture);
            uploadOnGlThread(texture);
        }

        // Added after the parsing and cutting that can throw, so a failed import leaves no
        // half-built font in the list.
        m_fonts.push_back(font);
        // One import fills at most one role. With neither set, the first font becomes the default
        // even if marked widget-default, and the second becomes the widget default unless it is
        // marked default.
        if (!m_defaultFont || d.isDefault)
            m_defaultFont = font;
        else if (!m_defaultWidgetFont || d.isWidgetDefault)
            m_defaultWidgetFont = font;
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Unable to load font from file '{}': {}", file, e.what());
        return false;
    }
}

std::string FontManager::loadTTFFont(const std::string& file, int fontSize, int strokeWidth, const Color& strokeColor)
{
    try {
        const BitmapFontPtr font = TTFLoader::load(file, fontSize, strokeWidth, strokeColor);
        if (!font) {
            g_logger.error("Failed to load TTF font: {}", file);
            return {};
        }
        // Removing comes after a successful load, so a failed one keeps the font already listed
        // under that name, unlike in importDescriptor.
        removeFont(font->getName());
        m_fonts.push_back(font);
        if (!m_defaultFont)
            m_defaultFont = font;
        // The atlas texture is uploaded on its first draw, on the main thread.
        return font->getName();
    } catch (const std::exception& e) {
        g_logger.error("Unable to load TTF font from file '{}': {}", file, e.what());
        return {};
    }
}

bool FontManager::fontExists(std::string_view name) const
{
    return std::any_of(m_fonts.begin(), m_fonts.end(), [name](const BitmapFontPtr& f) { return f->getName() == name; });
}

BitmapFontPtr FontManager::getFont(std::string_view name) const
{
    for (const BitmapFontPtr& font : m_fonts)
        if (font->getName() == name)
            return font;
    g_logger.error("Font '{}' not found", name);
    return m_defaultFont;
}

void FontManager::removeFont(std::string_view name)
{
    // Only the list changes; the two defaults hold references of their own and stay as they are.
    std::erase_if(m_fonts, [name](const BitmapFontPtr& f) { return f->getName() == name; });
}
