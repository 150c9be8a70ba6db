// What a live effect puts into the current draw pool: filled rectangles for untextured particles,
// textured rectangles in the particle's composition mode (for the next draw only) otherwise.
#include "graphics/animatedtexture.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"
#include "particlefixture.h"
#include "support/pngwriter.h"

// Checks what effect->render() records in the foreground draw pool, without putting anything on a
// screen. The fixture creates the pools and selects the foreground one, so that draws made by a
// test land where objects() looks. stepped() imports the text, creates effect "e" and runs one
// step, because a new effect has no particles before its first burst. The tests then compare the
// colour, texture and composition mode of the recorded objects.
class ParticleRenderTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        g_drawPool.createPools();
        m_pool = g_drawPool.get(DrawPoolType::FOREGROUND);
        // render() names no pool itself, so the pool that is to receive its draws has to be
        // selected beforehand.
        g_drawPool.select(DrawPoolType::FOREGROUND);
    }
    void TearDown() override
    {
        // The selection is moved off the foreground pool before the pools are terminated, and the
        // particle manager is cleared after that.
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
        ParticleTest::TearDown();
    }

    ParticleEffectPtr stepped(const std::string& text)
    {
        EXPECT_TRUE(import("render", text));
        ParticleEffectPtr effect = g_particles.createEffect("e");
        // A failed EXPECT does not stop the function, so a missing effect is passed on as null for
        // the test's own ASSERT_TRUE to catch.
        if (!effect)
            return nullptr;
        const ParticleSystemPtr& system = effect->getSystems().at(0);
        // One and a half steps give exactly one whole step, with half a step of room for float
        // rounding.
        system->update(system->getLastUpdate() + ParticleSystem::kStep * 1.5f);
        return effect;
    }
    const DrawPool::DrawObjectList& objects() const { return m_pool->getObjects(DrawOrder::FIRST); }

    DrawPool* m_pool = nullptr;
};

TEST_F(ParticleRenderTest, UntexturedParticlesBecomeFilledRectanglesOfTheirColour)
{
    const auto effect = stepped("Particle\n  name: p\n  velocity: 0\n  acceleration: 0\n  position-radius: 0\n"
                                "  duration: 10\n  colors: #00ff00ff\n"
                                "Effect\n  name: e\n  System\n"
                                "    Emitter\n      particle-type: p\n      burst-count: 1\n      position: 20 20\n"
                                "    Emitter\n      particle-type: p\n      burst-count: 1\n      position: 60 20\n"
                                "    Emitter\n      particle-type: p\n      burst-count: 1\n      position: 20 60\n");
    ASSERT_TRUE(effect);
    effect->render();
    ASSERT_FALSE(objects().empty());
    // Vertices are summed over the objects, so the check holds whether the pool merges the three
    // equal-coloured rectangles into one object or keeps them apart.
    std::size_t vertices = 0;
    for (const DrawPool::DrawObject& object : objects()) {
        EXPECT_EQ(object.state.color.rgba(), Color::green.rgba());
        EXPECT_FALSE(object.state.texture);
        EXPECT_EQ(object.state.compositionMode, 0u);
        if (object.coords)
            vertices += object.coords->getVertexCount();
    }
    // That makes 3 x 6 = 18 vertices for three emitters with a burst of one each.
    EXPECT_EQ(vertices, 3u * 6u) << "three rectangles of two triangles each";
}

TEST_F(ParticleRenderTest, TexturedParticlesUseTheirTextureAndCompositionModeOnce)
{
    m_tmp.write("work/dot.png", testpng::encodeRgba(4, 4, testpng::solid(4, 4, 255, 255, 255, 255)));
    const auto effect = stepped("Particle\n  name: p\n  velocity: 0\n  acceleration: 0\n  position-radius: 0\n"
                                "  duration: 10\n  texture: /dot\n  composition-mode: addition\n"
                                "Effect\n  name: e\n  System\n    Emitter\n      particle-type: p\n"
                                "      burst-count: 1\n");
    ASSERT_TRUE(effect);
    effect->render();
    // This plain rectangle is a probe: recorded right after the particle, it shows which
    // composition mode the particle's draw leaves behind.
    g_drawPool.addFilledRect(Rect(0, 0, 2, 2), Color::red);
    ASSERT_EQ(objects().size(), 2u);
    // The recorded state may carry the texture as an object or just as an id, and either one
    // counts.
    EXPECT_TRUE(objects()[0].state.texture || objects()[0].state.textureId != 0) << "recorded with its texture";
    EXPECT_EQ(objects()[0].state.compositionMode, static_cast<uint32_t>(ParticleType::CompositionAddition));
    EXPECT_EQ(objects()[1].state.compositionMode, 0u) << "the mode was for the particle's draw only";
}

TEST_F(ParticleRenderTest, AnimatedTexturesDrawTheParticlesOwnFrame)
{
    // The two frames are plain red and plain green, so that the file really holds two different
    // pictures.
    testpng::ApngFrame first{4, 4, 0, 0, 1, 10, 0, 0, testpng::solid(4, 4, 255, 0, 0, 255)};
    testpng::ApngFrame second{4, 4, 0, 0, 2, 10, 0, 0, testpng::solid(4, 4, 0, 255, 0, 255)};
    m_tmp.write("work/anim.png", testpng::encodeApng(4, 4, {first, second}));
    const auto effect = stepped("Particle\n  name: p\n  velocity: 0\n  acceleration: 0\n  position-radius: 0\n"
                                "  duration: 10\n  texture: /anim\n"
                                "Effect\n  name: e\n  System\n    Emitter\n      particle-type: p\n"
                                "      burst-count: 1\n");
    ASSERT_TRUE(effect);
    const ParticleTypePtr type = g_particles.getParticleType("p");
    ASSERT_TRUE(type->animatedTexture);
    ASSERT_EQ(type->animatedTexture->getFrameCount(), 2u);
    // The reference points into the system's particle list, so the system must not be stepped
    // while it is in use.
    const ParticlePtr& particle = effect->getSystems()[0]->getParticles().at(0);
    // After a single step the particle is still on frame 0 of the animation.
    EXPECT_EQ(particle->getAnimationFrame(), type->animatedTexture->getFrame(0));
    const std::vector<ParticleDraw> draws = effect->collectDraws();
    ASSERT_EQ(draws.size(), 1u);
    // The draw carries the texture of the frame that the particle is on.
    EXPECT_EQ(draws[0].texture, type->animatedTexture->getFrame(0));
}
