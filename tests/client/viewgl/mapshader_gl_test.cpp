// The map view with a GL context: the map shader's fades (programs need GL) and the map drawn into
// real pools and read back as pixels.
#include <GLES2/gl2.h>

#include "../view/mapviewfixture.h"
#include "core/eventdispatcher.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "support/glstage.h"

namespace viewtest {
namespace {

// The world fixture on the shared headless context.
class MapShaderGlTest : public MapViewTest
{
protected:
    static void SetUpTestSuite() { glstage::initSharedGraphics(); }

    void SetUp() override
    {
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        MapViewTest::SetUp();
    }

    void TearDown() override
    {
        g_renderDispatcher.poll();
        MapViewTest::TearDown();
    }
};

TEST_F(MapShaderGlTest, ShaderSwitchesAtOnceOrFadesOutThenIn)
{
    auto first = std::make_shared<PainterShaderProgram>();
    auto second = std::make_shared<PainterShaderProgram>();

    view->applyShader(first, 0.0f, 0.0f, Position(1, 1, 7));
    EXPECT_EQ(view->getShader(), first);
    EXPECT_FALSE(view->isSwitchingShader());
    EXPECT_FLOAT_EQ(view->advanceShaderFade(m_clock.millis()), 1.0f);

    view->applyShader(second, 0.5f, 1.0f, Position(1, 1, 7));
    EXPECT_TRUE(view->isSwitchingShader());
    EXPECT_EQ(view->getNextShader(), second);
    EXPECT_NEAR(view->advanceShaderFade(m_clock.millis() + 250), 0.75f, 1e-4);
    EXPECT_NEAR(view->advanceShaderFade(m_clock.millis() + 750), 0.25f, 1e-4);
    EXPECT_EQ(view->getShader(), first);
    // Past the fade-out the switch happens and the new shader fades in from 0.
    const int64_t switchAt = m_clock.millis() + 1001;
    EXPECT_FLOAT_EQ(view->advanceShaderFade(switchAt), 0.0f);
    EXPECT_EQ(view->getShader(), second);
    EXPECT_FALSE(view->isSwitchingShader());
    EXPECT_NEAR(view->advanceShaderFade(switchAt + 250), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(view->advanceShaderFade(switchAt + 900), 1.0f);
}

TEST_F(MapShaderGlTest, ASwitchWithoutFadeInNeverGoesBelowZero)
{
    auto first = std::make_shared<PainterShaderProgram>();
    view->applyShader(first, 0.0f, 0.0f, Position());
    view->applyShader(nullptr, 0.0f, 1.0f, Position());
    EXPECT_FLOAT_EQ(view->advanceShaderFade(m_clock.millis() + 5000), 0.0f);
    EXPECT_EQ(view->getShader(), nullptr);
    EXPECT_FLOAT_EQ(view->advanceShaderFade(m_clock.millis() + 5001), 1.0f);
}

} // namespace
} // namespace viewtest
