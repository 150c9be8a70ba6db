// A page built under the HTML test fixture and drawn on the shared GL context: the parent spans the
// whole surface, `settle` runs the HTML pass out, and `drawParent` draws the parent's tree into the
// surface, where glstage's probes read it.
#pragma once

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/texturemanager.h"
#include "html/htmlbuildfixture.h"
#include "support/glstage.h"

namespace htmltest {

class HtmlDrawTest : public HtmlBuildTest
{
protected:
    static constexpr int kSize = glstage::kSurfaceSize;

    void SetUp() override
    {
        HtmlBuildTest::SetUp();
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        glstage::initSharedGraphics();
        glstage::beginScreen();
        glstage::openDrawPools(kSize);
        g_textures.init();
        m_parent->setRect(Rect(0, 0, kSize, kSize));
    }

    void TearDown() override
    {
        HtmlBuildTest::TearDown();
        g_textures.terminate();
        g_drawPool.terminate();
        g_renderDispatcher.poll();
        g_painter.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Until the HTML pass has no run posted and the layouts it owes have run; bounded.
    void settle()
    {
        int quiet = 0;
        for (int i = 0; i < 200 && quiet <= 3; ++i) {
            poll();
            quiet = UIWidget::isHtmlUpdateScheduled() ? 0 : quiet + 1;
        }
    }

    void drawParent()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { m_parent->draw(Rect(0, 0, kSize, kSize), DrawPoolType::FOREGROUND); });
        DrawPool* pool = g_drawPool.get(DrawPoolType::LIGHT);
        ASSERT_TRUE(pool->takeFrame());
        pool->replay();
    }
};

} // namespace htmltest
