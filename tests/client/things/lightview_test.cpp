// The light view's sizing and its collection of light sources: merging, the per-frame keys and the
// opacity of the draw state.
#include <gtest/gtest.h>

#include "client/view/lightview.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"

namespace {

// Gives each test its own view on a freshly created light pool. Sources are added through frame(),
// because the view reads the draw state of the pool that is current during the add.
class LightViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pools must exist before the view is handed one, so this order matters.
        g_drawPool.createPools();
        view.setPool(g_drawPool.get(DrawPoolType::LIGHT));
    }
    void TearDown() override { g_drawPool.terminate(); }

    // Runs the adds inside one light-pool frame, as the map view's preparation does.
    void frame(const std::function<void()>& adds) { g_drawPool.preDraw(DrawPoolType::LIGHT, adds); }

    LightView view;
};

TEST_F(LightViewTest, SourcesMergeAtTheSamePointAndColour)
{
    // Colour 7 arrives with 3, 5 and 2 and keeps the strongest, 5, whatever the order. Colour 8 at
    // the same point gets an entry of its own, and intensity 0 adds nothing.
    frame([&] {
        view.addLightSource(Point(10, 20), Light{3, 7});
        view.addLightSource(Point(10, 20), Light{5, 7});
        view.addLightSource(Point(10, 20), Light{2, 7});
        view.addLightSource(Point(10, 20), Light{4, 8});
        view.addLightSource(Point(30, 20), Light{0, 8});
    });
    ASSERT_EQ(view.getSources().size(), 2u);
    EXPECT_EQ(view.getSources()[0].intensity, 5);
    EXPECT_EQ(view.getSources()[1].color, 8);

    view.clearSources();
    view.setEnabled(false);
    frame([&] { view.addLightSource(Point(1, 1), Light{9, 1}); });
    EXPECT_TRUE(view.getSources().empty()) << "disabled";
}

TEST_F(LightViewTest, TheDrawStateOpacityIsStoredAndKeyed)
{
    frame([&] {
        // The opacity is taken when the source is added, so it has to be set first.
        g_drawPool.setOpacity(0.5f);
        view.addLightSource(Point(5, 5), Light{4, 9});
    });
    ASSERT_EQ(view.getSources().size(), 1u);
    EXPECT_FLOAT_EQ(view.getSources()[0].opacity, 0.5f);
    EXPECT_NE(LightView::lightKey(Point(5, 5), Light{4, 9}, 0.5f), LightView::lightKey(Point(5, 5), Light{4, 9}, 1.0f));
    EXPECT_EQ(LightView::lightKey(Point(5, 5), Light{4, 9}, 1.0f), LightView::lightKey(Point(5, 5), Light{4, 9}, 2.0f))
        << "opacity counts only below 1";
    // 0.0 and -0.0 compare equal but differ in their bits, so a key made from the raw bits would
    // tell them apart.
    EXPECT_EQ(LightView::lightKey(Point(5, 5), Light{4, 9}, 0.0f), LightView::lightKey(Point(5, 5), Light{4, 9}, -0.0f));
}

TEST_F(LightViewTest, ResizeStoresSizesAndEmptiesTheSources)
{
    // Sized before any texture exists: the texture follows the first ready pixels on the main thread.
    view.resize(Size(10, 8), 32);
    EXPECT_EQ(view.getMapSize(), Size(10, 8));
    // 10 x 8 gives 80 tiles, and four bytes for each make 320 in both pixel buffers.
    EXPECT_EQ(view.getTiles().size(), 80u);
    EXPECT_EQ(view.getPixels(0).size(), 320u);
    EXPECT_EQ(view.getPixels(1).size(), 320u);

    frame([&] { view.addLightSource(Point(1, 2), Light{3, 4}); });
    view.resize(Size(10, 8), 32);
    EXPECT_EQ(view.getSources().size(), 1u) << "the same sizes keep the sources";
    // A new tile size alone is enough to drop the sources.
    view.resize(Size(10, 8), 16);
    EXPECT_TRUE(view.getSources().empty());
    EXPECT_EQ(view.getTileSize(), 16);

    // A negative width must count as empty, not turn into a huge unsigned size.
    view.resize(Size(-3, 8), 16);
    EXPECT_TRUE(view.getTiles().empty());
    EXPECT_TRUE(view.getPixels(0).empty());
}

} // namespace
