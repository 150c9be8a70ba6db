// Fixture of the widget drawing tests: a real GL context under Xvfb, the draw pools, a resource search
// path in a temporary folder, and a widget subtree recorded as the foreground UI pool would and
// replayed onto the screen for pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/texturemanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "support/glstage.h"
#include "support/pngwriter.h"
#include "ui/uitest.h"

namespace {

using glstage::Rgba;
constexpr int kSize = glstage::kSurfaceSize;
const Rgba kBlack{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kGreen{0, 255, 0, 255};

class WidgetDrawTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        glstage::initSharedGraphics();
        glstage::beginScreen();
        glstage::openDrawPools(kSize);
        g_resources.init("uidraw_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        g_textures.init();
    }

    void TearDown() override
    {
        UiTest::TearDown();
        g_textures.terminate();
        g_resources.terminate();
        g_drawPool.terminate();
        g_renderDispatcher.poll();
        g_painter.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Records the widget's subtree as the foreground UI pool would, runs `between` (work that must
    // not reach the recorded frame), and replays it onto the screen; the draws the replay issued.
    static std::size_t drawWidget(const UIWidgetPtr& widget, const std::function<void()>& between = nullptr)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.preDraw(DrawPoolType::LIGHT,
                           [&] { widget->draw(Rect(0, 0, kSize, kSize), DrawPoolType::FOREGROUND); });
        if (between)
            between();
        DrawPool* pool = g_drawPool.get(DrawPoolType::LIGHT);
        EXPECT_TRUE(pool->takeFrame());
        return pool->replay();
    }

    static Rgba pixel(int x, int y) { return glstage::readPixel(x, y); }

    static ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 2)
    {
        return glstage::near(actual, expected, tolerance);
    }

    // A solid PNG under the search path, by its resource name.
    std::string solidPng(const std::string& name, uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
    {
        m_tmp.write(name, testpng::encodeRgba(w, h, testpng::solid(w, h, r, g, b, 255)));
        return "/" + name;
    }

    TempDir m_tmp;
};

} // namespace
