// Recording and batching of one draw pool, checked on the recorded objects without any GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "core/clock.h"
#include "graphics/drawpool.h"
#include "graphics/image.h"

namespace {

using Method = DrawPool::DrawMethod;
using MethodType = DrawPool::DrawMethodType;

// Wraps a blank image of the given size. The texture gets no GL name here, which is what lets
// these tests run without a context.
TexturePtr makeTexture(int w = 32, int h = 32)
{
    return std::make_shared<Texture>(std::make_shared<Image>(Size(w, h)));
}

// Fills in a draw method. The default source is an invalid rectangle, which suits untextured
// draws; a textured draw without prepared coordinates is rejected with it.
Method rect(const Rect& dest, const Rect& src = Rect(), MethodType type = MethodType::RECT)
{
    Method m;
    m.type = type;
    m.dest = dest;
    m.src = src;
    return m;
}

// Copies the recorded floats for comparison. One rectangle is two triangles, so 6 vertices or 12
// floats, the unit behind the counts in the tests below.
std::vector<float> floats(const VertexArray& array)
{
    return {array.vertices(), array.vertices() + array.floatCount()};
}

// An atlas whose layer holds the textures it was told are ready, each at its own offset.
class TestAtlas : public DrawPoolAtlas
{
public:
    explicit TestAtlas(int type) : m_type(type), m_layer(makeTexture(2048, 2048)) {}

    // Marks a texture as ready at the given offset in the layer. Just the raw pointer is kept, so
    // the caller's TexturePtr has to stay alive while the atlas is asked about it.
    void place(const TexturePtr& texture, const Point& offset) { m_ready.emplace_back(texture.get(), offset); }
    const Texture* layer() const { return m_layer.get(); }

    int getType() const override { return m_type; }
    bool canAdd(const Texture& texture) const override { return texture.getWidth() <= 256; }
    // Finds a texture by identity, not by content. On a miss, placement is left unwritten and
    // false tells the pool to draw from the texture itself.
    bool getReadyPlacement(const Texture& texture, Placement& placement) const override
    {
        for (const auto& [t, offset] : m_ready)
            if (t == &texture) {
                placement = {m_layer.get(), offset};
                return true;
            }
        return false;
    }
    // Does nothing, so a texture becomes ready through place() alone and a test decides exactly
    // which copies exist.
    void addTexture(const TexturePtr&) override {}
    void flush() override {}
    std::string getStats() const override { return "test"; }

private:
    int m_type;
    TexturePtr m_layer;
    std::vector<std::pair<const Texture*, Point>> m_ready;
};

// GoogleTest builds a new fixture for each test, so each one starts with an empty pool in its
// default state. objects() reads the list of the first draw order unless told otherwise.
class DrawPoolTest : public ::testing::Test
{
protected:
    const DrawPool::DrawObjectList& objects(DrawOrder order = DrawOrder::FIRST) const { return pool.getObjects(order); }

    DrawPool pool{DrawPoolType::FOREGROUND_MAP};
    TexturePtr texture = makeTexture();
};

} // namespace

// Two neighbouring draws with the same state add their coordinates to one object: 2 rectangles of
// 12 floats give 24. After that a new colour, a new texture and a new composition mode each open
// an object, which makes four.
TEST_F(DrawPoolTest, EqualStatesInARowShareOneObject)
{
    pool.add(Color::white, texture, rect(Rect(0, 0, 32, 32), Rect(0, 0, 32, 32)));
    pool.add(Color::white, texture, rect(Rect(32, 0, 32, 32), Rect(0, 0, 32, 32)));
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0].coords->getVertexArray().floatCount(), 24u);
    EXPECT_EQ(objects()[0].coords->getTextureCoordArray().floatCount(), 24u);
    // The texture has no GL name yet: it is kept alive in the state, to be created at replay.
    EXPECT_EQ(objects()[0].state.texture, texture);

    // Another colour, texture or state starts a new object.
    pool.add(Color(255, 0, 0, 255), texture, rect(Rect(0, 0, 32, 32), Rect(0, 0, 32, 32)));
    pool.add(Color(255, 0, 0, 255), makeTexture(), rect(Rect(0, 0, 32, 32), Rect(0, 0, 32, 32)));
    pool.setCompositionMode(1);
    pool.add(Color(255, 0, 0, 255), nullptr, rect(Rect(0, 0, 32, 32)));
    ASSERT_EQ(objects().size(), 4u);
    EXPECT_EQ(objects()[1].state.color.rgba(), Color(255, 0, 0, 255).rgba());
    EXPECT_EQ(objects()[3].state.compositionMode, 1u);
    // The last draw had no texture, so it recorded positions without texture coordinates.
    EXPECT_TRUE(objects()[3].coords->getTextureCoordArray().empty());
}

// Draws A, B, A. Without grouping a draw can join just the object before it, which gives three
// objects. With grouping the second A goes back into the first object and is therefore replayed
// before B, so grouping suits draws whose relative order doesn't matter.
TEST_F(DrawPoolTest, GroupingMergesEqualStatesAcrossTheFrame)
{
    const Color a(255, 0, 0, 255);
    const Color b(0, 255, 0, 255);
    for (bool grouping : {false, true}) {
        DrawPool p(DrawPoolType::CREATURE_INFORMATION);
        p.setGrouping(grouping);
        p.add(a, nullptr, rect(Rect(0, 0, 4, 4)));
        p.add(b, nullptr, rect(Rect(4, 0, 4, 4)));
        p.add(a, nullptr, rect(Rect(8, 0, 4, 4)));
        const auto& list = p.getObjects(DrawOrder::FIRST);
        if (!grouping) {
            EXPECT_EQ(list.size(), 3u);
            continue;
        }
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].state.color.rgba(), a.rgba());
        EXPECT_EQ(list[0].coords->getVertexArray().floatCount(), 24u) << "both A draws in the first object";
        EXPECT_EQ(list[1].coords->getVertexArray().floatCount(), 12u);
    }
}

// The first and third draws join across the one between them, but that one stays in its own list
// because it was recorded under another draw order, even though its state is equal.
TEST_F(DrawPoolTest, GroupingKeepsDrawOrdersApart)
{
    pool.setGrouping(true);
    pool.add(Color::white, nullptr, rect(Rect(0, 0, 4, 4)));
    pool.setDrawOrder(DrawOrder::FIFTH);
    pool.add(Color::white, nullptr, rect(Rect(4, 0, 4, 4)));
    pool.resetDrawOrder();
    pool.add(Color::white, nullptr, rect(Rect(8, 0, 4, 4)));
    ASSERT_EQ(objects(DrawOrder::FIRST).size(), 1u);
    EXPECT_EQ(objects(DrawOrder::FIRST)[0].coords->getVertexArray().floatCount(), 24u);
    ASSERT_EQ(objects(DrawOrder::FIFTH).size(), 1u);
    EXPECT_EQ(objects(DrawOrder::FIFTH)[0].coords->getVertexArray().floatCount(), 12u);
}

// A texture with an invalid source rectangle records nothing. The values set for one draw must be
// used up all the same, or they would leak into the next draw, so the state has to be back at its
// defaults.
TEST_F(DrawPoolTest, RejectedTexturedDrawStillClearsOnlyOnceValues)
{
    pool.setOpacity(0.5f, true);
    pool.setClipRect(Rect(0, 0, 10, 10), true);
    pool.setCompositionMode(2, true);
    pool.setBlendEquation(GL_FUNC_SUBTRACT, true);
    pool.add(Color::white, texture, rect(Rect(0, 0, 32, 32), Rect()));
    EXPECT_TRUE(objects().empty());
    const auto& state = pool.getCurrentState();
    EXPECT_EQ(state.opacity, 1.0f);
    EXPECT_FALSE(state.clipRect.isValid());
    EXPECT_EQ(state.compositionMode, 0u);
    EXPECT_EQ(state.blendEquation, static_cast<uint32_t>(GL_FUNC_ADD));

    // With prepared coordinates an invalid source rectangle is fine.
    auto coords = std::make_shared<CoordsBuffer>();
    coords->addRect(Rect(0, 0, 8, 8), Rect(0, 0, 8, 8));
    // The coordinates come from the buffer here, so neither rectangle of the method is needed and
    // the 12 floats of the prepared rectangle are recorded.
    pool.add(Color::white, texture, rect(Rect(), Rect()), coords);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0].coords->getVertexArray().floatCount(), 12u);
}

// Sets 0.8 to last, then 0.5 and 0.3 for one draw. The first draw uses 0.3 and the second is back
// at 0.8. If the second temporary call saved the current value again, 0.5 would come back instead.
TEST_F(DrawPoolTest, OnlyOnceValuesLastOneDrawAndRestoreTheOldValue)
{
    pool.setOpacity(0.8f);
    pool.setOpacity(0.5f, true);
    pool.setOpacity(0.3f, true); // the saved value stays the first one
    pool.add(Color::white, nullptr, rect(Rect(0, 0, 4, 4)));
    pool.add(Color::white, nullptr, rect(Rect(4, 0, 4, 4)));
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_FLOAT_EQ(objects()[0].state.opacity, 0.3f);
    EXPECT_FLOAT_EQ(objects()[1].state.opacity, 0.8f);
}

struct StateHashCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything and work on the
    // pool they are given.
    void (*change)(DrawPool&);
    // True when the change must give a new hash and so break the batch.
    bool changesHash;
};

class StateHashes : public ::testing::TestWithParam<StateHashCase>
{};

// Draws once, applies the change and draws again, reading the hash after each draw. The object
// count checks the same thing from the batching side: a changed hash gives two objects, an equal
// one lets the second draw join the first.
TEST_P(StateHashes, OnlyRealChangesChangeTheStateHash)
{
    DrawPool pool(DrawPoolType::LIGHT);
    pool.add(Color::white, nullptr, rect(Rect(0, 0, 4, 4)));
    const uint64_t base = pool.getCurrentState().hash;
    GetParam().change(pool);
    pool.add(Color::white, nullptr, rect(Rect(4, 0, 4, 4)));
    EXPECT_EQ(pool.getCurrentState().hash != base, GetParam().changesHash) << GetParam().name;
    EXPECT_EQ(pool.getObjects(DrawOrder::FIRST).size(), GetParam().changesHash ? 2u : 1u) << GetParam().name;
}

// Setting a value that is already in force (opacity 1, composition mode 0, a shift by zero, a
// scale of 1) must not break a batch. The names go to GoogleTest unchanged, so they may hold
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    DrawPool, StateHashes,
    ::testing::Values(StateHashCase{"opacity1", [](DrawPool& p) { p.setOpacity(1.0f); }, false},
                      StateHashCase{"opacity099", [](DrawPool& p) { p.setOpacity(0.99f); }, true},
                      StateHashCase{"compositionDefault", [](DrawPool& p) { p.setCompositionMode(0); }, false},
                      StateHashCase{"composition", [](DrawPool& p) { p.setCompositionMode(3); }, true},
                      StateHashCase{"blend", [](DrawPool& p) { p.setBlendEquation(GL_FUNC_SUBTRACT); }, true},
                      StateHashCase{"clip", [](DrawPool& p) { p.setClipRect(Rect(0, 0, 10, 10)); }, true},
                      StateHashCase{"translate", [](DrawPool& p) { p.translate(5, 0); }, true},
                      StateHashCase{"translateZero", [](DrawPool& p) { p.translate(0, 0); }, false},
                      StateHashCase{"scaleOne", [](DrawPool& p) { p.scale(1.0f); }, false},
                      StateHashCase{"scale", [](DrawPool& p) { p.scale(2.0f); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both clips start at (10, 10), so a hash built from the corner alone would be equal and the
// second draw would join the first, clipped to 50 by 50 instead of 20 by 20.
TEST_F(DrawPoolTest, ClipRectanglesOfOneCornerButDifferentSizesAreNotMerged)
{
    pool.setClipRect(Rect(10, 10, 50, 50));
    pool.add(Color::white, nullptr, rect(Rect(0, 0, 100, 100)));
    pool.setClipRect(Rect(10, 10, 20, 20));
    pool.add(Color::white, nullptr, rect(Rect(0, 0, 100, 100)));
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects()[0].state.clipRect, Rect(10, 10, 50, 50));
    EXPECT_EQ(objects()[1].state.clipRect, Rect(10, 10, 20, 20));
    EXPECT_NE(stdext::hashRect(Rect(10, 10, 50, 50)), stdext::hashRect(Rect(10, 10, 20, 20)));
}

TEST(DrawPoolHashes, PointHashFollowsItsFormula)
{
    // ((x * 76963) ^ 0x1E8537) * 54059 ^ (y * 76963), 32-bit products sign-extended.
    EXPECT_EQ(stdext::hashPoint(0, 0), 0x1E8537ull * 54059ull);
    EXPECT_EQ(stdext::hashPoint(1, 2), ((76963ull ^ 0x1E8537ull) * 54059ull) ^ (2ull * 76963ull));
    // A negative product is widened to 64 bits with its sign, which sets the whole upper half
    // before the XOR; plain 32-bit widening would give another hash.
    const auto negX = static_cast<uint64_t>(int64_t{-76963});
    EXPECT_EQ(stdext::hashPoint(-1, 0), (negX ^ 0x1E8537ull) * 54059ull);
    // 30000 * 76963 overflows 32 bits and wraps to a negative value.
    const auto wrapped = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(30000u * 76963u)));
    // The product 2308890000 is above the 32-bit signed limit of 2147483647 and wraps to
    // -1986077296. The expected value is worked out in unsigned arithmetic, because signed
    // overflow is undefined.
    EXPECT_EQ(stdext::hashPoint(0, 30000), (0x1E8537ull * 54059ull) ^ wrapped);
}

// With frame buffering on, a second identical draw adds nothing, so the object keeps 12 floats. An
// ordinary pool records both draws and ends with 24.
TEST_F(DrawPoolTest, FrameBufferPoolDropsARepeatedIdenticalDraw)
{
    DrawPool fb(DrawPoolType::FOREGROUND);
    fb.setFrameBuffered(true);
    fb.add(Color::white, nullptr, rect(Rect(0, 0, 4, 4)));
    fb.add(Color::white, nullptr, rect(Rect(0, 0, 4, 4)));
    ASSERT_EQ(fb.getObjects(DrawOrder::FIRST).size(), 1u);
    EXPECT_EQ(fb.getObjects(DrawOrder::FIRST)[0].coords->getVertexArray().floatCount(), 12u);

    // Prepared coordinates are never dropped; a pool without frame buffer drops nothing.
    auto coords = std::make_shared<CoordsBuffer>();
    coords->addRect(Rect(0, 0, 4, 4));
    fb.add(Color::white, nullptr, Method(), coords);
    fb.add(Color::white, nullptr, Method(), coords);
    // The one rectangle kept above plus two draws of the same prepared buffer: 3 * 12 = 36 floats,
    // all in one object because the state is equal.
    EXPECT_EQ(fb.getObjects(DrawOrder::FIRST)[0].coords->getVertexArray().floatCount(), 36u);
    pool.add(Color::white, nullptr, rect(Rect(0, 0, 4, 4)));
    pool.add(Color::white, nullptr, rect(Rect(0, 0, 4, 4)));
    EXPECT_EQ(objects()[0].coords->getVertexArray().floatCount(), 24u);
}

// A frame-buffer pool's frame hash after drawing one thing: equal hashes mean an "unchanged" frame.
uint64_t frameHashOf(void (*draw)(DrawPool&))
{
    // A new pool for each call means the hash depends on this draw alone and two results can be
    // compared.
    DrawPool pool(DrawPoolType::FOREGROUND);
    pool.setFrameBuffered(true);
    draw(pool);
    return pool.getCurrentFrameHash();
}

// Compares frame hashes in pairs that differ in one property: the position of an outline, the size
// of a rectangle, or the position of prepared coordinates. If a hash missed one of these, a
// changed frame would count as unchanged.
TEST(DrawPoolFrameHash, MovedOrResizedObjectsChangeTheFrameHash)
{
    const auto boundingAt = [](DrawPool& p, const Rect& r) {
        Method m = rect(r, Rect(), MethodType::BOUNDING_RECT);
        m.intValue = 2;
        p.add(Color::white, nullptr, m);
    };
    const uint64_t bounding = frameHashOf([](DrawPool& p) {
        Method m = rect(Rect(0, 0, 40, 40), Rect(), MethodType::BOUNDING_RECT);
        m.intValue = 2;
        p.add(Color::white, nullptr, m);
    });
    // frameHashOf takes a plain function pointer, so it can't accept a lambda that captures
    // boundingAt. This pool is set up by hand with the same type and frame buffering, which leaves
    // the rectangle as the one difference.
    DrawPool moved(DrawPoolType::FOREGROUND);
    moved.setFrameBuffered(true);
    boundingAt(moved, Rect(30, 30, 40, 40));
    EXPECT_NE(bounding, moved.getCurrentFrameHash()) << "a moved outline must not look unchanged";

    const uint64_t small = frameHashOf([](DrawPool& p) { p.add(Color::white, nullptr, rect(Rect(0, 0, 10, 10))); });
    const uint64_t large = frameHashOf([](DrawPool& p) { p.add(Color::white, nullptr, rect(Rect(0, 0, 20, 10))); });
    EXPECT_NE(small, large) << "a resized rectangle must not look unchanged";

    // The method is a default one in both text cases, so the difference in hash has to come from
    // the vertices inside the buffer.
    const uint64_t textA = frameHashOf([](DrawPool& p) {
        auto c = std::make_shared<CoordsBuffer>();
        c->addRect(Rect(0, 0, 8, 8));
        p.add(Color::white, nullptr, Method(), c);
    });
    const uint64_t textB = frameHashOf([](DrawPool& p) {
        auto c = std::make_shared<CoordsBuffer>();
        c->addRect(Rect(50, 0, 8, 8));
        p.add(Color::white, nullptr, Method(), c);
    });
    EXPECT_NE(textA, textB) << "moved prepared coordinates must not look unchanged";
    // The opposite check: the same draw in another pool gives the same hash. Without it, a hash
    // that differed on each call would pass the comparisons above.
    EXPECT_EQ(small, frameHashOf([](DrawPool& p) { p.add(Color::white, nullptr, rect(Rect(0, 0, 10, 10))); }));
}

// Records five draws in shuffled order and checks the joined result. Red and blue are placed so
// that neighbours differ everywhere except at the seam after the flushed part, where two reds meet
// and become one object of 24 floats. That turns five draws into four objects.
TEST_F(DrawPoolTest, HandOverJoinsListsInOrderAfterTheFlushedObjects)
{
    const Color red(255, 0, 0, 255);
    const Color blue(0, 0, 255, 255);
    // Recorded in reverse draw order; the flushed part comes first whatever its order.
    pool.setDrawOrder(DrawOrder::FIFTH);
    pool.add(red, nullptr, rect(Rect(0, 0, 1, 1)));
    // Moves what was recorded so far to the flushed objects, which keeps this red draw ahead of
    // later ones even though its draw order is the last used here.
    pool.flush();
    pool.add(blue, nullptr, rect(Rect(1, 0, 1, 1))); // list 4
    pool.setDrawOrder(DrawOrder::THIRD);
    pool.add(red, nullptr, rect(Rect(2, 0, 1, 1)));
    pool.setDrawOrder(DrawOrder::SECOND);
    pool.add(blue, nullptr, rect(Rect(3, 0, 1, 1))); // list 1
    pool.resetDrawOrder();
    pool.add(red, nullptr, rect(Rect(4, 0, 1, 1))); // list 0
    pool.handOver();

    const auto& ready = pool.getReadyObjects();
    // flushed red | list 0 red (joined into it) | list 1 blue | list 2 red | list 4 blue
    ASSERT_EQ(ready.size(), 4u);
    EXPECT_EQ(ready[0].state.color.rgba(), red.rgba());
    EXPECT_EQ(ready[0].coords->getVertexArray().floatCount(), 24u) << "seam between flushed and list 0 joined";
    EXPECT_EQ(ready[1].state.color.rgba(), blue.rgba());
    EXPECT_EQ(ready[2].state.color.rgba(), red.rgba());
    EXPECT_EQ(ready[3].state.color.rgba(), blue.rgba());
    // The x position 1 identifies the blue rectangle of list 4; the colour alone would also fit
    // the one from list 1, at x = 3.
    EXPECT_FLOAT_EQ(ready[3].coords->getVertexArray().vertices()[0], 1.0f);
    // Handing over leaves each list and the flushed part empty, so the next frame starts from
    // nothing.
    for (std::size_t i = 0; i < DrawPool::kDrawOrders; ++i)
        EXPECT_TRUE(pool.getObjects(static_cast<DrawOrder>(i)).empty());
    EXPECT_TRUE(pool.getFlushedObjects().empty());
    EXPECT_TRUE(pool.hasNewFrame());
}

// Checks the exact floats for each method type. Rect::fromCoords takes inclusive corners, so (1,
// 2, 3, 4) is 3 by 3 and its exclusive far edges lie at 4 and 5.
TEST_F(DrawPoolTest, MethodsGenerateTheirCoordinates)
{
    struct Case
    {
        Method method;
        std::vector<float> vertices;
        std::vector<float> texCoords;
    };
    Method triangle;
    triangle.type = MethodType::TRIANGLE;
    triangle.a = {1, 2};
    triangle.b = {3, 4};
    triangle.c = {5, 6};
    Method bounding = rect(Rect::fromCoords(0, 0, 9, 9), Rect(), MethodType::BOUNDING_RECT);
    // The thickness of the outline in a bounding rectangle.
    bounding.intValue = 2;
    // The upside-down case swaps top and bottom in the positions and keeps the texture
    // coordinates. In the outline each band leaves one corner to its neighbour: the top one stops
    // at x = 8, where the right one starts. The bands touch but don't overlap, so a
    // semi-transparent outline isn't drawn twice at the corners.
    const std::vector<Case> cases = {
        {rect(Rect::fromCoords(1, 2, 3, 4), Rect::fromCoords(0, 0, 2, 2)),
         {1, 2, 4, 2, 1, 5, 1, 5, 4, 2, 4, 5},
         {0, 0, 3, 0, 0, 3, 0, 3, 3, 0, 3, 3}},
        // Mirrored top to bottom over the whole destination.
        {rect(Rect::fromCoords(1, 2, 3, 4), Rect::fromCoords(0, 0, 2, 2), MethodType::UPSIDEDOWN_RECT),
         {1, 5, 4, 5, 1, 2, 1, 2, 4, 5, 4, 2},
         {0, 0, 3, 0, 0, 3, 0, 3, 3, 0, 3, 3}},
        {triangle, {1, 2, 3, 4, 5, 6}, {}},
        // Top, right, bottom and left bands of width 2.
        {bounding,
         {0, 0, 8, 0, 0, 2, 0, 2, 8, 0, 8, 2,   8, 0, 10, 0, 8, 8, 8, 8, 10, 0, 10, 8,
          2, 8, 10, 8, 2, 10, 2, 10, 10, 8, 10, 10,  0, 2, 2, 2, 0, 10, 0, 10, 2, 2, 2, 10},
         {}},
    };
    // Each case gets its own pool, so its coordinates are the sole content of the one object.
    // Triangles and outlines are drawn without a texture, in line with their empty list of texture
    // coordinates.
    for (const Case& c : cases) {
        DrawPool p(DrawPoolType::LIGHT);
        p.add(Color::white, c.method.type == MethodType::TRIANGLE || c.method.type == MethodType::BOUNDING_RECT ? nullptr : texture,
              c.method);
        ASSERT_EQ(p.getObjects(DrawOrder::FIRST).size(), 1u);
        const auto& coords = *p.getObjects(DrawOrder::FIRST)[0].coords;
        EXPECT_EQ(floats(coords.getVertexArray()), c.vertices) << static_cast<int>(c.method.type);
        EXPECT_EQ(floats(coords.getTextureCoordArray()), c.texCoords) << static_cast<int>(c.method.type);
    }

    // A repeated rectangle tiles the destination with the source, the last tile clipped.
    DrawPool p(DrawPoolType::LIGHT);
    // A width of 10 in steps of 4 gives columns of 4, 4 and 2 in one row, so three pieces.
    p.add(Color::white, texture, rect(Rect(0, 0, 10, 4), Rect(0, 0, 4, 4), MethodType::REPEATED_RECT));
    EXPECT_EQ(p.getObjects(DrawOrder::FIRST)[0].coords->getVertexArray().floatCount(), 3 * 12u);
}

// Two textures with copies in the same layer batch together, because the state then refers to the
// layer and no longer to either texture. The source rectangle moves by the offset of the copy, so
// a source at (0, 0) is read at (64, 0) and (96, 32).
TEST_F(DrawPoolTest, ReadyAtlasCopiesShareTheLayerTextureAndShiftTheSource)
{
    auto atlas = std::make_shared<TestAtlas>(1);
    pool.setAtlas(atlas);
    const TexturePtr other = makeTexture();
    const TexturePtr waiting = makeTexture();
    atlas->place(texture, {64, 0});
    atlas->place(other, {96, 32});

    pool.add(Color::white, texture, rect(Rect(0, 0, 32, 32), Rect(0, 0, 32, 32)));
    pool.add(Color::white, other, rect(Rect(32, 0, 32, 32), Rect(0, 0, 32, 32)));
    ASSERT_EQ(objects().size(), 1u) << "two sprites of one layer are one object";
    const auto& object = objects()[0];
    EXPECT_EQ(object.state.texture, nullptr) << "a layer is recorded by name only";
    EXPECT_EQ(object.state.textureMatrixId, atlas->layer()->getTextureMatrixIndex());
    const std::vector<float> tex = floats(object.coords->getTextureCoordArray());
    EXPECT_EQ(tex[0], 64.0f);
    // Index 12 is where the second rectangle's coordinates begin, after the 12 floats of the
    // first.
    EXPECT_EQ(tex[12], 96.0f);
    EXPECT_EQ(tex[13], 32.0f);

    // A texture whose copy is not ready is drawn from itself, with its own coordinates.
    pool.add(Color::white, waiting, rect(Rect(64, 0, 32, 32), Rect(0, 0, 32, 32)));
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects()[1].state.texture, waiting);
    EXPECT_EQ(objects()[1].coords->getTextureCoordArray().vertices()[0], 0.0f);
}

// Tries more nested binds than the state stack holds, then as many releases. A refused bind
// returns false, and the surplus releases must not move the state index or the depth below their
// starting values.
TEST_F(DrawPoolTest, FrameBuffersNestUpToTheStateStackAndNoFurther)
{
    int accepted = 0;
    for (int i = 0; i < 12; ++i)
        accepted += pool.bindFrameBuffer(Size(8, 8)) ? 1 : 0;
    // The base state takes one place on the stack, which leaves one less than its size for nested
    // frame buffers.
    EXPECT_EQ(accepted, static_cast<int>(DrawPool::kStateStackSize) - 1);
    EXPECT_EQ(pool.getStateIndex(), DrawPool::kStateStackSize - 1);
    // Draws inside a frame buffer carry the bind in their state.
    pool.add(Color::white, nullptr, rect(Rect(0, 0, 4, 4)));
    EXPECT_NE(pool.getCurrentState().hash, 0u);
    for (int i = 0; i < 12; ++i)
        pool.releaseFrameBuffer(Rect(0, 0, 8, 8));
    EXPECT_EQ(pool.getStateIndex(), 0u);
    // A depth of -1 means that no frame buffer is bound.
    EXPECT_EQ(pool.getFrameBufferDepth(), -1);
    // One bind and one release action per accepted level, plus the draw.
    EXPECT_EQ(objects().size(), static_cast<std::size_t>(2 * accepted + 1));
    // A release without a bind is ignored.
    pool.releaseFrameBuffer(Rect(0, 0, 8, 8));
    EXPECT_EQ(pool.getFrameBufferDepth(), -1);
}

// Follows the coordinate buffers through two frames. The first hand-over moves two of them to the
// ready list, so none is free. The second replaces that untaken frame and returns its two buffers
// to the free list. Asking for a buffer takes one of them, already emptied, and leaves one.
TEST_F(DrawPoolTest, CoordinatesBuffersAreRecycled)
{
    pool.add(Color::white, nullptr, rect(Rect(0, 0, 4, 4)));
    pool.add(Color(1, 2, 3, 4), nullptr, rect(Rect(0, 0, 4, 4)));
    pool.handOver();
    EXPECT_EQ(pool.getFreeCoordsBufferCount(), 0u);
    pool.add(Color::white, nullptr, rect(Rect(0, 0, 4, 4)));
    pool.handOver(); // the first frame was never taken: it is dropped, its buffers kept
    EXPECT_EQ(pool.getFreeCoordsBufferCount(), 2u);
    ASSERT_EQ(pool.getReadyObjects().size(), 1u);
    auto buffer = pool.getCoordsBuffer();
    EXPECT_TRUE(buffer->isEmpty());
    EXPECT_EQ(pool.getFreeCoordsBufferCount(), 1u);
}

// Pushes save the current matrix and pops bring it back, even if the matrix was replaced in
// between. The translation sits at indices 6 and 7.
TEST_F(DrawPoolTest, TransformsMultiplyAndRestore)
{
    pool.pushTransformMatrix();
    pool.translate(10, 20);
    EXPECT_FLOAT_EQ(pool.getCurrentState().transformMatrix[6], 10.0f);
    EXPECT_FLOAT_EQ(pool.getCurrentState().transformMatrix[7], 20.0f);
    pool.pushTransformMatrix();
    // Starts from the identity, so that the checks see the rotation without the earlier shift by
    // (10, 20).
    pool.getCurrentState().transformMatrix = Matrix3();
    pool.rotate(Point(5, 5), static_cast<float>(M_PI / 2));
    // A reference to the live state, not a copy: after the pops below, apply would use the
    // restored matrix.
    const Matrix3& m = pool.getCurrentState().transformMatrix;
    // Multiplies the point as a row vector, which is why the shift is read from the third row of
    // the matrix. Relative to the centre, (6, 5) is (1, 0); a quarter turn makes it (0, 1), which
    // is (5, 6) again in full coordinates.
    const auto apply = [&m](float x, float y) { return std::pair(x * m[0] + y * m[3] + m[6], x * m[1] + y * m[4] + m[7]); };
    // The centre stays, and a quarter turn takes (6, 5) to (5, 6).
    EXPECT_NEAR(apply(5, 5).first, 5.0f, 1e-4);
    EXPECT_NEAR(apply(5, 5).second, 5.0f, 1e-4);
    EXPECT_NEAR(apply(6, 5).first, 5.0f, 1e-4);
    EXPECT_NEAR(apply(6, 5).second, 6.0f, 1e-4);
    pool.popTransformMatrix();
    EXPECT_FLOAT_EQ(pool.getCurrentState().transformMatrix[6], 10.0f);
    pool.popTransformMatrix();
    EXPECT_TRUE(pool.getCurrentState().transformMatrix.isIdentity());
    pool.popTransformMatrix(); // an empty stack is left alone
    EXPECT_TRUE(pool.getCurrentState().transformMatrix.isIdentity());
}

// Walks through the conditions in order, each step building on the delays set before it. The
// shorter of the normal and the temporary delay counts: 50 beats 100, but 150 doesn't.
TEST_F(DrawPoolTest, RepaintTimingFollowsTheEffectiveDelay)
{
    EXPECT_FALSE(pool.canRepaint()) << "no delay: never by time";
    pool.setRefreshDelay(100);
    pool.setLastRepaintTime(g_clock.millis());
    EXPECT_FALSE(pool.canRepaint());
    pool.setTemporaryRefreshDelay(50);
    EXPECT_EQ(pool.getEffectiveRefreshDelay(), 50);
    pool.setTemporaryRefreshDelay(150);
    EXPECT_EQ(pool.getEffectiveRefreshDelay(), 100);
    // Moves the last repaint back by exactly the effective delay, so reaching the delay is already
    // enough and the test needs no waiting.
    pool.setLastRepaintTime(g_clock.millis() - 100);
    EXPECT_TRUE(pool.canRepaint());
    pool.handOver();
    EXPECT_FALSE(pool.canRepaint()) << "a frame the main thread has not taken blocks the next";
    // Taking a frame succeeds once for each hand-over; the second call finds no new frame and
    // returns false.
    EXPECT_TRUE(pool.takeFrame());
    EXPECT_FALSE(pool.takeFrame());
}
