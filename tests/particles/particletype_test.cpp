// Importing particle files: particle types, effect types, their defaults, keys and failures.
#include <numbers>

#include "graphics/texture.h"
#include "particlefixture.h"
#include "support/pngwriter.h"

namespace {

// Imports small particle files and checks the registered types: defaults, key handling, error
// messages and what a failed or repeated import leaves behind. Each test writes its text through
// the fixture's import(), then looks the type up by name in the manager. Nodes are taken in file
// order and registered one at a time, which decides what remains after an error. Angles are
// written in degrees and stored in radians, so this constant serves the expected values.
constexpr float kPi = std::numbers::pi_v<float>;

} // namespace

TEST_F(ParticleTest, ParticleWithoutKeysTakesTheDefaults)
{
    ASSERT_TRUE(import("plain", "Particle\n  name: plain\n"));
    const ParticleTypePtr type = g_particles.getParticleType("plain");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->startSize, Size(32, 32));
    EXPECT_EQ(type->finalSize, Size(32, 32));
    ASSERT_EQ(type->colors.size(), 1u);
    EXPECT_EQ(type->colors[0].rgba(), Color(255, 255, 255, 128).rgba()) << "white at half alpha";
    // One colour goes with one stop, and the two lists must have the same length even when the
    // file names neither.
    EXPECT_EQ(type->colorStops, std::vector<float>{0.0f});
    EXPECT_FLOAT_EQ(type->duration.min, 0.0f);
    EXPECT_FLOAT_EQ(type->duration.max, 10.0f);
    EXPECT_FLOAT_EQ(type->velocity.min, 32.0f);
    EXPECT_FLOAT_EQ(type->velocity.max, 64.0f);
    // The default covers the full circle, so particles fly in any direction.
    EXPECT_FLOAT_EQ(type->velocityAngle.max, 2 * kPi);
    EXPECT_FLOAT_EQ(type->positionRadius.max, 3.0f);
    EXPECT_FLOAT_EQ(type->ignorePhysicsAfter, -1.0f);
    EXPECT_EQ(type->compositionMode, ParticleType::CompositionNormal);
    EXPECT_FALSE(type->texture);
}

TEST_F(ParticleTest, KeysAreReadInOrderAndAnglesInDegrees)
{
    ASSERT_TRUE(import("keys", "Particle\n"
                               "  name: keys\n"
                               "  velocity: 10\n"
                               "  max-velocity: 20\n"
                               "  velocity-angle: 90\n"
                               "  min-position-angle: 180\n"
                               "  acceleration: 5\n"
                               "  max-acceleration-angle: 45\n"
                               "  duration: 2\n"
                               "  position-radius: 7\n"
                               "  ignore-physics-after: 0.5\n"
                               "  start-size: 4 6\n"
                               "  final-size: 8 10\n"
                               "  random-size-multiplier: 0.5 2\n"
                               "  colors: red #0000ffff\n"
                               "  colors-stops: 0 0.75\n"
                               "  composition-mode: addition\n"));
    const ParticleTypePtr type = g_particles.getParticleType("keys");
    ASSERT_TRUE(type);
    // "velocity: 10" sets both ends of the range and the later "max-velocity: 20" then raises the
    // upper end. In the opposite order the plain key would overwrite the maximum and leave 10 to
    // 10.
    EXPECT_FLOAT_EQ(type->velocity.min, 10.0f);
    EXPECT_FLOAT_EQ(type->velocity.max, 20.0f);
    EXPECT_NEAR(type->velocityAngle.min, kPi / 2, 1e-5);
    // The plain angle key sets both ends too, so 90 degrees becomes pi/2 for minimum and maximum
    // alike.
    EXPECT_NEAR(type->velocityAngle.max, kPi / 2, 1e-5);
    EXPECT_NEAR(type->positionAngle.min, kPi, 1e-5);
    EXPECT_NEAR(type->positionAngle.max, 2 * kPi, 1e-5) << "only the minimum was named";
    EXPECT_FLOAT_EQ(type->acceleration.min, 5.0f);
    // 45 degrees is pi/4, and the max- form sets the upper end by itself.
    EXPECT_NEAR(type->accelerationAngle.max, kPi / 4, 1e-5);
    EXPECT_FLOAT_EQ(type->duration.min, 2.0f);
    EXPECT_FLOAT_EQ(type->positionRadius.max, 7.0f);
    EXPECT_FLOAT_EQ(type->ignorePhysicsAfter, 0.5f);
    EXPECT_EQ(type->startSize, Size(4, 6));
    EXPECT_EQ(type->finalSize, Size(8, 10));
    // For the multiplier the two numbers are the minimum and the maximum, not a width and a
    // height.
    EXPECT_FLOAT_EQ(type->sizeMultiplier.min, 0.5f);
    EXPECT_FLOAT_EQ(type->sizeMultiplier.max, 2.0f);
    ASSERT_EQ(type->colors.size(), 2u);
    EXPECT_EQ(type->colors[0].rgba(), Color::red.rgba());
    EXPECT_EQ(type->colors[1].rgba(), Color::blue.rgba());
    // The stops pair up with the colours by index: red at 0 and blue at 0.75. The last stop does
    // not have to be 1.
    EXPECT_EQ(type->colorStops, (std::vector<float>{0.0f, 0.75f}));
    EXPECT_EQ(type->compositionMode, ParticleType::CompositionAddition);
}

TEST_F(ParticleTest, SizeSetsBothSizesAndUnknownCompositionWordsLeaveTheMode)
{
    struct Case
    {
        const char* modes;
        int32_t expected;
    };
    // An unknown word selects the normal mode. The last case shows that it does not keep an
    // earlier valid one: "addition" followed by "bogus" ends as normal.
    const Case cases[] = {
        {"", ParticleType::CompositionNormal},
        {"  composition-mode: multiply\n", ParticleType::CompositionMultiply},
        {"  composition-mode: lighten\n", ParticleType::CompositionNormal},
        {"  composition-mode: addition\n  composition-mode: bogus\n", ParticleType::CompositionNormal},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case has its own name, so the lookup cannot return the type of the case before.
        const std::string name = "mode" + std::to_string(index++);
        ASSERT_TRUE(import(name, "Particle\n  name: " + name + "\n  size: 12 14\n" + c.modes)) << c.modes;
        const ParticleTypePtr type = g_particles.getParticleType(name);
        ASSERT_TRUE(type);
        EXPECT_EQ(type->compositionMode, c.expected) << c.modes;
        // The single "size" key fills both sizes, so the particle does not grow or shrink.
        EXPECT_EQ(type->startSize, Size(12, 14));
        EXPECT_EQ(type->finalSize, Size(12, 14));
    }
}

TEST_F(ParticleTest, BadParticleValuesFailTheImportWithItsMessage)
{
    struct Case
    {
        const char* keys;
        const char* error;
    };
    // The first two cases differ in list length alone: two colours against the one default stop,
    // then two stops against the one default colour. The next three have matching lengths, so it
    // is the bad element that fails. "size: 3" fails because a size needs two numbers.
    const Case cases[] = {
        {"  colors: red blue\n", "particle colors must be equal to colorstops-1"},
        {"  colors-stops: 0 1\n", "particle colors must be equal to colorstops-1"},
        {"  colors: red nocolour\n  colors-stops: 0 1\n", "failed to cast value"},
        {"  colors: red blue\n  colors-stops: 0 1x\n", "failed to cast value"},
        {"  colors: red blue\n  colors-stops: 0 1.2.3\n", "failed to cast value"},
        {"  velocity: fast\n", "failed to cast node value"},
        {"  size: 3\n", "failed to cast node value"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "bad" + std::to_string(index++);
        // A new mark per case keeps the error of an earlier case out of the check.
        const LogMark mark = logMark();
        EXPECT_FALSE(import(name, "Particle\n  name: " + name + "\n" + c.keys)) << c.keys;
        const std::string error = lastErrorSince(mark);
        EXPECT_NE(error.find("Could not load particles file /" + name + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.keys << " gave " << error;
        // A type is registered after it has been read completely, so a failing one cannot be found
        // under its name.
        EXPECT_FALSE(g_particles.getParticleType(name)) << c.keys;
    }
    // The same two colours load once two stops are given, which shows that the first case failed
    // over the count and not over the colours.
    ASSERT_TRUE(import("good", "Particle\n  name: good\n  colors: red blue\n  colors-stops: 0 1\n"));
    EXPECT_EQ(g_particles.getParticleType("good")->colors.size(), 2u);
}

TEST_F(ParticleTest, TypesBeforeAFailingNodeStay)
{
    // The import is not undone on failure. Nodes read before the bad duration stay registered, and
    // the import stops there, so "never" is not reached although its own text is valid.
    EXPECT_FALSE(import("partial", "Particle\n  name: first\n"
                                   "Effect\n  name: firstEffect\n"
                                   "Particle\n  name: broken\n  duration: long\n"
                                   "Particle\n  name: never\n"));
    EXPECT_TRUE(g_particles.getParticleType("first"));
    EXPECT_TRUE(g_particles.getEffectType("firstEffect"));
    EXPECT_FALSE(g_particles.getParticleType("broken"));
    EXPECT_FALSE(g_particles.getParticleType("never"));
}

TEST_F(ParticleTest, MissingFilesAndMarkupErrorsAreLoggedAndReportedFalse)
{
    LogMark mark = logMark();
    // No file is written for this name, so the failure comes from opening it. It is reported by
    // the return value and the log, not by an exception.
    EXPECT_FALSE(g_particles.importParticle("/nowhere"));
    EXPECT_NE(lastErrorSince(mark).find("Could not load particles file /nowhere: "), std::string::npos);

    mark = logMark();
    // The tab in the indentation makes the markup itself invalid, which is a different path from a
    // bad value in a well-formed node.
    EXPECT_FALSE(import("broken", "Particle\n  name: x\n\tbad: indentation\n"));
    EXPECT_NE(lastErrorSince(mark).find("Could not load particles file /broken: "), std::string::npos);
}

TEST_F(ParticleTest, EffectTypesKeepNameDescriptionAndTheirNode)
{
    ASSERT_TRUE(import("effects", "Effect\n  name: sparkle\n  description: Tiny stars\n  System\n    Emitter\n"
                                  "Ignored\n  name: other\n"));
    const auto& types = g_particles.getEffectsTypes();
    // The unknown "Ignored" tag neither fails the import nor adds a type.
    ASSERT_EQ(types.size(), 1u);
    const ParticleEffectTypePtr type = g_particles.getEffectType("sparkle");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->getName(), "sparkle");
    EXPECT_EQ(type->getDescription(), "Tiny stars");
    ASSERT_TRUE(type->getNode());
    // The type keeps its node because the systems are not built until an effect is created from
    // it.
    EXPECT_TRUE(type->getNode()->get("System"));

    // create() gives a bare type with an empty name and no node; the manager does not learn of it.
    const ParticleEffectTypePtr blank = ParticleEffectType::create();
    EXPECT_EQ(blank->getName(), "");
    EXPECT_FALSE(blank->getNode());
    EXPECT_EQ(g_particles.getEffectsTypes().size(), 1u) << "a created type is not registered";
}

TEST_F(ParticleTest, ImportingAgainReplacesTypesButLiveEffectsKeepTheOldOnes)
{
    const std::string text = "Particle\n  name: dot\n  duration: {}\n"
                             "Effect\n  name: burst\n  System\n    Emitter\n      particle-type: dot\n";
    const auto withDuration = [&](const char* d) {
        // The lambda edits a copy, so the placeholder is still in the template for the second
        // import.
        std::string t = text;
        t.replace(t.find("{}"), 2, d);
        return t;
    };
    ASSERT_TRUE(import("twice", withDuration("1")));
    // The old types are held here so that they can be compared with their replacements later.
    const ParticleTypePtr oldType = g_particles.getParticleType("dot");
    const ParticleEffectTypePtr oldEffectType = g_particles.getEffectType("burst");
    const ParticleEffectPtr before = g_particles.createEffect("burst");
    ASSERT_TRUE(before);

    ASSERT_TRUE(import("twice", withDuration("5")));
    // The new import makes new objects instead of editing the old ones, which is what leaves a
    // running effect undisturbed.
    EXPECT_NE(g_particles.getParticleType("dot"), oldType);
    EXPECT_NE(g_particles.getEffectType("burst"), oldEffectType);
    EXPECT_FLOAT_EQ(g_particles.getParticleType("dot")->duration.min, 5.0f);
    // The name is the key: the second "dot" takes the place of the first and the count stays at
    // one.
    EXPECT_EQ(g_particles.getParticlesTypes().size(), 1u);

    EXPECT_EQ(before->getEffectType(), oldEffectType);
    // A live emitter holds its particle type by pointer and does not look the name up again, so it
    // goes on with the old duration of 1.
    EXPECT_EQ(before->getSystems()[0]->getEmitters()[0]->getParticleType(), oldType);
    EXPECT_FLOAT_EQ(oldType->duration.min, 1.0f);
}

TEST_F(ParticleTest, TextureIsFetchedAndMarkedSmooth)
{
    m_tmp.write("work/spark.png", testpng::encodeRgba(2, 2, testpng::solid(2, 2, 255, 0, 0, 255)));
    ASSERT_TRUE(import("textured", "Particle\n  name: textured\n  texture: /spark\n"));
    const ParticleTypePtr type = g_particles.getParticleType("textured");
    // The texture is looked at just when the type exists, so a failed import ends the test here
    // instead of crashing it.
    ASSERT_TRUE(type && type->texture);
    EXPECT_EQ(type->texture->getSize(), Size(2, 2));
    EXPECT_TRUE(type->texture->isSmooth());
    // A picture with a single frame fills texture and leaves animatedTexture empty, so a particle
    // type with a texture need not have an animated one.
    EXPECT_FALSE(type->animatedTexture);
}
