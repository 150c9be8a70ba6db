// The X11 window with its EGL context: creation, drawing read back from the GPU, geometry and window
// states as other X clients see them, title, icon, clipboard, close requests and posted changes.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <X11/keysym.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "platform/x11/x11window.h"
#include "platform/x11/gldrivers.h"
#include "support/x11events.h"

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_client.isOpen()) << "no X display: run the tests under xvfb-run";
        x11test::initDispatchers();
        m_window.init();
        m_id = m_window.getNativeWindow();
        x11::pinLoadedGlDrivers();
        m_window.setOnResize([this](const Size& size) { m_resizes.push_back(size); });
    }

    void TearDown() override { m_window.terminate(); }

    void showAndWait()
    {
        m_window.show();
        ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return m_window.isVisible(); })) << "the window never mapped";
    }

    // Lets the server and the window settle: the client's round trip orders it after our requests.
    void settle()
    {
        m_client.sync();
        for (int i = 0; i < 5; ++i)
            m_window.poll();
    }

    bool waitForGeometry(const Rect& expected)
    {
        return x11test::pumpUntil(m_window, [&] {
            return m_client.geometry(m_id) == expected && m_window.getClientRect() == expected;
        });
    }

    x11test::X11Client m_client;
    X11Window m_window;
    unsigned long m_id = 0;
    std::vector<Size> m_resizes;
};

TEST_F(WindowTest, InitCreatesAHiddenCentredWindowWithAGlesContext)
{
    ASSERT_NE(m_id, 0u);
    EXPECT_FALSE(m_client.isViewable(m_id)) << "init must leave the window hidden";
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(m_window.getPlatformType(), "X11-EGL");

    const Size display = m_window.getDisplaySize();
    EXPECT_EQ(m_window.getDisplayWidth(), display.width());
    EXPECT_EQ(m_window.getDisplayHeight(), display.height());
    const Rect expected((display.width() - 600) / 2, (display.height() - 480) / 2, 600, 480);
    EXPECT_EQ(m_client.geometry(m_id), expected);
    EXPECT_EQ(m_window.getClientRect(), expected);
    EXPECT_EQ(m_window.getUnmaximizedSize(), Size(600, 480));
    EXPECT_EQ(m_window.getUnmaximizedPos(), expected.topLeft());

    const int version = m_window.getContextClientVersion();
    EXPECT_TRUE(version == 3 || version == 2) << version;
    if (!m_window.isContextConfigEs3() || version != 3)
        std::printf("note: the driver gave an OpenGL ES %d context (ES 3 config: %d)\n", version, m_window.isContextConfigEs3());
    const auto* glVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(glVersion, nullptr) << "no current GL context after init";
    EXPECT_EQ(std::string(glVersion).rfind("OpenGL ES", 0), 0u) << glVersion;
    EXPECT_EQ(m_client.textProperty(m_id, "WM_CLASS"), std::string("veskar\0BASED_ON_MAREL_GAME_ENGINE\0", 34));
}

GLuint compileShader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE) << "shader failed to compile";
    return shader;
}

std::array<int, 4> pixelAt(int x, int y)
{
    std::array<unsigned char, 4> rgba{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

void expectNear(const std::array<int, 4>& actual, const std::array<int, 4>& expected, const char* where)
{
    constexpr int kTolerance = 2;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], kTolerance) << where << ", channel " << i;
}

TEST_F(WindowTest, DrawsATriangleThatReadsBack)
{
    showAndWait();
    const Size size = m_window.getSize();
    glViewport(0, 0, size.width(), size.height());
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    const GLuint program = glCreateProgram();
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, "attribute vec2 a_position;\n"
                                                         "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n");
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, "precision mediump float;\n"
                                                             "void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }\n");
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    glUseProgram(program);

    // Left half of the viewport: bottom-left, top-left, and the middle of the right edge.
    const GLfloat vertices[] = {-1.0f, -1.0f, -1.0f, 1.0f, 0.0f, 0.0f};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const int w = size.width();
    const int h = size.height();
    expectNear(pixelAt(w / 8, h / 2), {255, 128, 0, 255}, "inside the triangle");
    expectNear(pixelAt(w / 4, h / 2 + h / 16), {255, 128, 0, 255}, "inside, near the tip");
    expectNear(pixelAt(w * 3 / 4, h / 2), {0, 0, 255, 255}, "right of the tip");
    expectNear(pixelAt(w / 3, h - 4), {0, 0, 255, 255}, "above the slanted edge");
    m_window.swapBuffers();

    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glDeleteProgram(program);
}

TEST_F(WindowTest, ShowMapsAndAnnouncesTheSizeHideUnmaps)
{
    showAndWait();
    EXPECT_TRUE(m_client.isViewable(m_id));
    ASSERT_FALSE(m_resizes.empty()) << "showing must announce the size even when it did not change";
    EXPECT_EQ(m_resizes.back(), Size(600, 480));

    m_window.hide();
    ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return !m_window.isVisible(); }));
    EXPECT_FALSE(m_client.isViewable(m_id));

    m_resizes.clear();
    showAndWait();
    EXPECT_EQ(m_resizes, std::vector<Size>{Size(600, 480)}) << "showing again must announce the unchanged size";
}

TEST_F(WindowTest, MaximisedStateFollowsTheWindowManager)
{
    showAndWait();
    const Rect normal = m_window.getClientRect();
    m_client.setAtomListProperty(m_id, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
    ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return m_window.isMaximized(); }));

    m_client.setAtomListProperty(m_id, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT"});
    m_resizes.clear();
    ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return !m_window.isMaximized(); }))
        << "maximised needs both directions";
    EXPECT_EQ(m_resizes, std::vector<Size>{normal.size()}) << "leaving the maximised state must be announced";
    EXPECT_EQ(m_window.getUnmaximizedSize(), normal.size());
}

TEST_F(WindowTest, ResizeKeepsTheTopLeftAndRespectsTheMinimum)
{
    showAndWait();
    const Rect before = m_window.getClientRect();

    m_window.resize({599, 800});
    settle();
    EXPECT_EQ(m_client.geometry(m_id), before) << "a width below the minimum must be ignored";

    m_resizes.clear();
    m_window.resize({800, 600});
    ASSERT_TRUE(waitForGeometry(Rect(before.topLeft(), Size(800, 600))));
    EXPECT_EQ(m_resizes, std::vector<Size>{Size(800, 600)});
    EXPECT_EQ(m_window.getUnmaximizedSize(), Size(800, 600));

    m_window.setMinimumSize({10, 10});
    m_window.resize({20, 20});
    ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return m_client.geometry(m_id).width() == 20; }));
    ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return m_window.getSize() == Size(32, 32); }))
        << "sizes below 32 x 32 are reported as 32 x 32";
    m_window.resize({8000, 5000});
    ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return m_window.getSize() == Size(7680, 4320); }))
        << "sizes above 7680 x 4320 are reported as 7680 x 4320";
}

TEST_F(WindowTest, MinimumSizeReachesTheWindowManagerHints)
{
    m_window.setMinimumSize({320, 240});
    settle();
    EXPECT_EQ(m_window.getMinimumSize(), Size(320, 240));
    const auto hints = m_client.cardinalProperty(m_id, "WM_NORMAL_HINTS");
    // flags, x, y, width, height, minimum width, minimum height, ...
    ASSERT_GE(hints.size(), 7u) << "WM_NORMAL_HINTS missing";
    EXPECT_EQ(hints[5], 320u);
    EXPECT_EQ(hints[6], 240u);
    EXPECT_EQ(m_window.getSize(), Size(600, 480)) << "the current size must not change";
}

TEST_F(WindowTest, MovePlacesTheClientArea)
{
    showAndWait();
    m_window.move({100, 50});
    ASSERT_TRUE(waitForGeometry(Rect(100, 50, 600, 480)));
    EXPECT_EQ(m_window.getPosition(), Point(100, 50));
    EXPECT_EQ(m_window.getUnmaximizedPos(), Point(100, 50));
}

TEST_F(WindowTest, MaximizeWhileHiddenMaximizesAtTheNextShow)
{
    const Rect normal = m_window.getClientRect();
    m_window.maximize();
    settle();
    EXPECT_FALSE(m_client.isViewable(m_id)) << "maximising a hidden window must not show it";
    EXPECT_TRUE(m_window.isMaximized());

    showAndWait();
    const auto states = m_client.atomListProperty(m_id, "_NET_WM_STATE");
    EXPECT_TRUE(contains(states, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(contains(states, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    // With no window manager running the window takes the display itself.
    const Size display = m_window.getDisplaySize();
    ASSERT_TRUE(waitForGeometry(Rect(0, 0, display.width(), display.height())));
    EXPECT_EQ(m_window.getUnmaximizedSize(), normal.size()) << "the unmaximized geometry must stay frozen";
    EXPECT_EQ(m_window.getUnmaximizedPos(), normal.topLeft());
}

TEST_F(WindowTest, FullscreenTakesTheDisplayAndLeavingRestoresThePlacement)
{
    showAndWait();
    m_window.move({40, 30});
    ASSERT_TRUE(waitForGeometry(Rect(40, 30, 600, 480)));

    m_window.setFullscreen(true);
    m_window.setFullscreen(true);
    EXPECT_TRUE(m_window.isFullscreen());
    const Size display = m_window.getDisplaySize();
    ASSERT_TRUE(waitForGeometry(Rect(0, 0, display.width(), display.height())));
    EXPECT_TRUE(contains(m_client.atomListProperty(m_id, "_NET_WM_STATE"), "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(m_window.getUnmaximizedPos(), Point(40, 30));

    m_window.setFullscreen(false);
    EXPECT_FALSE(m_window.isFullscreen());
    ASSERT_TRUE(waitForGeometry(Rect(40, 30, 600, 480))) << "leaving full screen must restore the placement";
    EXPECT_FALSE(contains(m_client.atomListProperty(m_id, "_NET_WM_STATE"), "_NET_WM_STATE_FULLSCREEN"));
}

TEST_F(WindowTest, FullscreenWhileHiddenIsWrittenForTheWindowManager)
{
    m_window.setFullscreen(true);
    settle();
    EXPECT_TRUE(contains(m_client.atomListProperty(m_id, "_NET_WM_STATE"), "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_FALSE(m_client.isViewable(m_id));
}

TEST_F(WindowTest, TitleIsLatin1InWmNameAndUtf8InNetWmName)
{
    m_window.setTitle(std::string("Veskar caf\xE9\0hidden", 18));
    settle();
    EXPECT_EQ(m_client.textProperty(m_id, "WM_NAME"), "Veskar caf\xE9");
    EXPECT_EQ(m_client.textProperty(m_id, "_NET_WM_NAME"), "Veskar caf\xC3\xA9") << "text after a zero byte is dropped";
}

TEST_F(WindowTest, IconBecomesNetWmIconInArgb)
{
    // Two pixels: opaque red, half-transparent blue.
    m_window.setIcon({2, 1}, {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x80});
    settle();
    EXPECT_EQ(m_client.cardinalProperty(m_id, "_NET_WM_ICON"), (std::vector<unsigned long>{2, 1, 0xFFFF0000, 0x800000FF}));

    m_window.setIcon({2, 2}, std::vector<uint8_t>(12, 0xFF));
    settle();
    EXPECT_EQ(m_client.cardinalProperty(m_id, "_NET_WM_ICON").size(), 4u) << "pixels of the wrong size must leave the icon";
}

TEST_F(WindowTest, VerticalSyncIsStoredAtOnce)
{
    showAndWait();
    m_window.setVerticalSync(true);
    EXPECT_TRUE(m_window.isVerticalSync());
    m_window.swapBuffers();
    m_window.setVerticalSync(false);
    EXPECT_FALSE(m_window.isVerticalSync());
    m_window.swapBuffers();
}

TEST_F(WindowTest, ClipboardRoundTripsWithinTheProcess)
{
    m_window.setClipboardText("abc");
    EXPECT_EQ(m_window.getClipboardText(), "abc");
    m_window.setClipboardText("caf\xE9");
    EXPECT_EQ(m_window.getClipboardText(), "caf\xE9");
}

TEST_F(WindowTest, ClipboardTextIsServedToOtherClientsAsUtf8)
{
    m_window.setClipboardText("caf\xE9");
    m_client.requestClipboard();
    std::string text;
    bool refused = true;
    ASSERT_TRUE(x11test::pumpUntil(m_window, [&] { return m_client.clipboardReplyReady(text, refused); }))
        << "the window never answered the selection request";
    EXPECT_FALSE(refused);
    EXPECT_EQ(text, "caf\xC3\xA9");
}

TEST_F(WindowTest, ClipboardTextOfAnotherClientIsReadAsLatin1)
{
    {
        x11test::X11ClipboardOwner other("na\xC3\xAFve \xE2\x82\xAC!");
        ASSERT_TRUE(other.isOwning());
        // The euro sign has no Latin-1 form and is dropped.
        EXPECT_EQ(m_window.getClipboardText(), "na\xEFve !");
    }
    settle();
    EXPECT_EQ(m_window.getClipboardText(), "") << "no owner, no text";

    // An owner that never answers costs the timeout, not a hang.
    x11test::X11Client silent;
    silent.takeClipboardWithoutAnswering();
    m_window.setClipboardTimeout(20);
    EXPECT_EQ(m_window.getClipboardText(), "");
}

TEST_F(WindowTest, DeleteWindowCallsTheCloseCallbackAndKeepsTheWindow)
{
    showAndWait();
    int closes = 0;
    m_window.setOnClose([&closes] { ++closes; });
    m_client.sendDeleteWindow(m_id);
    ASSERT_TRUE(x11test::pumpUntil(m_window, [&] { return closes == 1; }));
    settle();
    EXPECT_TRUE(m_client.isViewable(m_id)) << "a close request must leave the window to the application";
}

TEST_F(WindowTest, ChangesFromOtherThreadsWaitForTheMainThreadsPoll)
{
    showAndWait();
    std::thread logic([this] {
        m_window.resize({700, 500});
        m_window.setTitle("from the logic thread");
        // A script's poll on the logic thread must leave the main thread's events alone.
        m_window.poll();
    });
    logic.join();
    settle();
    EXPECT_EQ(m_client.geometry(m_id).size(), Size(600, 480)) << "the change ran off the main thread";

    g_renderDispatcher.poll();
    ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return m_window.getSize() == Size(700, 500); }));
    EXPECT_EQ(m_client.textProperty(m_id, "WM_NAME"), "from the logic thread");
}

TEST_F(WindowTest, FatalErrorBoxWaitsForTheUser)
{
    // The user: finds the box by its title and presses Return in it.
    std::atomic<bool> found{false};
    std::thread user([&found] {
        x11test::X11Client client;
        for (int i = 0; i < 5000 && !found; ++i) {
            if (const unsigned long box = client.findTopLevel("FATAL ERROR")) {
                found = true;
                client.sendKey(box, XK_Return, true);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    m_window.displayFatalError("Unable to load the game data\nsecond line \xE9");
    user.join();
    EXPECT_TRUE(found.load()) << "the box was never shown";
}

} // namespace
