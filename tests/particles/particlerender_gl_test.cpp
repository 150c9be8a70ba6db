// A live effect drawn through the foreground UI pool and read back from the screen.
#include "../graphics/gltest.h"
#include "graphics/drawpoolmanager.h"
#include "particlefixture.h"
#include "support/glstage.h"
#include "support/pngwriter.h"

namespace {

// Draws a stepped particle effect through the foreground pool on a real GL context and checks
// single pixels of the result. ParticleGlTest combines the GL fixture with a particle fixture held
// as a member: stepped() imports the text and advances the effect, and drawFrame() records and
// draws it. This struct makes the pixel comparison of GlTest reachable from the free function
// rgbNear().
struct GlTestAccess : GlTest
{
    using GlTest::near;
};

// The files and the manager of the particle fixture, on the GL fixture's context and painter.
class ParticleGlTest : public GlTest
{
protected:
    void SetUp() override
    {
        // The GL fixture comes first and goes last, so the pools are opened and terminated while
        // it is still set up.
        GlTest::SetUp();
        m_files.SetUp();
        glstage::openDrawPools(kSize);
    }
    void TearDown() override
    {
        g_drawPool.terminate();
        m_files.TearDown();
        GlTest::TearDown();
    }

    struct Files : ParticleTest
    {
        // A gtest fixture is abstract until it has a TestBody, so this empty one lets Files be a
        // plain member.
        void TestBody() override {}
        using ParticleTest::import;
        using ParticleTest::SetUp;
        using ParticleTest::TearDown;
        using ParticleTest::m_tmp;
    };

    ParticleEffectPtr stepped(const std::string& text)
    {
        EXPECT_TRUE(m_files.import("gl", text));
        ParticleEffectPtr effect = g_particles.createEffect("e");
        if (effect) {
            const ParticleSystemPtr& system = effect->getSystems().at(0);
            // One and a half steps run one whole step, which emits the first burst. Both emitters
            // sit in this first system, so stepping it is enough.
            system->update(system->getLastUpdate() + ParticleSystem::kStep * 1.5f);
        }
        return effect;
    }

    void drawFrame(const ParticleEffectPtr& effect)
    {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] { effect->render(); });
        g_drawPool.draw();
    }

    Files m_files;
};

// The pool's frame buffer keeps its own alpha; the colour is what counts.
::testing::AssertionResult rgbNear(const Rgba& actual, const Rgba& expected)
{
    // Zero alpha on both sides takes that channel out of the comparison.
    return GlTestAccess::near({actual[0], actual[1], actual[2], 0}, {expected[0], expected[1], expected[2], 0});
}

constexpr const char* kStill = "  velocity: 0\n  acceleration: 0\n  position-radius: 0\n  duration: 10\n";

} // namespace

TEST_F(ParticleGlTest, FilledAndTexturedParticlesReachTheScreen)
{
    m_files.m_tmp.write("work/blue.png", testpng::encodeRgba(4, 4, testpng::solid(4, 4, 0, 0, 255, 255)));
    const auto effect = stepped(std::string("Particle\n  name: red\n  colors: #ff0000ff\n") + kStill +
                                "Particle\n  name: tex\n  colors: #ffffffff\n  texture: /blue\n" + kStill +
                                "Effect\n  name: e\n  System\n"
                                "    Emitter\n      particle-type: red\n      burst-count: 1\n      position: 50 50\n"
                                "    Emitter\n      particle-type: tex\n      burst-count: 1\n      position: 150 150\n");
    ASSERT_TRUE(effect);
    drawFrame(effect);
    EXPECT_TRUE(rgbNear(readPixel(50, 50), {255, 0, 0, 255}));
    // The square spans 50 - 16 = 34 to 66, so 36 is just inside its corner.
    EXPECT_TRUE(rgbNear(readPixel(36, 36), {255, 0, 0, 255})) << "the 32 x 32 rectangle is centred on the particle";
    EXPECT_TRUE(rgbNear(readPixel(150, 150), {0, 0, 255, 255}));
    // This pixel lies between the squares, which end at 66 and start at 134.
    EXPECT_TRUE(rgbNear(readPixel(100, 100), {0, 0, 0, 0}));
}
