// The process-wide GL facts that more than one thread touches.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "graphics/graphics.h"

namespace {

// A resize on the logic thread writes the viewport while the main thread reads it for the frame: a
// reader must always get one whole size, never the width of one with the height of another.
TEST(GraphicsTest, ViewportSizeIsReadWhole)
{
    Graphics graphics;
    EXPECT_EQ(graphics.getViewportSize(), Size(-1, -1));

    constexpr int kWrites = 20000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kWrites; ++i)
            graphics.setViewportSize(i % 2 ? Size(1, 1) : Size(-70000, -70000));
        done.store(true);
    });
    int torn = 0;
    while (!done.load()) {
        const Size size = graphics.getViewportSize();
        torn += size.width() != size.height();
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(graphics.getViewportSize(), Size(1, 1));

    graphics.setViewportSize(Size(1280, 1024));
    EXPECT_EQ(graphics.getViewportSize(), Size(1280, 1024));
}

} // namespace
