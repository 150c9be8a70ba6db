// The window, graphics, texture, font, particle and shader tables from a script, against the real
// window and its EGL context (run under xvfb-run): what the scripts see, what reaches the window,
// and the GL work that only a poll of the main thread's dispatcher carries out.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/thread.h"
#include "graphics/graphics.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "particles/particlemanager.h"
#include "platform/x11/gldrivers.h"
#include "platform/x11/x11window.h"
#include "script/bindings/bindingstest.h"
#include "support/pngwriter.h"
#include "support/x11events.h"
#include "text/fontfiles.h"
#include "text/fontmanager.h"
#include "testpaths.h"

namespace {

// Holds no single quote, backslash or newline, so the text can be pasted as it stands between
// single quotes in a Lua chunk.
constexpr const char* kFragmentShader =
    "precision mediump float; uniform sampler2D u_Tex0; varying vec2 v_TexCoord;"
    "void main() { gl_FragColor = texture2D(u_Tex0, v_TexCoord); }";

// Joins the script state of BindingsTest to the real window, its GL context and a second X client
// that plays the user. The window, graphics, shaders and particles are globals shared by all tests
// in the process, so SetUp starts them and TearDown has to undo whatever a test left in them.
class GraphicsBindingsGlTest : public BindingsTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, and gtest then skips the test body but still
        // runs TearDown.
        ASSERT_TRUE(m_client.isOpen()) << "no X display: run the tests under xvfb-run";
        m_files = std::make_unique<texttest::FontFiles>();
        ASSERT_TRUE(m_files->mounted());
        BindingsTest::SetUp();
        x11test::initDispatchers();
        g_window.init();
        x11::pinLoadedGlDrivers();
        // Graphics come after the window because the GL calls need the context that the window
        // brings. TearDown ends the two in the opposite order.
        g_graphics.init();
        // The id by which the X client names the window when it sends buttons to it or reads its
        // properties. The cast holds only while g_window is the X11 implementation.
        m_id = static_cast<X11Window&>(g_window).getNativeWindow();
    }

    void TearDown() override
    {
        // Shaders and particle effects go first, while the script state, the mounted files and the
        // GL context all still exist.
        g_shaders.clear();
        g_particles.terminate();
        // A test's callback may capture its locals by reference, and those are gone by now, so the
        // callback must not outlive the test.
        g_window.setOnInputEvent(nullptr);
        BindingsTest::TearDown();
        m_files.reset();
        g_graphics.terminate();
        g_window.terminate();
    }

    // Runs a chunk on a thread of its own, designated as the Lua thread meanwhile, as the logic thread
    // runs scripts beside the main thread: what it posts to the main thread waits for renderPoll.
    void runOnLogicThread(const std::string& code)
    {
        // Lua work is tied to the designated thread, so the new thread names itself before running
        // the chunk and gives the role up with -1 afterwards.
        std::thread logic([&] {
            designateLuaThread(stdext::getThreadId());
            run(code);
            designateLuaThread(-1);
        });
        // Joining makes the call synchronous: the main thread can then read the globals the chunk
        // set without racing it. Nothing polls the render dispatcher in between, so posted work is
        // still waiting when this returns.
        logic.join();
    }

    // Runs the posted work on the calling thread, so call it from the test body, where the GL
    // context lives, and never from inside runOnLogicThread.
    static void renderPoll() { g_renderDispatcher.poll(); }

    x11test::X11Client m_client;
    // Held by pointer so that its life follows SetUp and TearDown: it is made before the script
    // state and dropped after it.
    std::unique_ptr<texttest::FontFiles> m_files;
    unsigned long m_id = 0;
};

TEST_F(GraphicsBindingsGlTest, GeometryGettersAreTheFieldsOfTheRecords)
{
    run("g_window.resize({width = 640, height = 500}) g_window.move({x = 40, y = 30}) g_window.show()");
    // The X server answers resize, move and show in its own time, so events are pumped until the
    // new width has arrived as well as the visibility.
    ASSERT_TRUE(x11test::pumpUntil(g_window, [] { return g_window.isVisible() && g_window.getWidth() == 640; }));
    struct Case
    {
        const char* field;
        const char* record;
    };
    // Each pair reads one number twice, through the plain getter and through a field of the table
    // that the record getter returns.
    const Case cases[] = {
        {"g_window.getDisplayWidth()", "g_window.getDisplaySize().width"},
        {"g_window.getDisplayHeight()", "g_window.getDisplaySize().height"},
        {"g_window.getX()", "g_window.getPosition().x"},
        {"g_window.getY()", "g_window.getPosition().y"},
        {"g_window.getWidth()", "g_window.getSize().width"},
        {"g_window.getHeight()", "g_window.getSize().height"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval<int>(c.field), eval<int>(c.record)) << c.field;
    // The pairs above would also agree if both sides were wrong in the same way, so the checks
    // from here on compare with C++ values and fixed texts.
    EXPECT_EQ(eval<int>("g_window.getDisplayWidth()"), g_window.getDisplaySize().width());
    EXPECT_EQ(eval<std::string>("g_window.getSize().width .. 'x' .. g_window.getSize().height"), "640x500");
    EXPECT_EQ(eval<std::string>("g_window.getPlatformType()"), "X11-EGL");
    EXPECT_TRUE(eval<bool>("g_window.isVisible()"));
    EXPECT_EQ(eval<std::string>("g_graphics.getVendor()"), g_graphics.getVendor());
    EXPECT_FALSE(eval<std::string>("g_graphics.getVersion()").empty());
}

TEST_F(GraphicsBindingsGlTest, KeyDelayChangesOnlyTheKeysOfTheTable)
{
    // Two neighbouring key codes: 150 gets a delay of its own and 149 serves as the control that
    // must keep the default.
    constexpr Fw::Key kHeld = static_cast<Fw::Key>(150);
    constexpr Fw::Key kOther = static_cast<Fw::Key>(149);
    std::vector<std::pair<int, int>> repeats; // key, auto-repeat ticks
    // A first press carries zero ticks and is filtered out, so the list holds repeats only.
    g_window.setOnInputEvent([&](const InputEvent& event) {
        if (event.type == Fw::InputEventType::KeyPress && event.autoRepeatTicks > 0)
            repeats.emplace_back(event.keyCode, event.autoRepeatTicks);
    });

    // Neither 151 nor 255 may change an entry, which the loop proves by finding the default delay
    // at every valid code.
    run("g_window.setKeyDelay(151, 5) g_window.setKeyDelay(255, 5)");
    for (int code = 0; code < Fw::kKeyCodeCount; ++code)
        ASSERT_EQ(g_window.getKeyDelay(code), PlatformWindow::kDefaultKeyRepeatDelay) << "key " << code;
    run("g_window.setKeyDelay(150, 300)");
    // 300 - 256 = 44.
    EXPECT_EQ(g_window.getKeyDelay(150), 44) << "the delay keeps its low 8 bits";
    run("g_window.setKeyDelay(150, 5)");
    EXPECT_EQ(g_window.getKeyDelay(150), 5);

    g_window.handleKeyDown(kHeld);
    g_window.handleKeyDown(kOther);
    EXPECT_TRUE(eval<bool>("g_window.isKeyPressed(150)"));
    // 406 - 256 = 150, the key that is held.
    EXPECT_TRUE(eval<bool>("g_window.isKeyPressed(406)")) << "a key code keeps its low 8 bits";
    EXPECT_FALSE(eval<bool>("g_window.isKeyPressed(151)"));
    // Time is fed in by hand from here: the loop passes press time plus 2, 4, ... 30 ms, so the
    // outcome doesn't hang on how fast the test runs.
    const int64_t pressed = g_clock.millis();
    for (int64_t t = 2; t <= 30; t += 2)
        g_window.updateKeyRepeat(pressed + t);
    // Releases both keys so that the global window carries no held key into the next test.
    g_window.handleKeyUp(kHeld);
    g_window.handleKeyUp(kOther);

    // A 5 ms delay seen by checks 2 ms apart: a repeat at 6, 12, ... ms.
    std::vector<std::pair<int, int>> held;
    std::vector<std::pair<int, int>> other;
    // Splits the repeats by key and keeps their order within each.
    for (const auto& r : repeats)
        (r.first == 150 ? held : other).push_back(r);
    // The second number is the time since the press, not since the last repeat. Checks at 2 and 4
    // come before the 5 ms are up, 6 is the first past them, and the count starts again from
    // there: 8 and 10 are too early, 12 fires.
    EXPECT_EQ(held, (std::vector<std::pair<int, int>>{{150, 6}, {150, 12}, {150, 18}, {150, 24}, {150, 30}}));
    // The default delay is reached just once, by the last check at 30 ms.
    EXPECT_EQ(other, (std::vector<std::pair<int, int>>{{149, 30}})) << "the other key keeps its 30 ms";
}

TEST_F(GraphicsBindingsGlTest, MouseButtonZeroAsksForAnyButton)
{
    run("g_window.show()");
    ASSERT_TRUE(x11test::pumpUntil(g_window, [] { return g_window.isVisible(); }));
    EXPECT_FALSE(eval<bool>("g_window.isMouseButtonPressed(0)"));
    // Button 3 is the right one in X numbering, so a true answer for 0 can't come from testing the
    // left button alone.
    m_client.sendButton(m_id, 3, true, 5, 5);
    ASSERT_TRUE(x11test::pumpUntil(g_window, [this] { return eval<bool>("g_window.isMouseButtonPressed(0)"); }));
    EXPECT_TRUE(eval<bool>("g_window.isMouseButtonPressed()")) << "nil asks for button 0";
    EXPECT_TRUE(eval<bool>("g_mouse.isPressed(0)"));
    // With a button held, 32 and 200 must still answer false: out-of-range numbers neither mean
    // "any" nor match the held button.
    EXPECT_FALSE(eval<bool>("g_window.isMouseButtonPressed(32)"));
    EXPECT_FALSE(eval<bool>("g_window.isMouseButtonPressed(200)"));
    // nil is taken as 0, but a table has no number form and raises the cast error.
    expectCastError("g_window.isMouseButtonPressed({})");
    m_client.sendButton(m_id, 3, false, 5, 5);
    // Waits for the release to arrive, so no button stays pressed in the global window when the
    // test ends.
    ASSERT_TRUE(x11test::pumpUntil(g_window, [this] { return !eval<bool>("g_window.isMouseButtonPressed(0)"); }));
}

TEST_F(GraphicsBindingsGlTest, TitleEndsAtAZeroByteAndTheIconComesFromAPngFile)
{
    // The doubled backslash leaves the escape to Lua, which builds the three bytes a, zero, b.
    run("g_window.setTitle('a\\0b')");
    m_client.sync();
    // The result of the wait is dropped on purpose: on a timeout the EXPECT below fails and prints
    // the title that was really there.
    x11test::pumpUntil(g_window, [this] { return m_client.textProperty(m_id, "WM_NAME") == "a"; }, 200);
    EXPECT_EQ(m_client.textProperty(m_id, "WM_NAME"), "a");

    // Red opaque, then blue at half alpha: the window property holds ARGB.
    m_files->write("icon.png", testpng::encodeRgba(2, 1, {255, 0, 0, 255, 0, 0, 255, 128}));
    run("g_window.setIcon('/icon.png')");
    // Width 2 and height 1 lead, then one number per pixel with alpha on top: 255,0,0,255 becomes
    // FFFF0000, and 0,0,255,128 becomes 800000FF since 128 is hex 80.
    const std::vector<unsigned long> icon{2, 1, 0xFFFF0000, 0x800000FF};
    x11test::pumpUntil(g_window, [&] { return m_client.cardinalProperty(m_id, "_NET_WM_ICON") == icon; }, 200);
    EXPECT_EQ(m_client.cardinalProperty(m_id, "_NET_WM_ICON"), icon);

    LogCapture log;
    run("g_window.setIcon('/no-such-icon.png')");
    EXPECT_TRUE(log.contains("no-such-icon")) << "a missing file is logged";
    // The sync and the poll give a wrongly sent icon change time to land before the property is
    // read again.
    m_client.sync();
    g_window.poll();
    EXPECT_EQ(m_client.cardinalProperty(m_id, "_NET_WM_ICON"), icon) << "and leaves the icon";
}

TEST_F(GraphicsBindingsGlTest, ShadersAppearAndGoAtTheMainThreadsPoll)
{
    m_files->write("tex.png", testpng::encodeRgba(1, 1, {1, 2, 3, 255}));
    // The chunk looks the shader up right after asking for it, on the same thread and before any
    // poll, and leaves the answer in a global for the main thread to read after the join.
    runOnLogicThread(std::string("g_shaders.createFragmentShaderFromCode('fx\\0tail', '") + kFragmentShader +
                     "', true) before = g_shaders.getShader('fx')");
    EXPECT_TRUE(eval<bool>("before == nil")) << "made by the main thread's poll, not by the call";
    renderPoll();
    runOnLogicThread("program = g_shaders.getShader('fx') unknown = g_shaders.getShader('nothing')");
    // The and/or form turns a missing program into the text 'nil', so the test fails with a
    // readable value and not with a Lua error.
    ASSERT_EQ(eval<std::string>("program and program:getClassName() or 'nil'"), "PainterShaderProgram");
    EXPECT_TRUE(eval<bool>("unknown == nil"));
    const PainterShaderProgramPtr program = g_shaders.getShader("fx");
    ASSERT_NE(program, nullptr) << "the name ends at its zero byte";
    // Carries the third argument of the create call, true.
    EXPECT_TRUE(program->isUseFramebuffer());

    // Two routes to the same program, the object's own method and the registry by name. Each adds
    // one texture, hence the two expected after the poll.
    runOnLogicThread("program:addMultiTexture('/tex.png') g_shaders.addMultiTexture('fx', '/tex.png')");
    EXPECT_TRUE(program->getMultiTextures().empty()) << "the textures are made on the main thread";
    renderPoll();
    EXPECT_EQ(program->getMultiTextures().size(), 2u);
    // GL never hands out 0 as a texture name, so any other id shows that the texture was really
    // created.
    EXPECT_NE(program->getMultiTextures().front()->getId(), 0u);

    runOnLogicThread("g_shaders.clear() stillThere = g_shaders.getShader('fx') ~= nil");
    EXPECT_TRUE(eval<bool>("stillThere")) << "clear runs at the main thread's next poll";
    renderPoll();
    runOnLogicThread("gone = g_shaders.getShader('fx') == nil");
    EXPECT_TRUE(eval<bool>("gone"));
    // Drops the script's reference to the program. The C++ one ends with this scope, so neither is
    // left when TearDown stops the graphics.
    run("program = nil collectgarbage()");
}

TEST_F(GraphicsBindingsGlTest, FontsParticlesAndTexturesFromFiles)
{
    EXPECT_TRUE(eval<bool>("g_fonts.importFont('DejaVuSans.ttf')"));
    // Taken before clearFonts, so the font of the default import stays at hand for comparison with
    // the one imported at size 12.
    const std::vector<BitmapFontPtr> byDefault = g_fonts.getFonts();
    EXPECT_TRUE(eval<bool>("g_fonts.fontExists('DejaVuSans_12')"));
    run("g_fonts.clearFonts()");
    EXPECT_FALSE(eval<bool>("g_fonts.fontExists('DejaVuSans_12')"));
    EXPECT_TRUE(eval<bool>("g_fonts.importFontWithSize('DejaVuSans.ttf', 12)"));
    ASSERT_EQ(byDefault.size(), 1u);
    ASSERT_EQ(g_fonts.getFonts().size(), 1u);
    // The same name and glyph height show that the import without a size means size 12.
    EXPECT_EQ(g_fonts.getFonts().front()->getName(), byDefault.front()->getName());
    EXPECT_EQ(g_fonts.getFonts().front()->getGlyphHeight(), byDefault.front()->getGlyphHeight());
    EXPECT_TRUE(eval<bool>("g_fonts.fontExists('DejaVuSans_12\\0x')")) << "a font name ends at its zero byte";

    m_files->write("fx.qxps", "Effect\n  name: sparkle\n  description: Tiny stars\n  System\n");
    m_files->write("more.qxps", "Effect\n  name: glow\n  description: Soft\n  System\n");
    // The path has no extension, yet the import finds fx.qxps.
    EXPECT_TRUE(eval<bool>("g_particles.importParticle('/fx')"));
    run("first = g_particles.getEffectsTypes()");
    EXPECT_TRUE(eval<bool>("g_particles.importParticle('/more')"));
    EXPECT_EQ(eval<std::string>("first.sparkle:getName() .. '|' .. first.sparkle:getDescription()"),
              "sparkle|Tiny stars");
    EXPECT_TRUE(eval<bool>("first.glow == nil")) << "a snapshot: the later import leaves it";
    EXPECT_EQ(eval<std::string>("g_particles.getEffectsTypes().glow:getDescription()"), "Soft");
    // Surplus arguments are ignored, and an effect made by a script starts without a name.
    EXPECT_EQ(eval<std::string>("ParticleEffectType.create(1, 2):getName()"), "");
    run("g_particles.terminate()");
    EXPECT_TRUE(eval<bool>("next(g_particles.getEffectsTypes()) == nil"));

    m_files->write("pic.png", testpng::encodeRgba(2, 2, testpng::solid(2, 2, 9, 8, 7, 255)));
    // Counted relative to the current size because the cache may already hold other textures.
    const std::size_t before = g_textures.getCacheSize();
    run("g_textures.preload('/pic.png', true)");
    EXPECT_EQ(g_textures.getCacheSize(), before + 1) << "preloading caches";
    // Holding this pointer also makes the last check sound: while the old texture lives, a new one
    // can't take over its address and pass for it.
    const TexturePtr cached = g_textures.getTexture("/pic.png", true);
    ASSERT_NE(cached, nullptr);
    run("g_textures.preload('/pic.png', true)");
    EXPECT_EQ(g_textures.getCacheSize(), before + 1);
    EXPECT_EQ(g_textures.getTexture("/pic.png", true), cached);
    run("g_textures.clearCache()");
    EXPECT_NE(g_textures.getTexture("/pic.png", true), cached);
}

// Every row of these owners, called with nil for every argument and then with a value of a wrong kind:
// each either runs or raises the cast error that names the value's kind, never anything else.
TEST_F(GraphicsBindingsGlTest, EveryRowTakesNilAndWrongKinds)
{
    // The test sweeps only the inventory rows whose first word is in this set and passes over the
    // rest.
    const std::set<std::string> owners = {"g_window",  "g_mouse",     "g_graphics", "g_atlas",
                                          "g_textures", "g_fonts",    "g_particles", "g_shaders",
                                          "ShaderProgram", "PainterShaderProgram", "ParticleEffectType"};
    std::ifstream inventory(VESKAR_BINDING_INVENTORY);
    ASSERT_TRUE(inventory);
    // sweep turns a raised error into its text, so one eval gives either 'ok' or the message.
    // foreign supplies a self of the wrong class: an effect type where a PainterShaderProgram is
    // due.
    run("function sweep(f, ...) local ok, err = pcall(f, ...) return ok and 'ok' or tostring(err) end "
        "foreign = { PainterShaderProgram = ParticleEffectType.create() }");
    int rows = 0;
    std::string line;
    while (std::getline(inventory, line)) {
        std::istringstream words(line);
        std::string owner, name, kind;
        words >> owner >> name >> kind;
        // Lines with fewer than three words are no rows; kind stays empty for them.
        if (!owners.contains(owner) || kind.empty())
            continue;
        ++rows;
        const std::string fn = owner + "." + name;
        // Effect type methods get a real object as self, so the wrong kinds reach the arguments
        // behind it. Rows that aren't methods take no self.
        const std::string self = kind == "method" ? (owner == "ParticleEffectType" ? "ParticleEffectType.create(), "
                                                                                   : "foreign." + owner + ", ")
                                                  : "";
        struct Call
        {
            std::string args;
            std::string kindName;
        };
        // The nil call has no self in front, so for a method the object itself is nil too. In the
        // second call the built-in print stands in as a value of kind function.
        const Call calls[] = {{"nil, nil, nil, nil", "nil"}, {self + "print, print, print, print", "function"}};
        for (const Call& call : calls) {
            const std::string outcome = eval<std::string>("sweep(" + fn + ", " + call.args + ")");
            if (outcome != "ok") {
                EXPECT_NE(outcome.find("attempt to cast a '" + call.kindName + "' lua value to"), std::string::npos)
                    << fn << "(" << call.args << "): " << outcome;
            }
        }
        // Runs what the row posted before the next row is tried, so a failure in posted work shows
        // up at the row that caused it.
        renderPoll();
        poll();
    }
    // 79 rows in all. Without the count, an inventory that matched nothing would pass; a binding
    // added to or taken from these owners needs its number changed here.
    EXPECT_EQ(rows, 40 + 9 + 4 + 1 + 3 + 4 + 3 + 11 + 1 + 3);
    // The sweep may have called the full-screen setter too, so the window is put back before it is
    // torn down.
    g_window.setFullscreen(false);
}

} // namespace
