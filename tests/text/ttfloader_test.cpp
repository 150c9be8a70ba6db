// The TrueType loader on DejaVu Sans: lookup, failures, names, metrics and the atlas layout. The
// pixels themselves are checked on screen by the drawing tests.
#include <memory>

#include "fontfiles.h"
#include "textfixture.h"

using namespace texttest;

namespace {

// Gives each test its own mounted set of font files. Files written by a test go through `files`
// and are found under the rooted paths used for loading.
class TTFLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        files = std::make_unique<FontFiles>();
        ASSERT_TRUE(files->mounted());
    }
    void TearDown() override { files.reset(); }

    std::unique_ptr<FontFiles> files;
};

// The stroke colour matters only together with a stroke width above zero; the cases with width 0
// pass different colours and expect no trace of them.
struct NameCase
{
    std::string file;
    int size;
    int strokeWidth;
    Color strokeColor;
    std::string expected;
};

class TTFFontName : public ::testing::TestWithParam<NameCase>
{};

TEST_P(TTFFontName, FollowsBaseNameSizeAndBorder)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(TTFLoader::fontName(c.file, c.size, c.strokeWidth, c.strokeColor), c.expected);
}

// The directory is dropped first, with either kind of slash, and the rest is cut at its first dot,
// so "../fonts/x.y.ttf" becomes "x". The border adds its width and the colour as two hex digits
// each for red, green, blue and alpha: (1, 2, 3, 128) gives 01020380.
INSTANTIATE_TEST_SUITE_P(
    TTF, TTFFontName,
    ::testing::Values(NameCase{"DejaVuSans.ttf", 12, 0, Color::black, "DejaVuSans_12"},
                      NameCase{"/data/fonts/ttf/verdana.ttf", 14, 0, Color::red, "verdana_14"},
                      NameCase{"fonts\\win\\arial.otf", 9, 0, Color::black, "arial_9"},
                      NameCase{"../fonts/x.y.ttf", 10, 0, Color::black, "x_10"},
                      NameCase{"sans", 11, 2, Color(255, 0, 0, 255), "sans_11_s2_ff0000ff"},
                      NameCase{"sans", 11, 1, Color(1, 2, 3, 128), "sans_11_s1_01020380"}));

struct CandidateCase
{
    std::string file;
    std::vector<std::string> expected;
};

class TTFCandidates : public ::testing::TestWithParam<CandidateCase>
{};

TEST_P(TTFCandidates, AreSearchedInOrder)
{
    // Comparing whole vectors checks the order and that no further path is tried.
    EXPECT_EQ(TTFLoader::candidatePaths(GetParam().file), GetParam().expected);
}

// ".ttf" is added unless the name already ends in .ttf or .otf in upper or lower case; "sans.otfx"
// does not, so it becomes "sans.otfx.ttf". A rooted name gives a single candidate and is not
// looked for in the font directories.
INSTANTIATE_TEST_SUITE_P(
    TTF, TTFCandidates,
    ::testing::Values(
        CandidateCase{"sans", {"sans.ttf", "/data/fonts/ttf/sans.ttf", "data/fonts/ttf/sans.ttf"}},
        CandidateCase{"Sans.TTF", {"Sans.TTF", "/data/fonts/ttf/Sans.TTF", "data/fonts/ttf/Sans.TTF"}},
        CandidateCase{"sans.OTF", {"sans.OTF", "/data/fonts/ttf/sans.OTF", "data/fonts/ttf/sans.OTF"}},
        CandidateCase{"sans.otfx", {"sans.otfx.ttf", "/data/fonts/ttf/sans.otfx.ttf", "data/fonts/ttf/sans.otfx.ttf"}},
        CandidateCase{"/fonts/sans", {"/fonts/sans.ttf"}}));

} // namespace

TEST_F(TTFLoaderTest, LoadsOnlyWhileTheLibraryIsUp)
{
    TTFLoader::terminate();
    EXPECT_FALSE(TTFLoader::isInitialized());
    EXPECT_EQ(TTFLoader::load("DejaVuSans", 12), nullptr);
    EXPECT_TRUE(logged(Fw::LogError, "FreeType library not initialized. Call TTFLoader::init() first"));
    // The library state is shared by all users of the loader, so it must be brought up again here,
    // both for the next line and for whatever runs after this test.
    TTFLoader::init();
    EXPECT_NE(TTFLoader::load("DejaVuSans", 12), nullptr) << "found under /data/fonts/ttf/ with .ttf appended";
}

TEST_F(TTFLoaderTest, FailuresAreLoggedWithTheCallersName)
{
    EXPECT_EQ(TTFLoader::load("/DejaVuSans", 12), nullptr) << "a rooted name is looked up only where it says";
    EXPECT_TRUE(logged(Fw::LogError,
                       "TTF font file not found: /DejaVuSans (searched in /data/fonts/ and other locations)"));

    // An empty file and one with unusable content fail at different steps, reading and parsing,
    // and each step logs its own message. The messages carry the path exactly as the caller passed
    // it.
    files->write("fonts/Empty.ttf", "");
    EXPECT_EQ(TTFLoader::load("/fonts/Empty.ttf", 12), nullptr);
    EXPECT_TRUE(logged(Fw::LogError, "Failed to read TTF file: /fonts/Empty.ttf"));

    files->write("fonts/Garbage.ttf", "this is not a font file at all");
    EXPECT_EQ(TTFLoader::load("/fonts/Garbage.ttf", 12), nullptr);
    EXPECT_TRUE(logged(Fw::LogError, "Failed to load TTF font: /fonts/Garbage.ttf"));

    // Covers both ends of the allowed range: zero, a negative size, the first size above the
    // maximum and one far beyond it.
    for (const int size : {0, -3, TTFLoader::kMaxFontSize + 1, 100000}) {
        EXPECT_EQ(TTFLoader::load("DejaVuSans", size), nullptr) << size << " is refused, not rasterised";
        EXPECT_TRUE(logged(Fw::LogError, "Failed to set font size: DejaVuSans"));
    }
}

// At 14 pixels a DejaVu glyph reaches one pixel above the ascender; at 16 none does.
TEST_F(TTFLoaderTest, GlyphsSitInTheirCellsAndInsideTheLine)
{
    for (const int fontSize : {14, 16}) {
        SCOPED_TRACE(fontSize);
        const BitmapFontPtr font = TTFLoader::load("DejaVuSans", fontSize);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getName(), "DejaVuSans_" + std::to_string(fontSize));
        EXPECT_EQ(font->getFirstGlyph(), 32);
        EXPECT_EQ(font->getGlyphSpacing(), Size(0, 0));
        EXPECT_EQ(font->getYOffset(), fontSize == 14 ? 1 : 0) << "the overshoot above the ascender";
        ASSERT_NE(font->getTexture(), nullptr);
        EXPECT_TRUE(font->getTexture()->isSmooth());
        EXPECT_TRUE(font->getTexture()->isEmpty()) << "no GL work during a load";

        // The size is known although the texture is still empty, so the atlas layout can be
        // checked without a GL context.
        const Size atlas = font->getTexture()->getSize();
        // The atlas is a square grid of kAtlasCells by kAtlasCells. These are fatal checks because
        // the cell size computed next is only right if the division has no remainder.
        ASSERT_EQ(atlas.width() % TTFLoader::kAtlasCells, 0);
        ASSERT_EQ(atlas.height() % TTFLoader::kAtlasCells, 0);
        const Size cell(atlas.width() / TTFLoader::kAtlasCells, atlas.height() / TTFLoader::kAtlasCells);

        int widest = 0;
        // Starts far above any real offset, so the first drawn glyph replaces it.
        int minTop = 1 << 20;
        for (int c = 33; c < 256; ++c) {
            const Size size = font->getGlyphsSize()[c];
            if (c == BitmapFont::kDelete || size.width() <= 0 || size.height() <= 0)
                continue; // 127 is the fixed one-pixel slot
            widest = std::max(widest, size.width());
            const Rect rect = font->getGlyphsTextureCoords()[c];
            // Each glyph sits at the top-left corner of its cell and the rectangle covers just the
            // glyph, not the cell. Code 65 lies in column 1, row 4.
            EXPECT_EQ(rect, Rect(Point((c % 16) * cell.width(), (c / 16) * cell.height()), size)) << "code " << c;
            const Point offset = font->getGlyphsOffset()[c];
            EXPECT_GE(offset.y, 0) << "code " << c << " reaches above the line";
            EXPECT_LE(offset.y + size.height(), font->getGlyphHeight()) << "code " << c << " reaches below the line";
            minTop = std::min(minTop, offset.y);
            EXPECT_GT(font->getGlyphsAdvance()[c], 0) << "code " << c;
        }
        // The widest glyph decides the width of all cells, and the padding keeps neighbours apart
        // when the smooth texture is sampled.
        EXPECT_EQ(cell.width(), widest + TTFLoader::kCellPadding);
        // Holds only where the offset was needed. Without an overshoot the highest glyph may well
        // stay below the top of the line.
        if (font->getYOffset() > 0) {
            EXPECT_EQ(minTop, 0) << "the y offset lifts the highest glyph exactly to the top";
        }

        EXPECT_GT(font->getGlyphsAdvance()[' '], 0);
        // A space moves the pen but has nothing to draw, which is why the loop above starts at 33.
        EXPECT_EQ(font->getGlyphsSize()[' '], Size(0, 0));
        EXPECT_EQ(font->getGlyphsAdvance()[127], 1);
        EXPECT_EQ(font->getGlyphsSize()[127].width(), 1);
        EXPECT_EQ(font->getGlyphsSize()['\n'], Size(1, font->getGlyphHeight()));
        EXPECT_EQ(font->getGlyphsAdvance()['\n'], 0);
        EXPECT_EQ(font->getGlyphsSize()[5], Size(-1, -1)) << "codes below 32 keep their constructed values";
    }
}

// Compares the same font at the same size with and without a border of 2, code by code. Codes
// without a drawn glyph are left out, since there is nothing to put a border around.
TEST_F(TTFLoaderTest, BorderWidensEveryAdvanceAndEveryGlyph)
{
    const BitmapFontPtr plain = TTFLoader::load("DejaVuSans", 14);
    const BitmapFontPtr bordered = TTFLoader::load("DejaVuSans", 14, 2, Color(255, 0, 0, 255));
    ASSERT_TRUE(plain && bordered);
    EXPECT_EQ(bordered->getName(), "DejaVuSans_14_s2_ff0000ff");
    for (int c = 33; c < 256; ++c) {
        if (c == BitmapFont::kDelete || plain->getGlyphsSize()[c].width() <= 0)
            continue;
        // The advance grows by exactly the stroke width, 2. The glyph itself grows on both sides,
        // and its width is only checked to gain at least 3, because outlines are rounded to whole
        // pixels.
        EXPECT_EQ(bordered->getGlyphsAdvance()[c], plain->getGlyphsAdvance()[c] + 2) << "code " << c;
        EXPECT_GE(bordered->getGlyphsSize()[c].width(), plain->getGlyphsSize()[c].width() + 3) << "code " << c;
    }
    // Follows from the wider glyphs: the widest one sets the cell width, and the atlas is a fixed
    // number of cells across.
    EXPECT_GT(bordered->getTexture()->getWidth(), plain->getTexture()->getWidth());
}
