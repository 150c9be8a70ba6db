// Ghost mode from the logic thread: the painter's opacity changes only when the main thread runs the
// posted event.
#include <gtest/gtest.h>

#include <thread>

#include "../../graphics/gltest.h"
#include "client/world/map.h"
#include "core/eventdispatcher.h"
#include "graphics/painter.h"

namespace {

using GhostModeGlTest = GlTest;

TEST_F(GhostModeGlTest, OpacityReachesThePainterOnTheRenderQueue)
{
    g_renderDispatcher.poll();
    ASSERT_FLOAT_EQ(g_painter->getOpacity(), 1.0f);
    // Scripts call it on the logic thread: the painter is touched only by the main thread's poll.
    std::thread([] { g_map.beginGhostMode(0.4f); }).join();
    EXPECT_FLOAT_EQ(g_painter->getOpacity(), 1.0f) << "not before the main thread's poll";
    g_renderDispatcher.poll();
    EXPECT_FLOAT_EQ(g_painter->getOpacity(), 0.4f);
    std::thread([] { g_map.endGhostMode(); }).join();
    g_renderDispatcher.poll();
    EXPECT_FLOAT_EQ(g_painter->getOpacity(), 1.0f);
}

} // namespace
