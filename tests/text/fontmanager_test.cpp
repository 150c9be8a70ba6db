// The font manager over a real file system: descriptor fonts cut from a built glyph sheet, TrueType
// imports, replacement by name, and the defaults.
#include <memory>

#include "fontfiles.h"
#include "textfixture.h"

using namespace texttest;

namespace {

// Writes small font descriptors and a built glyph sheet into a temporary work directory, imports
// them through the process-wide font manager and checks the resulting fonts. The expectations
// cover glyph measuring, the order of the font list, the two defaults, and what a refused import
// logs and leaves behind. The file system, texture cache and font list are global, so each test
// gets a new set of files and clears that state when it ends.
std::string descriptor(const std::string& name, const std::string& extra = "")
{
    // The extra keys go after the fixed ones, so they must bring their own two-space indent and
    // closing newline. The texture is the sheet.png that SetUp writes beside the descriptor.
    return "Font\n  name: " + name + "\n  texture: sheet\n  height: 7\n  glyph-size: 8 8\n  spacing: 1 1\n" + extra;
}

class FontManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        files = std::make_unique<FontFiles>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
        // unmounted work directory.
        ASSERT_TRUE(files->mounted());
        files->writeSheet("fonts/sheet.png", testfont::buildSheet(8, 8));
    }
    // Destroying the files here clears fonts and textures first, then shuts down the TrueType
    // library and the resources, which leaves the next test an empty manager.
    void TearDown() override { files.reset(); }

    std::vector<std::string> names() const
    {
        // Keeps the manager's own order, since the reimport tests depend on a replaced font moving
        // to the end.
        std::vector<std::string> result;
        for (const BitmapFontPtr& font : g_fonts.getFonts())
            result.push_back(font->getName());
        return result;
    }

    std::unique_ptr<FontFiles> files;
};

// Where the builder put a code's cell: 16 cells of 8 x 8 per row from code 32.
Point cellOf(int code)
{
    // 'A' is 65, so 65 - 32 = 33: column 33 % 16 = 1 and row 33 / 16 = 2 give (8, 16). Codes below
    // 32 have no cell.
    return {((code - 32) % 16) * 8, ((code - 32) / 16) * 8};
}

} // namespace

TEST_F(FontManagerTest, DescriptorFontMeasuresEachGlyphInItsCell)
{
    files->write("fonts/pattern.qxfont", descriptor("pattern"));
    ASSERT_TRUE(g_fonts.importFont("/fonts/pattern"));
    const BitmapFontPtr font = g_fonts.getFont("pattern");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->getTexture(), nullptr);
    EXPECT_EQ(font->getGlyphHeight(), 7);
    EXPECT_EQ(font->getFirstGlyph(), 32);
    EXPECT_EQ(font->getGlyphSpacing(), Size(1, 1));

    for (const char c : std::string("AIW1!.:")) {
        const auto code = static_cast<uint8_t>(c);
        const int width = testfont::patternWidth(code);
        // The width is measured from the glyph's pixels, but the height is the descriptor's 7, not
        // the cell's 8. The advance checked next is the bare width, without the horizontal spacing
        // of 1.
        EXPECT_EQ(font->getGlyphsSize()[code], Size(width, 7)) << c;
        EXPECT_EQ(font->getGlyphsAdvance()[code], width) << c;
        EXPECT_EQ(font->getGlyphsTextureCoords()[code], Rect(cellOf(code), Size(width, 7))) << c;
    }
    EXPECT_EQ(font->getGlyphsSize()['a'], Size(8, 7)) << "an empty cell gives the full cell width";
    EXPECT_EQ(font->getGlyphsSize()[' '].width(), 8) << "space width defaults to the cell width";
    EXPECT_EQ(font->getGlyphsSize()[127].width(), 1);
    EXPECT_EQ(font->getGlyphsSize()['\n'], Size(1, 7));
    EXPECT_EQ(font->getGlyphsAdvance()[31], 0);
}

TEST_F(FontManagerTest, DescriptorKeysOverrideTheDefaults)
{
    files->write("fonts/fixed.qxfont",
                 descriptor("fixed", "  fixed-glyph-width: 6\n  space-width: 4\n  y-offset: 2\n  first-glyph: 32\n"));
    ASSERT_TRUE(g_fonts.importFont("/fonts/fixed.qxfont"));
    const BitmapFontPtr font = g_fonts.getFont("fixed");
    EXPECT_EQ(font->getYOffset(), 2);
    // A fixed width replaces measuring, so the drawn 'A' and the empty 'a' both come out 6 wide.
    // The space still takes its own key, 4.
    EXPECT_EQ(font->getGlyphsSize()['A'], Size(6, 7));
    EXPECT_EQ(font->getGlyphsSize()['a'], Size(6, 7));
    EXPECT_EQ(font->getGlyphsSize()[' '], Size(4, 7));
    EXPECT_EQ(font->getGlyphsAdvance()[' '], 4);
}

TEST_F(FontManagerTest, SheetStartsAtTheFirstGlyph)
{
    files->writeSheet("fonts/digits.png", testfont::buildSheet(8, 8, 48, 16));
    files->write("fonts/digits.qxfont",
                 "Font\n  name: digits\n  texture: digits.png\n  height: 7\n  glyph-size: 8 8\n  first-glyph: 48\n");
    ASSERT_TRUE(g_fonts.importFont("/fonts/digits"));
    const BitmapFontPtr font = g_fonts.getFont("digits");
    EXPECT_EQ(font->getFirstGlyph(), 48);
    EXPECT_EQ(font->getGlyphsTextureCoords()['0'], Rect(0, 0, 5, 7));
    EXPECT_EQ(font->getGlyphsTextureCoords()['1'], Rect(8, 0, 4, 7));
    EXPECT_EQ(font->getGlyphsTextureCoords()['A'], Rect(8, 8, 5, 7)) << "cell 17: second row, second column";
    EXPECT_EQ(font->getGlyphsAdvance()['!'], 0) << "codes below the first glyph do not advance";
    EXPECT_EQ(font->getGlyphsAdvance()['0'], 5);
}

TEST_F(FontManagerTest, FirstFontIsTheDefaultAndTheSecondTheWidgetDefault)
{
    for (const char* name : {"one", "two", "three"})
        files->write(std::string("fonts/") + name + ".qxfont", descriptor(name));
    files->write("fonts/four.qxfont", descriptor("four", "  default: true\n"));
    files->write("fonts/five.qxfont", descriptor("five", "  widget-default: true\n"));

    // The import order decides the defaults: "one" becomes the default, "two" the widget default,
    // and "three" changes neither. Later, "four" and "five" each take over only the default that
    // their descriptor claims.
    for (const char* name : {"one", "two", "three"})
        ASSERT_TRUE(g_fonts.importFont(std::string("/fonts/") + name));
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "one");
    EXPECT_EQ(g_fonts.getDefaultWidgetFont()->getName(), "two");

    ASSERT_TRUE(g_fonts.importFont("/fonts/four"));
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "four");
    EXPECT_EQ(g_fonts.getDefaultWidgetFont()->getName(), "two");
    ASSERT_TRUE(g_fonts.importFont("/fonts/five"));
    EXPECT_EQ(g_fonts.getDefaultWidgetFont()->getName(), "five");
}

TEST_F(FontManagerTest, ReimportMovesTheFontAndAFailedOneStillDropsTheOld)
{
    files->write("fonts/a.qxfont", descriptor("a"));
    files->write("fonts/b.qxfont", descriptor("b"));
    ASSERT_TRUE(g_fonts.importFont("/fonts/a"));
    ASSERT_TRUE(g_fonts.importFont("/fonts/b"));
    // Holding the old font keeps its address in use, so the pointer comparison below cannot be
    // fooled by a new font allocated in the same place.
    const BitmapFontPtr oldA = g_fonts.getFont("a");
    ASSERT_TRUE(g_fonts.importFont("/fonts/a"));
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "a"}));
    EXPECT_NE(g_fonts.getFont("a"), oldA) << "a new font object replaces the listed one";
    EXPECT_EQ(oldA->getName(), "a") << "holders keep the old font alive";

    // This descriptor has no texture key, which makes the import fail. The listed "a" is gone all
    // the same, so a caller cannot count on the earlier font after a failed reimport.
    files->write("fonts/a.qxfont", "Font\n  name: a\n  height: 7\n  glyph-size: 8 8\n");
    EXPECT_FALSE(g_fonts.importFont("/fonts/a"));
    EXPECT_EQ(names(), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(logged(Fw::LogError, "Unable to load font from file '/fonts/a': "));
}

TEST_F(FontManagerTest, BadDescriptorsAreLoggedAndRefused)
{
    files->write("fonts/cast.qxfont", descriptor("cast", "  y-offset: lots\n"));
    EXPECT_FALSE(g_fonts.importFont("/fonts/cast"));
    EXPECT_TRUE(logged(Fw::LogError, "Unable to load font from file '/fonts/cast': "));

    // The sheet has 16 cells of 8 pixels per row, 128 in all, so not even one cell of 500 fits.
    files->write("fonts/wide.qxfont",
                 "Font\n  name: wide\n  texture: sheet\n  height: 7\n  glyph-size: 500 8\n");
    EXPECT_FALSE(g_fonts.importFont("/fonts/wide")) << "cells wider than the sheet";
    files->write("fonts/zero.qxfont", "Font\n  name: zero\n  texture: sheet\n  height: 7\n  glyph-size: 0 8\n");
    EXPECT_FALSE(g_fonts.importFont("/fonts/zero"));

    EXPECT_FALSE(g_fonts.importFont("/fonts/missing"));
    EXPECT_TRUE(logged(Fw::LogError, "Unable to load font from file '/fonts/missing': "));
    EXPECT_TRUE(g_fonts.getFonts().empty());
}

TEST_F(FontManagerTest, DescriptorWithoutItsTextureStillAddsAFontThatDrawsNothing)
{
    // Here the texture key is present but names no file. Unlike a descriptor without the key, this
    // one imports, and its glyph sizes stay at the unset (-1, -1).
    files->write("fonts/blind.qxfont",
                 "Font\n  name: blind\n  texture: nothing-here\n  height: 7\n  glyph-size: 8 8\n");
    EXPECT_TRUE(g_fonts.importFont("/fonts/blind"));
    const BitmapFontPtr font = g_fonts.getFont("blind");
    EXPECT_EQ(font->getTexture(), nullptr);
    EXPECT_EQ(font->getGlyphsSize()['A'], Size(-1, -1));
}

TEST_F(FontManagerTest, UnknownNamesFallBackToTheDefault)
{
    EXPECT_EQ(g_fonts.getFont("nope"), nullptr) << "no fonts, no default";
    EXPECT_TRUE(logged(Fw::LogError, "Font 'nope' not found"));
    files->write("fonts/one.qxfont", descriptor("one"));
    ASSERT_TRUE(g_fonts.importFont("/fonts/one"));
    EXPECT_EQ(g_fonts.getFont("One"), g_fonts.getDefaultFont()) << "names are case-sensitive";
    EXPECT_TRUE(g_fonts.fontExists("one"));
    EXPECT_FALSE(g_fonts.fontExists("one "));
    // Clearing must drop both defaults as well as the list, or the manager would go on handing out
    // a font it no longer lists.
    g_fonts.clearFonts();
    EXPECT_FALSE(g_fonts.fontExists("one"));
    EXPECT_EQ(g_fonts.getDefaultFont(), nullptr);
    EXPECT_EQ(g_fonts.getDefaultWidgetFont(), nullptr);
}

TEST_F(FontManagerTest, TrueTypeImportsAreNamedBySizeAndReplaceByName)
{
    ASSERT_TRUE(g_fonts.importFont("DejaVuSans.ttf"));
    EXPECT_EQ(names(), (std::vector<std::string>{"DejaVuSans_12"}));
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "DejaVuSans_12");
    ASSERT_TRUE(g_fonts.importFontWithSize("DejaVuSans.ttf", 20));
    // Size 12 is what an import without a size uses, so this repeats the first name. The old entry
    // is replaced and the new one lands behind size 20.
    ASSERT_TRUE(g_fonts.importFont("DejaVuSans.ttf"));
    EXPECT_EQ(names(), (std::vector<std::string>{"DejaVuSans_20", "DejaVuSans_12"}));

    // This call takes the name without ".ttf". The size, the third argument and the colour all go
    // into the font's name, so variants of one file can be listed side by side.
    EXPECT_EQ(g_fonts.loadTTFFont("DejaVuSans", 10, 1, Color::red), "DejaVuSans_10_s1_ff0000ff");
    EXPECT_EQ(g_fonts.loadTTFFont("NoSuchFont", 10), "");
    EXPECT_TRUE(logged(Fw::LogError, "Failed to load TTF font: NoSuchFont"));
}

TEST_F(FontManagerTest, TrueTypeTestLooksForTheTypeAnywhereInTheName)
{
    // The descriptor exists, but the requested name contains ".otf" inside ".otfx", so the import
    // goes down the TrueType path and never reaches it.
    files->write("fonts/pattern.otfx.qxfont", descriptor("odd"));
    EXPECT_FALSE(g_fonts.importFont("/fonts/pattern.otfx")) << "taken for a TrueType file";
    EXPECT_TRUE(logged(Fw::LogError, "TTF font file not found: /fonts/pattern.otfx "));

    // Here ".ttf" is in the name too, but the ".qxfont" ending takes precedence.
    files->write("fonts/serif.ttf.qxfont", descriptor("serif"));
    EXPECT_TRUE(g_fonts.importFont("/fonts/serif.ttf.qxfont")) << "a .qxfont name is a descriptor";
    EXPECT_TRUE(g_fonts.fontExists("serif"));
}
