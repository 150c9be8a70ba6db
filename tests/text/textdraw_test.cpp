// Text on screen: the pattern font and DejaVu Sans, plain and bordered, drawn through a draw pool
// and read back. Set VESKAR_TEXT_PNG_DIR to keep each frame as a PNG for a look by eye.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "fontfiles.h"
#include "graphics/gltest.h"
#include "support/glstage.h"
#include "text/cachedtext.h"
#include "textfixture.h"

using namespace texttest;

namespace {

// Draws into a real GL context and checks the pixels on the screen. A test records a frame with
// drawFrame, then reads it back through countPixels, expectPatterns or readPixel, so the reading
// must come after the replay and before the next frame.
class TextDrawTest : public GlTest
{
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        glstage::openDrawPools(kSize);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of setup: the pools and font files go while the base
        // fixture is still up.
        g_drawPool.terminate();
        files.reset();
        GlTest::TearDown();
    }

    // Called only by the tests that load fonts from files. The others build their font in code and
    // leave `files` null, which the reset in TearDown accepts.
    void useFiles()
    {
        files = std::make_unique<FontFiles>();
        ASSERT_TRUE(files->mounted());
    }

    // Records one frame of a pool without frame buffer and replays it onto the screen.
    static void drawFrame(const std::function<void()>& record)
    {
        // preDraw runs the callback before it is needed on screen, and takeFrame has to pick up
        // the recorded frame before replay can draw it. The callback may therefore capture the
        // caller's locals by reference.
        g_drawPool.preDraw(DrawPoolType::LIGHT, record);
        DrawPool* pool = g_drawPool.get(DrawPoolType::LIGHT);
        ASSERT_TRUE(pool->takeFrame());
        pool->replay();
    }

    // Does nothing when the variable is unset or empty. The directory must exist already, because
    // an ofstream does not create one.
    static void saveFrame(const std::string& name)
    {
        const char* dir = std::getenv("VESKAR_TEXT_PNG_DIR");
        if (!dir || !*dir)
            return;
        std::vector<uint8_t> rows(static_cast<std::size_t>(kSize) * kSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<uint8_t> flipped(rows.size());
        const std::size_t stride = static_cast<std::size_t>(kSize) * 4;
        // glReadPixels delivers the bottom row first and a PNG starts with the top row, so output
        // row y is taken from row kSize - 1 - y.
        for (int y = 0; y < kSize; ++y)
            std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>((kSize - 1 - y) * stride), stride,
                        flipped.begin() + static_cast<std::ptrdiff_t>(y * stride));
        // Opaque, so that the black background shows in a viewer.
        for (std::size_t i = 3; i < flipped.size(); i += 4)
            flipped[i] = 255;
        std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
            << testpng::encodeRgba(kSize, kSize, flipped);
    }

    // Pixels inside the rectangle that the predicate accepts.
    static int countPixels(const Rect& rect, const std::function<bool(const Rgba&)>& accept)
    {
        int count = 0;
        // right() and bottom() are the last pixels inside, hence the inclusive loops. A Rect(0,
        // 20, 256, 30) covers rows 20 to 49.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += accept(readPixel(x, y)) ? 1 : 0;
        return count;
    }

    // Every pixel of the 5 x 7 pattern of each character of `text` lit (in the colour) or dark.
    static void expectPatterns(const BitmapFont& font, std::string_view text, const Point& origin, const Rgba& lit)
    {
        std::vector<Point> positions;
        // There is one position per byte, so the index into `text` also serves `positions`. Left
        // alignment puts the first glyph at (0, 0); a centred text has to bring its shift in
        // through `origin`.
        font.calculateGlyphsPositions(text, Fw::AlignTopLeft, positions);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Characters without a pattern are skipped, so nothing is checked where they stand.
            const testfont::Pattern* pattern = testfont::pattern(static_cast<uint8_t>(text[i]));
            if (!pattern)
                continue;
            for (int y = 0; y < testfont::kPatternHeight; ++y) {
                for (int x = 0; x < testfont::kPatternWidth; ++x) {
                    // Glyphs are only as wide as their pattern. Columns beyond that belong to the
                    // spacing or the next glyph and must not be compared.
                    if (x >= testfont::patternWidth(static_cast<uint8_t>(text[i])))
                        continue;
                    // The leftmost column is the highest bit of a row: with five columns, x = 0
                    // reads bit 4 and x = 4 reads bit 0.
                    const bool on = ((*pattern)[y] >> (testfont::kPatternWidth - 1 - x)) & 1;
                    const Point p = origin + positions[i] + Point(x, y);
                    EXPECT_TRUE(near(readPixel(p.x, p.y), on ? lit : Rgba{0, 0, 0, 0}))
                        << "'" << text[i] << "' pixel " << x << "," << y;
                }
            }
        }
    }

    // The limits of isWhite and isRed leave a wide gap, so a blended edge pixel such as (255, 128,
    // 128) counts as neither.
    static bool isWhite(const Rgba& p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; }
    static bool isRed(const Rgba& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
    static bool isLit(const Rgba& p) { return p[0] > 0 || p[1] > 0 || p[2] > 0; }
    // Allows a difference of 2 between neighbouring channels for rounding. Black passes as well,
    // so the background does not count as coloured.
    static bool isGrey(const Rgba& p) { return std::abs(p[0] - p[1]) <= 2 && std::abs(p[1] - p[2]) <= 2; }

    std::unique_ptr<FontFiles> files;
};

TexturePtr patternTexture()
{
    // The cell size must be the 8 x 8 that patternFont uses to compute its texture rectangles.
    return std::make_shared<Texture>(sheetImage(testfont::buildSheet(8, 8)));
}

} // namespace

TEST_F(TextDrawTest, BitmapFontDrawsEachGlyphPixelExactly)
{
    const BitmapFontPtr font = patternFont(patternTexture());
    drawFrame([&] { font->calculateDrawTextCoords("HELLO 123!", Rect(10, 10, 200, 20), Color::white); });
    saveFrame("bitmap_font");
    expectPatterns(*font, "HELLO 123!", Point(10, 10), {255, 255, 255, 255});
    // The glyphs are 7 high and start at row 10, so they end at row 16, well above the first row
    // counted here.
    EXPECT_EQ(countPixels(Rect(0, 20, 256, 30), &TextDrawTest::isLit), 0) << "nothing below the line";
}

TEST_F(TextDrawTest, CachedTextDrawsCentredInItsColour)
{
    const BitmapFontPtr font = patternFont(patternTexture());
    CachedText text;
    text.setFont(font);
    text.setText("OK");
    const Size size = text.getTextSize();
    const Rect rect(0, 0, 101, 51);
    for (int frame = 0; frame < 2; ++frame) // the second frame draws the kept coordinates
        drawFrame([&] { text.draw(rect, Color(255, 0, 0, 255)); });
    saveFrame("cached_text");
    // Repeats the centring with the same integer division, from the measured text size. The
    // rectangle starts at (0, 0), so this shift is the whole origin.
    const Point origin((101 - size.width()) / 2, (51 - size.height()) / 2);
    expectPatterns(*font, "OK", origin, {255, 0, 0, 255});
}

TEST_F(TextDrawTest, TrueTypeTextIsWhiteTimesTheColourWithoutBorder)
{
    useFiles();
    const BitmapFontPtr font = g_fonts.getFont(g_fonts.loadTTFFont("DejaVuSans", 24));
    ASSERT_NE(font, nullptr);
    // The measured box starts at the corner of the rectangle drawn into, which is larger than the
    // text so that nothing gets clipped.
    const Rect box(Point(20, 20), font->calculateTextRectSize("Veskar 42"));
    drawFrame([&] { font->calculateDrawTextCoords("Veskar 42", Rect(20, 20, 230, 60), Color::white); });
    saveFrame("truetype_plain");

    EXPECT_GT(countPixels(box, &TextDrawTest::isWhite), 100) << "solid glyph cores";
    // Antialiased edges of white text scale all three channels alike and stay grey. A pixel that
    // is not grey would have to come from a border or a wrong texture.
    EXPECT_EQ(countPixels(box, [](const Rgba& p) { return !isGrey(p); }), 0) << "no colour but white";
    EXPECT_EQ(countPixels(Rect(0, 0, 256, 18), &TextDrawTest::isLit), 0);
    EXPECT_EQ(countPixels(Rect(box.right() + 3, 20, 256 - box.right() - 3, 40), &TextDrawTest::isLit), 0);

    // The 'V' is wide at its top and meets in one point at the bottom.
    const Point v = box.topLeft() + font->getGlyphsOffset()['V'];
    const Size vSize = font->getGlyphsSize()['V'];
    // 'V' is the first character, so its pen position is 0 and its glyph offset alone gives the
    // place. The tolerance of 40 on the next check leaves room for faint antialiasing between the
    // strokes.
    EXPECT_GT(countPixels(Rect(v.x, v.y, vSize.width(), 2), &TextDrawTest::isWhite), 4);
    EXPECT_TRUE(near(readPixel(v.x + vSize.width() / 2, v.y), {0, 0, 0, 0}, 40)) << "open between the strokes";
}

TEST_F(TextDrawTest, TrueTypeBorderIsBakedAroundTheGlyphs)
{
    useFiles();
    const BitmapFontPtr font = g_fonts.getFont(g_fonts.loadTTFFont("DejaVuSans", 24, 2, Color(255, 0, 0, 255)));
    ASSERT_NE(font, nullptr);
    const Rect box(Point(20, 20), font->calculateTextRectSize("Veskar 42"));
    // Drawn in white, which leaves the baked colours as they are, so red can only come from the
    // glyph texture.
    drawFrame([&] { font->calculateDrawTextCoords("Veskar 42", Rect(20, 20, 230, 60), Color::white); });
    saveFrame("truetype_border");

    EXPECT_GT(countPixels(box, &TextDrawTest::isRed), 100) << "the red border";
    EXPECT_GT(countPixels(box, &TextDrawTest::isWhite), 50) << "white glyphs over it";
    // Along a row through the middle of the 'k' stem, white is entered through red.
    const Point k = box.topLeft() + font->getGlyphsOffset()['k'];
    std::vector<Point> positions;
    font->calculateGlyphsPositions("Veskar 42", Fw::AlignTopLeft, positions);
    const int row = k.y + font->getGlyphsSize()['k'].height() / 2;
    int firstRed = -1;
    int firstWhite = -1;
    // Index 3 is 'k' and index 4 is 'a', so the scan runs from the pen position of 'k' up to and
    // including that of the next letter.
    for (int x = box.left() + positions[3].x; x < box.left() + positions[4].x + 1; ++x) {
        const Rgba p = readPixel(x, row);
        if (firstRed < 0 && isRed(p))
            firstRed = x;
        if (firstWhite < 0 && isWhite(p))
            firstWhite = x;
    }
    // -1 means the colour was not met in the row. Both have to be found first, or the comparison
    // of the two columns would say nothing.
    ASSERT_GE(firstRed, 0);
    ASSERT_GE(firstWhite, 0);
    EXPECT_LT(firstRed, firstWhite);
}

TEST_F(TextDrawTest, DescriptorImportOnAnotherThreadLeavesTheUploadToTheMainThread)
{
    useFiles();
    files->writeSheet("fonts/sheet.png", testfont::buildSheet(8, 8));
    // Glyph size, height and spacing repeat the values of patternFont, and the sheet has the same
    // cells, so expectPatterns can check this font as well.
    files->write("fonts/pattern.qxfont",
                 "Font\n  name: pattern\n  texture: sheet\n  height: 7\n  glyph-size: 8 8\n  spacing: 1 1\n");
    bool imported = false;
    std::thread logic([&] { imported = g_fonts.importFont("/fonts/pattern"); });
    // The join comes before `imported` is read, so the main thread sees the finished result and no
    // two threads touch the fonts at once.
    logic.join();
    ASSERT_TRUE(imported);
    const BitmapFontPtr font = g_fonts.getFont("pattern");
    ASSERT_NE(font->getTexture(), nullptr);
    EXPECT_TRUE(font->getTexture()->isEmpty()) << "no GL call off the main thread";
    // Runs the work queued for the main thread, the texture upload among it. It has to come before
    // the frame that samples the texture.
    g_renderDispatcher.poll();
    EXPECT_FALSE(font->getTexture()->isEmpty()) << "the main thread made the texture";

    drawFrame([&] { font->calculateDrawTextCoords("OK", Rect(5, 5, 100, 20), Color::white); });
    expectPatterns(*font, "OK", Point(5, 5), {255, 255, 255, 255});
}
