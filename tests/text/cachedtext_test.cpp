// Cached texts: layout only when text, font or alignment change, coordinates only when the rectangle
// or the font texture's atlas placement change.
#include "text/cachedtext.h"
#include "textfixture.h"

using namespace texttest;

namespace {

// Checks when a cached text is laid out again and when its coordinate buffer is refilled, by
// drawing into a draw pool and reading the buffer back. The tests set text, font and alignment,
// draw into a rectangle, then compare sizes, vertices or texture coordinates. A fake atlas is
// attached to the same pool, so a test can move the font texture in and out of it between two
// draws. The pools must be created before the pool pointer is fetched.
class CachedTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 16 columns of 5 pixels and 16 rows of 10 make 80 x 160, so each code from 0 to 255 has
        // its own cell.
        font->setTexture(std::make_shared<Texture>(std::make_shared<Image>(Size(80, 160))));
        g_drawPool.createPools();
        pool = g_drawPool.get(DrawPoolType::FOREGROUND_MAP);
        pool->setAtlas(atlas);
        g_drawPool.select(DrawPoolType::FOREGROUND_MAP);
    }
    void TearDown() override
    {
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
    }

    std::size_t poolDraws() const { return pool->getObjects(DrawOrder::FIRST).size(); }

    BitmapFontPtr font = uniformFont(5, 10, Size(1, 2), 0);
    std::shared_ptr<FakeAtlas> atlas = std::make_shared<FakeAtlas>();
    DrawPool* pool = nullptr;
    CachedText text;
};

} // namespace

TEST_F(CachedTextTest, StartsEmptyCentredAndWithoutSize)
{
    EXPECT_EQ(text.getAlign(), Fw::AlignCenter);
    EXPECT_EQ(text.getTextSize(), Size(-1, -1));
    EXPECT_TRUE(text.getCoords()->isEmpty());
    text.setText("AB");
    EXPECT_EQ(text.getTextSize(), Size(-1, -1)) << "no font, no layout";
    text.draw(Rect(0, 0, 50, 50), Color::white);
    EXPECT_EQ(poolDraws(), 0u);
}

TEST_F(CachedTextTest, LaysOutWhenTheFontArrivesAndDrawsAsOneEntry)
{
    text.setText("AB");
    text.setFont(font);
    // Two glyphs 5 wide and a spacing of 1 give 5 + 1 + 5 = 11. Centring in 31 x 30 then leaves
    // (31 - 11) / 2 and (30 - 10) / 2.
    EXPECT_EQ(text.getTextSize(), Size(11, 10));
    text.draw(Rect(0, 0, 31, 30), Color::white); // centred: shift (10, 10)
    ASSERT_EQ(poolDraws(), 1u);
    EXPECT_EQ(floats(text.getCoords()->getVertexArray()), rectFloats({Rect(10, 10, 5, 10), Rect(16, 10, 5, 10)}));
}

TEST_F(CachedTextTest, NewRectangleRefillsButUnchangedOneReusesTheCoordinates)
{
    text.setFont(font);
    text.setText("AB");
    text.setAlign(Fw::AlignTopLeft);
    text.draw(Rect(0, 0, 50, 50), Color::white);

    // A walking name: every frame somewhere else.
    text.draw(Rect(7, 3, 50, 50), Color::white);
    EXPECT_EQ(floats(text.getCoords()->getVertexArray()), rectFloats({Rect(7, 3, 5, 10), Rect(13, 3, 5, 10)}));

    // Emptying the buffer by hand makes a refill visible: it stays empty only if the next draw
    // reuses the cached state.
    text.getCoords()->clear();
    text.draw(Rect(7, 3, 50, 50), Color::white);
    EXPECT_TRUE(text.getCoords()->isEmpty()) << "same rectangle: the buffer is not refilled";

    text.setText("AB");
    text.setAlign(Fw::AlignTopLeft);
    text.setFont(font);
    text.draw(Rect(7, 3, 50, 50), Color::white);
    EXPECT_TRUE(text.getCoords()->isEmpty()) << "setting equal values runs no update";

    text.setText("ABC");
    text.draw(Rect(7, 3, 50, 50), Color::white);
    EXPECT_EQ(text.getCoords()->getVertexCount(), 3u * 6u) << "a new text is laid out and filled again";
    EXPECT_EQ(text.getTextSize(), Size(17, 10));
}

TEST_F(CachedTextTest, AtlasPlacementChangeRebuildsAtAnUnchangedRectangle)
{
    text.setFont(font);
    text.setText("A");
    text.setAlign(Fw::AlignTopLeft);
    const Rect rect(0, 0, 50, 50);
    // 'A' is 65: column 65 % 16 = 1 and row 65 / 16 = 4 give the cell at (5, 40), which the atlas
    // offset moves to (69, 168).
    const Rect cell(('A' % 16) * 5, ('A' / 16) * 10, 5, 10);
    text.draw(rect, Color::white);
    EXPECT_EQ(floats(text.getCoords()->getTextureCoordArray()), rectFloats({cell}));

    atlas->ready = true;
    atlas->offset = Point(64, 128);
    text.draw(rect, Color::white);
    EXPECT_EQ(floats(text.getCoords()->getTextureCoordArray()), rectFloats({cell.translated(64, 128)}))
        << "the texture entered the atlas";

    // The offset stays at (64, 128), so the ready flag alone must bring back the texture's own
    // coordinates.
    atlas->ready = false;
    text.draw(rect, Color::white);
    EXPECT_EQ(floats(text.getCoords()->getTextureCoordArray()), rectFloats({cell})) << "the texture left the atlas";
}
