// Text layout in a font built in code: pen positions, box sizes, alignment, clipping, and the
// coordinates written into buffers and draw pools. No GL: textures here are never uploaded.
#include "textfixture.h"

using namespace texttest;

namespace {

// advance 5, height 10, spacing (1, 2), y offset 3.
class LayoutTest : public ::testing::Test
{
protected:
    // Lays the text out into the shared `positions` and returns the measured box. A shorter text
    // leaves entries of an earlier, longer one behind its own, so read only the indices of the
    // text last passed in.
    Size box(std::string_view text, Fw::AlignmentFlag align = Fw::AlignTopLeft)
    {
        Size size;
        font->calculateGlyphsPositions(text, align, positions, &size);
        return size;
    }

    // One glyph moves the pen by 5 + 1 = 6 and one line moves it by 10 + 2 = 12. The expected
    // positions below are built from these two steps. The y offset of 3 adds to the box height but
    // not to the positions.
    BitmapFontPtr font = uniformFont(5, 10, Size(1, 2), 3);
    std::vector<Point> positions;
};

} // namespace

TEST_F(LayoutTest, EmptyTextAndLoneLineBreakBoxes)
{
    EXPECT_EQ(box(""), Size(0, 13)) << "y offset + glyph height";
    EXPECT_EQ(box("\n"), Size(0, 3 + 2 * 10 + 2)) << "y offset + two lines + line spacing";
}

TEST_F(LayoutTest, SpacingStepsThePenButIsNotPartOfTheLineAfterItsLastGlyph)
{
    EXPECT_EQ(box("ab"), Size(5 + 1 + 5, 13));
    EXPECT_EQ(positions[0], Point(0, 0));
    EXPECT_EQ(positions[1], Point(6, 0));
    // The line break has its own entry, positions[2], so 'c' is at index 3 and 'd' at index 4.
    EXPECT_EQ(box("ab\ncd"), Size(11, 3 + 10 + 12)) << "no spacing before a line break either";
    EXPECT_EQ(positions[3], Point(0, 12));
    EXPECT_EQ(positions[4], Point(6, 12));
}

TEST_F(LayoutTest, ControlBytesNeitherDrawNorMoveThePen)
{
    // The literal is split because a hex escape takes every hex digit that follows, and 'b' is
    // one. The two control bytes still fill positions[1] and positions[2], which puts 'b' at index
    // 3 with the x it would have right after 'a'.
    EXPECT_EQ(box("a\x01\x1f" "b"), Size(5 + 1 + 5, 13)) << "control bytes add no width and no spacing";
    EXPECT_EQ(positions[3], Point(6, 0));
    EXPECT_FALSE(font->isDrawable(1));
    EXPECT_FALSE(font->isDrawable('\t'));
    EXPECT_EQ(font->getGlyphsSize()[127].width(), 1);
    EXPECT_EQ(font->getGlyphsAdvance()[127], 1);
    // Split for the same reason, as 'a' is a hex digit too. Unlike the codes below 32, 127 takes
    // part in spacing: 1 + 1 + 5 = 7.
    EXPECT_EQ(box("\x7f" "a"), Size(1 + 1 + 5, 13)) << "code 127 is one pixel wide";
    EXPECT_EQ(font->getGlyphsSize()['\n'], Size(1, 10));
    EXPECT_EQ(font->getGlyphsAdvance()['\n'], 0);
}

// One alignment and the x it gives the second line of the fixed text "abcd\na". The first line is
// the widest and has to stay at 0 in each case.
struct AlignCase
{
    Fw::AlignmentFlag align;
    int shortLineX; // x of the second, shorter line
    const char* name;
};

class LineAlignment : public LayoutTest, public ::testing::WithParamInterface<AlignCase>
{};

TEST_P(LineAlignment, ShorterLineStartsWhereTheAlignmentPutsIt)
{
    // "abcd" is 4*5+3 = 23 wide, "a" is 5: the free room is 18; "abc" (17) leaves 6.
    const AlignCase& c = GetParam();
    const Size size = box("abcd\na", c.align);
    EXPECT_EQ(size.width(), 23);
    EXPECT_EQ(positions[0].x, 0) << "the widest line always starts at 0";
    // Index 5 is the 'a': four letters, then the line break at index 4.
    EXPECT_EQ(positions[5], Point(c.shortLineX, 12)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Layout, LineAlignment,
    ::testing::Values(AlignCase{Fw::AlignTopLeft, 0, "left"}, AlignCase{Fw::AlignRight, 18, "right"},
                      AlignCase{Fw::AlignHorizontalCenter, 9, "centre"},
                      AlignCase{Fw::AlignRight | Fw::AlignHorizontalCenter, 18, "right wins over centre"},
                      AlignCase{Fw::AlignCenter, 9, "centred both ways"},
                      AlignCase{Fw::AlignBottomLeft, 0, "vertical bits do not move lines"}),
    [](const auto& info) {
        // GoogleTest does not accept spaces in a parameterised test name, so the readable case
        // name is turned into one with underscores. The results must stay unique within the suite.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(LayoutTest, CentredLineStartTruncatesTowardZero)
{
    // The second line starts at index 5 after "abcd\n" but at index 4 after "abc\n", hence the
    // changing index below.
    box("abcd\nab", Fw::AlignHorizontalCenter); // 23 and 11: (23 - 11) / 2 = 6
    EXPECT_EQ(positions[5].x, 6);
    box("abc\nab", Fw::AlignHorizontalCenter); // 17 and 11: 3
    EXPECT_EQ(positions[4].x, 3);
    box("abcd\nabc", Fw::AlignHorizontalCenter); // 23 and 17: 3
    EXPECT_EQ(positions[5].x, 3);
}

TEST_F(LayoutTest, PositionsListOnlyGrowsAndHoldsRoomForItsOwnText)
{
    // `positions` starts empty, so its capacity after this call comes from these three bytes
    // alone. The check has to stand before the long text, which makes the list grow.
    box("abc");
    EXPECT_EQ(positions.size(), 3u);
    // Every text widget keeps its list: room for a thousand entries each was 8 KB a widget.
    EXPECT_LT(positions.capacity(), 16u) << "room for the text, not for a page of it";
    box("a");
    EXPECT_EQ(positions.size(), 3u) << "never shrinks";
    const std::string longText(3000, 'x');
    box(longText);
    EXPECT_EQ(positions.size(), 3000u);
    // The last of 3000 glyphs has 2999 pen steps of 6 before it, so x is 17994 and nothing wraps
    // by itself.
    EXPECT_EQ(positions[2999], Point(2999 * 6, 0));
}

TEST_F(LayoutTest, LeftAlignmentWithoutBoxStillPlacesEveryByte)
{
    // No size is asked for here, and left-aligned text needs no line widths to place its glyphs.
    // The positions still have to be complete, including the step to the second line.
    font->calculateGlyphsPositions("ab\nc", Fw::AlignTopLeft, positions);
    EXPECT_EQ(positions[1], Point(6, 0));
    EXPECT_EQ(positions[3], Point(0, 12));
    // Measuring on its own gives the same box rules: the wider line is 5 + 1 + 5 = 11, and the
    // height is 3 + 10 + 12 = 25.
    EXPECT_EQ(font->calculateTextRectSize("ab\nc"), Size(11, 25));
}

// A glyph to be clipped and what should be left of it. `screen` and `texture` are not looked at
// when `remains` is false, so those cases leave them default-constructed.
struct ClipCase
{
    Rect glyph;   // relative to the clip rectangle's top-left
    bool remains;
    Rect screen;  // expected glyph in screen coordinates
    Rect texture; // expected texture rectangle, from (50, 60, 5, 10)
    const char* name;
};

class GlyphClipping : public ::testing::TestWithParam<ClipCase>
{};

TEST_P(GlyphClipping, CutsTheTextureByWhatTheGlyphLoses)
{
    const ClipCase& c = GetParam();
    const Rect clip(100, 200, 50, 40); // right 149, bottom 239
    // clipGlyphRect changes both rectangles in place, so it gets copies. The glyph goes in
    // relative to the clip rectangle and comes out in screen coordinates.
    Rect glyph = c.glyph;
    Rect texture(50, 60, 5, 10);
    ASSERT_EQ(BitmapFont::clipGlyphRect(glyph, texture, clip), c.remains) << c.name;
    if (!c.remains)
        return;
    EXPECT_EQ(glyph, c.screen) << c.name;
    EXPECT_EQ(texture, c.texture) << c.name;
}

// "half_left" starts at 100 - 2 = 98, so two columns are lost: the glyph moves to 100 with width
// 3, and the texture starts at 52. "half_right" covers 148 to 152 but the clip ends at 149, so
// width 2 remains and the texture origin stays. Cuts at the left or top move the texture origin;
// cuts at the right or bottom only shorten it. "wholly_right" and "wholly_below" start exactly one
// pixel past the edge, at 150 and 240.
INSTANTIATE_TEST_SUITE_P(
    Layout, GlyphClipping,
    ::testing::Values(
        ClipCase{Rect(2, 3, 5, 10), true, Rect(102, 203, 5, 10), Rect(50, 60, 5, 10), "inside"},
        ClipCase{Rect(-2, 3, 5, 10), true, Rect(100, 203, 3, 10), Rect(52, 60, 3, 10), "half_left"},
        ClipCase{Rect(2, -4, 5, 10), true, Rect(102, 200, 5, 6), Rect(50, 64, 5, 6), "half_above"},
        ClipCase{Rect(48, 3, 5, 10), true, Rect(148, 203, 2, 10), Rect(50, 60, 2, 10), "half_right"},
        ClipCase{Rect(2, 35, 5, 10), true, Rect(102, 235, 5, 5), Rect(50, 60, 5, 5), "half_below"},
        ClipCase{Rect(-10, 3, 5, 10), false, {}, {}, "wholly_left"},
        ClipCase{Rect(2, -10, 5, 10), false, {}, {}, "wholly_above"},
        ClipCase{Rect(50, 3, 5, 10), false, {}, {}, "wholly_right"},
        ClipCase{Rect(2, 40, 5, 10), false, {}, {}, "wholly_below"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A font with a texture that is never uploaded, and the pools for the drawing operations.
class TextCoordsTest : public LayoutTest
{
protected:
    // Replaces the font of the base fixture by one without y offset, so a single line is exactly
    // 10 high. The 80 x 160 texture is the full sheet of 16 x 16 cells of 5 x 10.
    void SetUp() override
    {
        font = uniformFont(5, 10, Size(1, 2), 0);
        font->setTexture(std::make_shared<Texture>(std::make_shared<Image>(Size(80, 160))));
        g_drawPool.createPools();
    }
    void TearDown() override
    {
        // Selecting LAST leaves no pool current, so the selection made by a test does not outlive
        // the pools.
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
    }

    // Layout comes first because fillTextCoords takes both the box, for the alignment, and the
    // positions. `coords` is shared by all fills of a test, and each fill is expected to replace
    // what the one before it left.
    void fill(std::string_view text, Fw::AlignmentFlag align, const Rect& rect)
    {
        Size size;
        font->calculateGlyphsPositions(text, align, positions, &size);
        font->fillTextCoords(coords, text, size, align, rect, positions);
    }

    // The sheet rectangle of a code in the uniform font.
    static Rect cellOf(uint8_t c) { return Rect((c % 16) * 5, (c / 16) * 10, 5, 10); }

    CoordsBuffer coords;
};

} // namespace

TEST_F(TextCoordsTest, FillPlacesGlyphsByAlignmentInsideTheRectangle)
{
    fill("AB", Fw::AlignTopLeft, Rect(10, 20, 100, 50));
    EXPECT_EQ(floats(coords.getVertexArray()), rectFloats({Rect(10, 20, 5, 10), Rect(16, 20, 5, 10)}));
    EXPECT_EQ(floats(coords.getTextureCoordArray()), rectFloats({cellOf('A'), cellOf('B')}));

    // Box 11 x 10 in 100 x 50: right/bottom shift (89, 40), centre (44, 20).
    fill("AB", Fw::AlignBottomRight, Rect(10, 20, 100, 50));
    EXPECT_EQ(floats(coords.getVertexArray()), rectFloats({Rect(99, 60, 5, 10), Rect(105, 60, 5, 10)}));
    fill("AB", Fw::AlignCenter, Rect(10, 20, 100, 50));
    EXPECT_EQ(floats(coords.getVertexArray()), rectFloats({Rect(54, 40, 5, 10), Rect(60, 40, 5, 10)}));
}

TEST_F(TextCoordsTest, CentringInANarrowerRectangleTruncatesTowardZeroAndClips)
{
    // Box 11 wide in a rectangle 8 wide: (8 - 11) / 2 = -1, so the first glyph loses one column.
    fill("AB", Fw::AlignCenter, Rect(0, 0, 8, 10));
    const Rect a = cellOf('A');
    const Rect b = cellOf('B');
    // 'A' covers -1 to 3 and keeps four columns. 'B' starts at -1 + 6 = 5 and would end at 9, but
    // the last column inside is 7, so three remain.
    EXPECT_EQ(floats(coords.getVertexArray()), rectFloats({Rect(0, 0, 4, 10), Rect(5, 0, 3, 10)}));
    EXPECT_EQ(floats(coords.getTextureCoordArray()),
              rectFloats({Rect::fromCoords(a.left() + 1, a.top(), a.right(), a.bottom()),
                          Rect::fromCoords(b.left(), b.top(), b.left() + 2, b.bottom())}));
}

TEST_F(TextCoordsTest, InvalidRectangleOrMissingTextureLeavesAnEmptyBuffer)
{
    // The buffer is given a rectangle first; otherwise it would be empty anyway and the check
    // could not tell that the fill cleared it.
    coords.addRect(Rect(0, 0, 5, 5), Rect(0, 0, 5, 5));
    fill("AB", Fw::AlignTopLeft, Rect());
    EXPECT_TRUE(coords.isEmpty());

    coords.addRect(Rect(0, 0, 5, 5), Rect(0, 0, 5, 5));
    font->setTexture(nullptr);
    fill("AB", Fw::AlignTopLeft, Rect(0, 0, 50, 50));
    EXPECT_TRUE(coords.isEmpty());
}

TEST_F(TextCoordsTest, TextureRectanglesMoveIntoTheAtlasOnlyWhenTheCopyIsReady)
{
    auto atlas = std::make_shared<FakeAtlas>();
    // The atlas belongs to one pool, and that pool must be the selected one for the fill to ask
    // it. While the atlas reports no ready copy, the coordinates stay those of the font's own
    // texture.
    g_drawPool.get(DrawPoolType::FOREGROUND_MAP)->setAtlas(atlas);
    g_drawPool.select(DrawPoolType::FOREGROUND_MAP);

    fill("A", Fw::AlignTopLeft, Rect(0, 0, 50, 50));
    EXPECT_EQ(floats(coords.getTextureCoordArray()), rectFloats({cellOf('A')}));

    atlas->ready = true;
    atlas->offset = Point(300, 400);
    // The same text has to be filled again, since the coordinates are worked out during the fill.
    // The cell of 'A' moves from (5, 40) to (305, 440).
    fill("A", Fw::AlignTopLeft, Rect(0, 0, 50, 50));
    EXPECT_EQ(floats(coords.getTextureCoordArray()), rectFloats({cellOf('A').translated(300, 400)}));
}

TEST_F(TextCoordsTest, DrawAddsTheClippedGlyphsToTheCurrentPool)
{
    DrawPool* pool = g_drawPool.get(DrawPoolType::LIGHT);
    g_drawPool.select(DrawPoolType::LIGHT);
    // The rectangle covers columns 10 to 18. 'B' starts at 16 and keeps three of its five columns,
    // while 'C' starts the second line at 20 + 12 = 32.
    font->calculateDrawTextCoords("AB\nC", Rect(10, 20, 9, 30), Color::red, Fw::AlignTopLeft);

    const auto& objects = pool->getObjects(DrawOrder::FIRST);
    ASSERT_EQ(objects.size(), 1u) << "glyphs of one font and colour batch into one object";
    EXPECT_EQ(objects[0].state.color, Color::red);
    EXPECT_EQ(floats(objects[0].coords->getVertexArray()),
              rectFloats({Rect(10, 20, 5, 10), Rect(16, 20, 3, 10), Rect(10, 32, 5, 10)}));
    EXPECT_EQ(floats(objects[0].coords->getTextureCoordArray()),
              rectFloats({cellOf('A'), Rect(cellOf('B').left(), cellOf('B').top(), 3, 10), cellOf('C')}));

    // An invalid rectangle and a missing texture must each add nothing. The second call uses
    // another colour, so its glyphs could not hide in the existing red batch.
    font->calculateDrawTextCoords("AB", Rect(), Color::red);
    font->setTexture(nullptr);
    font->calculateDrawTextCoords("AB", Rect(0, 0, 50, 50), Color::blue);
    EXPECT_EQ(pool->getObjects(DrawOrder::FIRST).size(), 1u) << "nothing more was drawn";

    g_drawPool.select(DrawPoolType::LAST);
    font->calculateDrawTextCoords("AB", Rect(0, 0, 50, 50), Color::red); // no pool: ignored
}
