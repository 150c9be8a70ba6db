// TrueType and OpenType fonts rasterised with FreeType from memory into one glyph atlas per size,
// with an optional stroked border blended under the white glyphs.
#include "text/ttfloader.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/stringutils.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "resources/resourcemanager.h"

namespace {

// Turns the bytes of a font file into a BitmapFont. load finds the file through candidatePaths and
// passes its contents to rasterize, which goes over the codes twice with a Rasterizer: measure
// yields the sizes that fix the atlas grid, then paint draws each glyph into its cell. fillFont
// converts the measured bearings into offsets, advances and a line height. All of it needs the
// library that init creates and terminate releases. Failures of file, face, size or atlas are
// logged and give a null font; a missing stroker only drops the border.
constexpr int kCodeCount = TTFLoader::kLastCode - TTFLoader::kFirstCode + 1;
constexpr int kBytesPerPixel = 4;
// FreeType's 26.6 fixed point.
constexpr int kFixedShift = 6;
// One pixel is 64 units, so adding 32 before shifting right by 6 rounds to the nearest pixel: 544
// units, or 8.5 pixels, become 576 and then 9.
constexpr int kFixedOne = 1 << kFixedShift;
constexpr int kFixedHalf = kFixedOne / 2;
// An atlas side beyond this is refused before its pixels are allocated (a script can ask for any size).
constexpr int kMaxAtlasSide = 16384;
// Kept in lower case, because hasFontType lowers the name before comparing.
constexpr std::array<std::string_view, 2> kFontTypes{".ttf", ".otf"};
constexpr std::string_view kDefaultFontType = ".ttf";
constexpr std::array<std::string_view, 2> kSearchDirs{"/data/fonts/ttf/", "data/fonts/ttf/"};

// Set by init and cleared by terminate; rasterize creates its faces and strokers from it, so it
// may be used only while s_initialized is true.
FT_Library s_library = nullptr;
bool s_initialized = false;

// Releases the face on each way out of rasterize. FT_New_Memory_Face does not copy the file's
// bytes, so their buffer must outlive this holder.
struct FaceHolder
{
    FT_Face face = nullptr;
    ~FaceHolder()
    {
        if (face)
            FT_Done_Face(face);
    }
};

struct StrokerHolder
{
    FT_Stroker stroker = nullptr;
    ~StrokerHolder()
    {
        if (stroker)
            FT_Stroker_Done(stroker);
    }
};

// Whatever glyph the FreeType calls leave in the pointer (they may replace or clear it) is released.
struct GlyphHolder
{
    FT_Glyph glyph = nullptr;
    // FT_Done_Glyph accepts null, so a holder that was never filled needs no check.
    ~GlyphHolder() { FT_Done_Glyph(glyph); }
};

// Whole-pixel measures of one rendered glyph: left runs from the pen position to the first column,
// top from the baseline up to the first row. For a stroked glyph they describe the bitmap of the
// border.
struct GlyphMetrics
{
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int advance = 0;

    // A space has an advance but no area, so it gets no cell and is not painted.
    bool hasArea() const { return width > 0 && height > 0; }
};

// Read access to a FreeType bitmap with rows counted from the visual top, whatever its flow.
class BitmapView
{
public:
    explicit BitmapView(const FT_Bitmap& bitmap) : m_bitmap(bitmap) {}

    int rows() const { return static_cast<int>(m_bitmap.rows); }
    // Columns that hold coverage: the width, and for grey bitmaps no more than one pitch of bytes.
    int columns() const
    {
        const int width = static_cast<int>(m_bitmap.width);
        if (m_bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            return std::min(width, std::abs(m_bitmap.pitch));
        return width;
    }
    // Has to hold before coverage is called, which knows only these two pixel modes and checks
    // neither the buffer nor the range of x and y.
    bool readable() const
    {
        return m_bitmap.buffer && (m_bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || m_bitmap.pixel_mode == FT_PIXEL_MODE_MONO);
    }

    uint8_t coverage(int x, int y) const
    {
        const int pitch = std::abs(m_bitmap.pitch);
        // With a negative pitch the rows lie bottom first: in a bitmap of 10 rows, visual row 0 is
        // memory row 9.
        const int memoryRow = m_bitmap.pitch < 0 ? rows() - 1 - y : y;
        const uint8_t* row = m_bitmap.buffer + static_cast<std::ptrdiff_t>(memoryRow) * pitch;
        // Eight pixels share a byte, the leftmost in the highest bit: x = 10 reads bit 5 of byte
        // 1, widened to 0 or 255.
        if (m_bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
            return ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFF : 0;
        return row[x];
    }

private:
    const FT_Bitmap& m_bitmap;
};

// The RGBA glyph atlas under construction.
class Atlas
{
public:
    // Pixels start as transparent black, so whatever no glyph covers stays invisible.
    Atlas(int width, int height)
        : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height * kBytesPerPixel, 0)
    {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The atlas has no pixels left once the caller has moved from the result, so this comes after
    // the last paint.
    std::vector<uint8_t>&& takePixels() { return std::move(m_pixels); }

    // The cast precedes the multiplication so that the offset is computed in size_t. Nothing is
    // checked here; the drawing loops clamp to the atlas beforehand.
    uint8_t* pixel(int x, int y) { return m_pixels.data() + (static_cast<std::size_t>(y) * m_width + x) * kBytesPerPixel; }

    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        uint8_t* p = pixel(x, y);
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }

    // Source-over on unassociated colours.
    void blend(int x, int y, const std::array<uint8_t, 3>& colour, uint8_t alpha)
    {
        uint8_t* p = pixel(x, y);
        const float a = alpha / 255.0f;
        const float d = p[3] / 255.0f;
        // The opacity of the result, which also divides the colours below. White at alpha 128 over
        // opaque red gives 1, keeps red at 255 and lifts green and blue to about 128.
        const float r = d * (1.0f - a) + a;
        // Both the pixel and the added colour are fully transparent, and the division below would
        // be by zero.
        if (r <= 0.0f) {
            set(x, y, 0, 0, 0, 0);
            return;
        }
        for (int c = 0; c < 3; ++c)
            p[c] = toByte((p[c] * d * (1.0f - a) + colour[c] * a) / r);
        p[3] = toByte(r * 255.0f);
    }

private:
    static uint8_t toByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
};

constexpr std::array<uint8_t, 3> kWhite{0xFF, 0xFF, 0xFF};

bool hasFontType(const std::string& file)
{
    // Works on a lowered copy, so "X.TTF" counts as having a type and gets no second one appended.
    std::string lower = file;
    stdext::toLowerCase(lower);
    return std::any_of(kFontTypes.begin(), kFontTypes.end(), [&](std::string_view type) { return lower.ends_with(type); });
}

uint8_t componentByte(float component)
{
    // Truncates instead of rounding: 0.5 becomes 127, which appears as 7f in the font name.
    return static_cast<uint8_t>(static_cast<int>(component * 255.0f) & 0xFF);
}

// paint draws only on Done, while measure also tells the two failures apart to decide whether the
// advance is kept.
enum class StrokeResult
{
    Done,
    // The slot could not be copied: the glyph is empty but keeps its advance.
    CopyFailed,
    // Stroking or conversion failed, or no bitmap came out: the glyph is empty with no advance.
    Failed,
};

// Stroked outside, as a bitmap glyph in the holder (which releases whatever the calls leave in it).
StrokeResult strokeToBitmap(FT_GlyphSlot slot, FT_Stroker stroker, GlyphHolder& holder)
{
    // This copies the glyph and leaves the slot's outline unstroked, so paint can still render the
    // plain glyph from the slot.
    if (FT_Get_Glyph(slot, &holder.glyph) != 0)
        return StrokeResult::CopyFailed;
    // The false selects the outer border; the true destroys the former glyph as it is replaced, so
    // the holder is left with one glyph to release.
    if (FT_Glyph_StrokeBorder(&holder.glyph, stroker, false, true) != 0)
        return StrokeResult::Failed;
    if (holder.glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
        FT_Glyph_To_Bitmap(&holder.glyph, FT_RENDER_MODE_NORMAL, nullptr, true) != 0)
        return StrokeResult::Failed;
    return holder.glyph->format == FT_GLYPH_FORMAT_BITMAP ? StrokeResult::Done : StrokeResult::Failed;
}

// Both passes must load and stroke a glyph in the same way, or the measured size would not match
// the painted bitmap. The face and the stroker are borrowed and must outlive the object.
class Rasterizer
{
public:
    // Without a stroker the width counts as zero, so advances are not widened for a border that is
    // not drawn.
    Rasterizer(FT_Face face, FT_Stroker stroker, int strokeWidth, const Color& strokeColor)
        : m_face(face), m_stroker(stroker), m_strokeWidth(stroker ? strokeWidth : 0),
          m_strokeColor{strokeColor.r(), strokeColor.g(), strokeColor.b()}, m_strokeAlpha(strokeColor.a())
    {}

    GlyphMetrics measure(int code) const
    {
        GlyphMetrics m;
        // A code that cannot be loaded keeps all measures at zero, and so gets neither a cell nor
        // an advance.
        if (FT_Load_Char(m_face, static_cast<FT_ULong>(code), FT_LOAD_DEFAULT) != 0)
            return m;
        const FT_GlyphSlot slot = m_face->glyph;
        const int advance = static_cast<int>((slot->advance.x + kFixedHalf) >> kFixedShift) + m_strokeWidth;
        if (!m_stroker) {
            // Set before rendering, so a glyph that fails to render still takes up its place in
            // the line.
            m.advance = advance;
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
                return m;
            m.width = static_cast<int>(slot->bitmap.width);
            m.height = static_cast<int>(slot->bitmap.rows);
            m.left = slot->bitmap_left;
            m.top = slot->bitmap_top;
            return m;
        }
        GlyphHolder holder;
        const StrokeResult result = strokeToBitmap(slot, m_stroker, holder);
        if (result == StrokeResult::CopyFailed)
            m.advance = advance;
        if (result != StrokeResult::Done)
            return m;
        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(holder.glyph);
        m.advance = advance;
        m.width = static_cast<int>(bitmapGlyph->bitmap.width);
        m.height = static_cast<int>(bitmapGlyph->bitmap.rows);
        // Taken from the bordered bitmap, since that is the one whose corner is placed at the
        // cell's corner and later at the glyph's offset.
        m.left = bitmapGlyph->left;
        m.top = bitmapGlyph->top;
        return m;
    }

    // Draws the glyph of the code into its cell at (x, y), within size.
    void paint(int code, Atlas& atlas, int x, int y, const Size& size) const
    {
        if (FT_Load_Char(m_face, static_cast<FT_ULong>(code), FT_LOAD_DEFAULT) != 0)
            return;
        // A face has a single slot, refilled by each load, so the bitmap used here is valid only
        // until the next glyph.
        const FT_GlyphSlot slot = m_face->glyph;
        if (!m_stroker) {
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
                return;
            copyPlain(BitmapView(slot->bitmap), atlas, x, y, size);
            return;
        }
        GlyphHolder holder;
        if (strokeToBitmap(slot, m_stroker, holder) != StrokeResult::Done)
            return;
        const auto* bordered = reinterpret_cast<FT_BitmapGlyph>(holder.glyph);
        // The border goes down first and the white glyph over it. The slot is rendered only after
        // strokeToBitmap has copied it, because rendering turns its outline into a bitmap, which
        // cannot be stroked.
        blendBorder(BitmapView(bordered->bitmap), atlas, x, y, size);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return;
        // Where the plain bitmap's corner lies within the bordered one, with y growing downwards.
        // Plain left 1 and top 10 against bordered left -1 and top 12 give (2, 2).
        const Point shift(slot->bitmap_left - bordered->left, bordered->top - slot->bitmap_top);
        blendPlain(BitmapView(slot->bitmap), atlas, x, y, size, shift);
    }

private:
    static void copyPlain(const BitmapView& bitmap, Atlas& atlas, int x, int y, const Size& size)
    {
        if (!bitmap.readable())
            return;
        // The smallest of the cell, bitmap and atlas limits, so the loops neither read past the
        // bitmap nor write past the atlas.
        const int rows = std::min({size.height(), bitmap.rows(), atlas.height() - y});
        const int columns = std::min({size.width(), bitmap.columns(), atlas.width() - x});
        // Overwrites instead of blending, as nothing lies beneath a plain glyph; pixels without
        // coverage become transparent white.
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns; ++col)
                atlas.set(x + col, y + row, 0xFF, 0xFF, 0xFF, bitmap.coverage(col, row));
    }

    void blendBorder(const BitmapView& bitmap, Atlas& atlas, int x, int y, const Size& size) const
    {
        if (!bitmap.readable())
            return;
        const int rows = std::min({size.height(), bitmap.rows(), atlas.height() - y});
        const int columns = std::min({size.width(), bitmap.columns(), atlas.width() - x});
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < columns; ++col) {
                // Scales the coverage by the stroke's opacity and rounds: coverage 200 at alpha
                // 200 gives (40000 + 127) / 255 = 157.
                const int alpha = (bitmap.coverage(col, row) * m_strokeAlpha + 127) / 255;
                if (alpha != 0)
                    atlas.blend(x + col, y + row, m_strokeColor, static_cast<uint8_t>(alpha));
            }
        }
    }

    static void blendPlain(const BitmapView& bitmap, Atlas& atlas, int x, int y, const Size& size, const Point& shift)
    {
        if (!bitmap.readable())
            return;
        // A negative shift cuts the plain bitmap instead of moving it out of the cell.
        const int fromX = std::max(0, -shift.x);
        const int fromY = std::max(0, -shift.y);
        // The from values say where reading starts and the to values where writing starts; on each
        // axis at most one of the two is above zero.
        const int toX = std::max(0, shift.x);
        const int toY = std::max(0, shift.y);
        // Each limit shrinks by the offset on its own side: cell and atlas by where writing
        // starts, the bitmap by where reading starts. A shift beyond the cell leaves zero or less,
        // and nothing is drawn.
        const int rows = std::min({size.height() - toY, bitmap.rows() - fromY, atlas.height() - y - toY});
        const int columns = std::min({size.width() - toX, bitmap.columns() - fromX, atlas.width() - x - toX});
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < columns; ++col) {
                const uint8_t coverage = bitmap.coverage(fromX + col, fromY + row);
                if (coverage != 0)
                    atlas.blend(x + toX + col, y + toY + row, kWhite, coverage);
            }
        }
    }

    FT_Face m_face;
    FT_Stroker m_stroker;
    int m_strokeWidth;
    std::array<uint8_t, 3> m_strokeColor;
    int m_strokeAlpha;
};

// Fills the font's tables and metrics from the measured glyphs and their cells.
void fillFont(BitmapFont& font, FT_Face face, int fontSize, const std::array<GlyphMetrics, kCodeCount>& glyphs,
              const std::array<Rect, kCodeCount>& cells)
{
    // These metrics belong to the size chosen with FT_Set_Pixel_Sizes, so that call has to come
    // first.
    const int ascender = static_cast<int>(face->size->metrics.ascender >> kFixedShift);
    const int lineHeight = static_cast<int>(face->size->metrics.height >> kFixedShift);
    int topReach = 0;
    int bottomReach = 0;
    for (const GlyphMetrics& g : glyphs) {
        if (g.height <= 0)
            continue;
        // The row of the glyph's top edge, counted down from the ascender; it is negative for a
        // glyph that rises above the ascender.
        const int t = ascender - g.top;
        topReach = std::min(topReach, t);
        bottomReach = std::max(bottomReach, t + g.height);
    }
    // Moves all glyphs down until the highest starts at row 0. With an ascender of 12 and a top of
    // 14, topReach is -2, the shift 2 and that glyph's offset 2 + 12 - 14 = 0; a bottomReach of 15
    // then makes the height at least 17.
    const int shift = topReach < 0 ? -topReach : 0;
    font.setGlyphHeight(std::max(lineHeight, bottomReach - topReach));
    font.setFirstGlyph(TTFLoader::kFirstCode);
    font.setYOffset(shift);
    font.setGlyphSpacing(Size(0, 0));

    for (int i = 0; i < kCodeCount; ++i) {
        const GlyphMetrics& g = glyphs[i];
        const Point offset = g.height > 0 ? Point(g.left, shift + ascender - g.top) : Point();
        int advance = g.advance;
        // A glyph with pixels but no advance would be overprinted by the next one, so it moves on
        // by its own extent: width 7 and left 1 give 8.
        if (advance <= 0)
            advance = g.width > 0 ? g.width + std::max(0, g.left) : 0;
        font.setGlyph(static_cast<uint8_t>(TTFLoader::kFirstCode + i), cells[i], Size(g.width, g.height), offset,
                      advance);
    }
    auto& advances = font.glyphsAdvance();
    // A space without an advance gets a third of the font size, 4 at size 12. Its drawn size is
    // cleared below, so the advance alone gives it width.
    if (advances[BitmapFont::kSpace] <= 0)
        advances[BitmapFont::kSpace] = fontSize / 3;
    font.glyphsSize()[BitmapFont::kSpace] = Size(0, 0);
    font.glyphsOffset()[BitmapFont::kSpace] = Point();
    font.applyFixedGlyphs();
}

BitmapFontPtr rasterize(const std::string& file, const std::string& contents, int fontSize, int strokeWidth,
                        const Color& strokeColor)
{
    FaceHolder face;
    if (FT_New_Memory_Face(s_library, reinterpret_cast<const FT_Byte*>(contents.data()),
                           static_cast<FT_Long>(contents.size()), 0, &face.face) != 0) {
        g_logger.error("Failed to load TTF font: " + file);
        return nullptr;
    }
    // The range is tested before the cast to unsigned, which would turn a negative size into a
    // huge one.
    if (fontSize <= 0 || fontSize > TTFLoader::kMaxFontSize ||
        FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(fontSize)) != 0) {
        g_logger.error("Failed to set font size: " + file);
        return nullptr;
    }

    StrokerHolder stroker;
    if (strokeWidth > 0) {
        if (FT_Stroker_New(s_library, &stroker.stroker) != 0) {
            g_logger.error("Failed to create FreeType stroker");
            // Null makes Rasterizer draw plain glyphs, so the font is still built, without its
            // border.
            stroker.stroker = nullptr;
        } else {
            // The radius is expected in 26.6 units, hence the factor of 64; the width is cast
            // first so that the product is computed in the wider type.
            FT_Stroker_Set(stroker.stroker, static_cast<FT_Fixed>(strokeWidth) * kFixedOne, FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        }
    }

    const Rasterizer rasterizer(face.face, stroker.stroker, strokeWidth, strokeColor);
    std::array<GlyphMetrics, kCodeCount> glyphs;
    int widest = 0;
    int tallest = 0;
    for (int i = 0; i < kCodeCount; ++i) {
        glyphs[i] = rasterizer.measure(TTFLoader::kFirstCode + i);
        widest = std::max(widest, glyphs[i].width);
        tallest = std::max(tallest, glyphs[i].height);
    }

    // All cells share the size of the widest and the tallest glyph plus padding, so a cell's place
    // follows from the code alone.
    const Size cell(widest + TTFLoader::kCellPadding, tallest + TTFLoader::kCellPadding);
    const Size atlasSize(cell.width() * TTFLoader::kAtlasCells, cell.height() * TTFLoader::kAtlasCells);
    if (atlasSize.width() > kMaxAtlasSide || atlasSize.height() > kMaxAtlasSide) {
        g_logger.error("TTF font atlas too large ({}x{}): {}", atlasSize.width(), atlasSize.height(), file);
        return nullptr;
    }

    Atlas atlas(atlasSize.width(), atlasSize.height());
    std::array<Rect, kCodeCount> cells;
    for (int i = 0; i < kCodeCount; ++i) {
        const GlyphMetrics& g = glyphs[i];
        // The cell's Rect stays at its default for such a glyph, and fillFont still passes on its
        // advance.
        if (!g.hasArea())
            continue;
        // The grid is indexed by the code itself and not by i, so cells of codes below kFirstCode
        // stay empty.
        const int code = TTFLoader::kFirstCode + i;
        const int x = (code % TTFLoader::kAtlasCells) * cell.width();
        const int y = (code / TTFLoader::kAtlasCells) * cell.height();
        const Size size(g.width, g.height);
        cells[i] = Rect(Point(x, y), size);
        rasterizer.paint(code, atlas, x, y, size);
    }

    // The name comes from the file as it was requested, not from the path where it was found.
    auto font = std::make_shared<BitmapFont>(TTFLoader::fontName(file, fontSize, strokeWidth, strokeColor));
    auto image = std::make_shared<Image>(atlasSize, kBytesPerPixel, atlas.takePixels());
    auto texture = std::make_shared<Texture>(image);
    texture->setSmooth(true);
    font->setTexture(std::move(texture));
    fillFont(*font, face.face, fontSize, glyphs, cells);
    return font;
}

} // namespace

void TTFLoader::init()
{
    // A repeated call does nothing. After a failed one the flag is still false, so a later call
    // tries again.
    if (s_initialized)
        return;
    if (FT_Init_FreeType(&s_library) != 0) {
        s_library = nullptr;
        g_logger.error("Failed to initialize FreeType library");
        return;
    }
    s_initialized = true;
}

void TTFLoader::terminate()
{
    // Fonts already built are unaffected, since they were given pixels and metrics and no FreeType
    // object; load refuses new ones until init runs again.
    if (!s_initialized)
        return;
    FT_Done_FreeType(s_library);
    s_library = nullptr;
    s_initialized = false;
}

bool TTFLoader::isInitialized()
{
    return s_initialized;
}

std::string TTFLoader::fontName(const std::string& file, int fontSize, int strokeWidth, const Color& strokeColor)
{
    // The base name first, so that dots in directory names ("../fonts/x.ttf") do not cut it away.
    std::string_view name = file;
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // Cuts at the first dot, so "fonts/x.bold.ttf" at size 12 gives "x_12"; a border of 2 in
    // opaque black adds "_s2_000000ff".
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    std::string result = fmt::format("{}_{}", name, fontSize);
    // Size and stroke in the name let variants of one file stand side by side in the font manager,
    // which replaces fonts of equal name.
    if (strokeWidth > 0)
        result += fmt::format("_s{}_{:02x}{:02x}{:02x}{:02x}", strokeWidth, componentByte(strokeColor.rF()),
                              componentByte(strokeColor.gF()), componentByte(strokeColor.bF()),
                              componentByte(strokeColor.aF()));
    return result;
}

std::vector<std::string> TTFLoader::candidatePaths(const std::string& file)
{
    std::string name = file;
    if (!hasFontType(name))
        name += kDefaultFontType;
    // A leading slash makes the name its own only candidate. Otherwise "x" yields "x.ttf",
    // "/data/fonts/ttf/x.ttf" and "data/fonts/ttf/x.ttf", in that order.
    if (name.starts_with('/'))
        return {name};
    std::vector<std::string> candidates{name};
    for (const std::string_view dir : kSearchDirs)
        candidates.push_back(std::string(dir) + name);
    return candidates;
}

BitmapFontPtr TTFLoader::load(const std::string& file, int fontSize, int strokeWidth, const Color& strokeColor)
{
    if (!s_initialized) {
        g_logger.error("FreeType library not initialized. Call TTFLoader::init() first");
        return nullptr;
    }
    try {
        std::string path;
        // The first candidate that exists wins, so a file at the given path hides one of the same
        // name in the font directories.
        for (const std::string& candidate : candidatePaths(file)) {
            if (g_resources.fileExists(candidate)) {
                path = candidate;
                break;
            }
        }
        if (path.empty()) {
            g_logger.error("TTF font file not found: {} (searched in /data/fonts/ and other locations)", file);
            return nullptr;
        }
        const std::string contents = g_resources.readFileContents(path);
        // An empty file is treated like a failed read and does not reach FreeType.
        if (contents.empty()) {
            g_logger.error("Failed to read TTF file: " + file);
            return nullptr;
        }
        return rasterize(file, contents, fontSize, strokeWidth, strokeColor);
    } catch (const std::exception& e) {
        g_logger.error("Exception loading TTF font " + file + ": " + e.what());
        return nullptr;
    }
}
