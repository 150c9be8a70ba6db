// Scripts on the logic thread reading the window, setting key delays, reading the atlas statistics
// and driving the shader registry while the main thread runs its render-loop work on the same
// objects: key input and key repeat, pointer input, atlas flushes and the render dispatcher's polls.
// No GL driver: the atlases hold no layer and the posted GL steps find GL down, so this runs under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/clock.h"
#include "core/thread.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "graphics/textureatlas.h"
#include "platform/platformwindow.h"
#include "script/bindings/bindingstest.h"

namespace {

constexpr const char* kScript = R"(
for i = 1, 300 do
  local size = g_window.getSize()
  local pos = g_window.getPosition()
  local mouse = g_window.getMousePosition()
  sum = (sum or 0) + size.width + pos.x + mouse.x + g_window.getWidth() + g_window.getHeight() + g_window.getX()
      + g_window.getY() + g_window.getKeyboardModifiers() + g_window.getDisplayDensity()
      + g_window.getUnmaximizedSize().width + g_window.getUnmaximizedPos().x
  pressed = g_window.isKeyPressed(40) or g_window.isMouseButtonPressed(0) or g_window.isMouseButtonPressed(1)
      or g_window.isVisible() or g_window.hasFocus() or g_window.isFullscreen() or g_window.isMaximized()
  g_window.setKeyDelay(40, 1 + i % 40)
  stats = g_atlas.getStats()
  g_shaders.createShader('fx' .. i % 4, i % 2 == 0)
  g_shaders.createFragmentShaderFromCode('code' .. i % 4, 'void main() {}', false)
  g_shaders.setupMapShader('fx1')
  g_shaders.addMultiTexture('fx1', '/texture.png')
  found = g_shaders.getShader('fx' .. i % 4)
  if found then found:addMultiTexture('/texture.png') end
  if i % 50 == 0 then g_shaders.clear() end
end
)";

class GraphicsBindingsThreadsTest : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        // Posts from the logic thread need the render dispatcher's queues (an earlier test may have
        // shut it down).
        if (g_renderDispatcher.getQueueCount() == 0 || g_renderDispatcher.isDisabled())
            g_renderDispatcher.init();
        DrawPoolManager::setAtlasFactory(&TextureAtlas::create);
        g_drawPool.createPools(256, 128);
    }

    void TearDown() override
    {
        g_drawPool.terminate();
        DrawPoolManager::setAtlasFactory(nullptr);
        g_renderDispatcher.poll();
        g_shaders.clear();
        BindingsTest::TearDown();
    }
};

TEST_F(GraphicsBindingsThreadsTest, ScriptsReadAndPostWhileTheMainThreadRenders)
{
    ASSERT_NE(g_drawPool.get(DrawPoolType::MAP)->getAtlas(), nullptr);
    std::atomic<bool> done{false};
    std::thread logic([&] {
        designateLuaThread(stdext::getThreadId());
        run(kScript);
        designateLuaThread(-1);
        done.store(true);
    });

    // The render loop's work on the same objects until the script is through (bounded all the same).
    constexpr Fw::Key kKey = static_cast<Fw::Key>(40);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int64_t now = g_clock.millis();
    for (int frame = 0; !done.load() && std::chrono::steady_clock::now() < deadline; ++frame) {
        g_renderDispatcher.poll();
        if (frame % 2 == 0)
            g_window.handleKeyDown(kKey);
        now += 3;
        g_window.updateKeyRepeat(now);
        if (frame % 2 == 1)
            g_window.handleKeyUp(kKey);
        g_window.handleMouseMove(Point(frame % 100, frame % 50));
        if (frame % 3 == 0)
            g_window.handleMousePress(Fw::MouseLeftButton);
        else
            g_window.handleMouseRelease(Fw::MouseLeftButton);
        for (const DrawPoolType type : {DrawPoolType::MAP, DrawPoolType::FOREGROUND})
            if (DrawPool* pool = g_drawPool.get(type); pool && pool->getAtlas())
                pool->getAtlas()->flush();
    }
    logic.join();
    ASSERT_TRUE(done.load()) << "the script never finished";
    g_renderDispatcher.poll();
    g_window.releaseAllKeys();

    EXPECT_EQ(g_window.getKeyDelay(40), 1 + 300 % 40);
    EXPECT_EQ(eval<std::string>("stats"),
              "map=size=256x256 cached=0 | nearest:layers=0 textures=0 free=0 inactive=0 | linear:layers=0 textures=0 "
              "free=0 inactive=0 | fg=size=128x128 cached=0 | nearest:layers=0 textures=0 free=0 inactive=0 | "
              "linear:layers=0 textures=0 free=0 inactive=0");
    g_window.setKeyDelay(40, PlatformWindow::kDefaultKeyRepeatDelay);
}

} // namespace
