// Live effects: creation from effect types, the fixed-step advance, emitters, affectors, particles
// and what they draw. Time is handed to the poll as clock seconds, never waited for.
#include <cmath>

#include "particlefixture.h"

namespace {

// Drives live effects with exact clock values and checks emitters, affectors, particles and draws
// after a known number of steps. make() imports a text and creates the effect, then stepOnce() and
// steps() advance one system, while the poll tests go through the manager. The expected numbers
// rest on a step of 0.0166 s and on the order inside a step: an emitter counts the current step
// and a new particle is updated in the step that emits it, whereas particles and affectors act on
// the elapsed time from before the step.
constexpr float kStep = ParticleSystem::kStep;

// A particle type whose every draw is fixed, so that positions can be checked exactly.
std::string fixedParticle(const std::string& name, const std::string& extra = "")
{
    // Keys are applied in file order, so a key in extra overrides the fixed one above it:
    // "duration: 1" there replaces the 100.
    return "Particle\n  name: " + name +
           "\n  position-radius: 0\n  velocity: 0\n  acceleration: 0\n  duration: 100\n" + extra;
}

std::string effect(const std::string& name, const std::string& system)
{
    // The system text must bring its own indentation of four spaces. It may also open further "
    // System" blocks, which then belong to the same effect.
    return "Effect\n  name: " + name + "\n  System\n" + system;
}

} // namespace

class ParticleSystemTest : public ParticleTest
{
protected:
    ParticleEffectPtr make(const std::string& text, const std::string& effectName)
    {
        // The file name is the same each time, so a second make() in one test overwrites the file
        // and imports it again.
        EXPECT_TRUE(import("live", text));
        ParticleEffectPtr created = g_particles.createEffect(effectName);
        EXPECT_TRUE(created);
        return created;
    }

    // Exactly one step: one and a half steps after the last update (the half is kept).
    static void stepOnce(const ParticleSystemPtr& system)
    {
        // The last update moves by one step, not by the time asked for, so the kept half does not
        // add up: the next call again asks for 1.5 steps and gets one. Asking for exactly one step
        // could fall short through float rounding.
        ASSERT_TRUE(system->update(system->getLastUpdate() + kStep * 1.5f));
    }
    static void steps(const ParticleSystemPtr& system, int count)
    {
        // This advances the given system alone; other systems of the effect stay where they are.
        for (int i = 0; i < count; ++i)
            stepOnce(system);
    }
};

TEST_F(ParticleSystemTest, PollRunsWholeStepsAndKeepsTheRemainder)
{
    const auto fx = make(fixedParticle("p") + effect("e", "    Emitter\n      particle-type: p\n      burst-count: 1\n"), "e");
    const ParticleSystemPtr system = fx->getSystems().at(0);
    const float start = system->getLastUpdate();

    // Half a step leaves the last update untouched, so the next poll still measures from start.
    g_particles.poll(start + kStep * 0.5f);
    EXPECT_FLOAT_EQ(system->getLastUpdate(), start) << "less than one step does nothing";
    EXPECT_TRUE(system->getParticles().empty());

    // 0.05 / 0.0166 is a little over 3, so three steps run and 0.05 - 0.0498 = 0.0002 s remains.
    g_particles.poll(start + 0.05f);
    EXPECT_NEAR(system->getLastUpdate(), start + 0.05f - 0.0002f, 1e-5) << "3 steps, 0.0002 s kept";
    // Burst 0 falls on the first step; the particles were stepped three times.
    ASSERT_EQ(system->getParticles().size(), 1u);
    // Three steps of age means that the particle was already updated in the step that emitted it.
    EXPECT_NEAR(system->getParticles()[0]->getElapsed(), 3 * kStep, 1e-5);
}

TEST_F(ParticleSystemTest, DelayedEmitterBurstsAtItsRate)
{
    const auto fx = make(fixedParticle("p") + effect("e", "    Emitter\n      particle-type: p\n      delay: 1\n"
                                                          "      burst-rate: 2\n      burst-count: 3\n"),
                         "e");
    const ParticleSystemPtr system = fx->getSystems().at(0);
    const ParticleEmitterPtr emitter = system->getEmitters().at(0);
    EXPECT_FLOAT_EQ(emitter->getDelay(), 1.0f);
    EXPECT_FLOAT_EQ(emitter->getBurstRate(), 2.0f);
    EXPECT_EQ(emitter->getBurstCount(), 3);

    // 60 steps are 0.996 s, 61 are 1.0126 s: the first burst comes with step 61.
    steps(system, 60);
    EXPECT_TRUE(system->getParticles().empty());
    // The emitter stays inactive until its delay has passed.
    EXPECT_FALSE(emitter->isActive());
    stepOnce(system);
    EXPECT_EQ(system->getParticles().size(), 3u);
    // Half a second later (step 91 is 1.5106 s) the second burst.
    steps(system, 29);
    // 61 + 29 = 90 steps are 1.494 s, just short of the second burst, due at 1 + 1/2 = 1.5 s.
    EXPECT_EQ(system->getParticles().size(), 3u);
    stepOnce(system);
    EXPECT_EQ(system->getParticles().size(), 6u);
    // Bursts 0 and 1 are done, so the counter stands at the next one.
    EXPECT_EQ(emitter->getCurrentBurst(), 2);
}

TEST_F(ParticleSystemTest, EmitterEndsAfterDelayPlusDurationAndTheEffectIsDropped)
{
    const auto fx = make("Particle\n  name: short\n  duration: 1.5\n" +
                             effect("e", "    Emitter\n      particle-type: short\n      delay: 1\n      duration: 2\n"),
                         "e");
    // The test holds its own pointer, so the system can still be asked after the effect has
    // dropped it.
    ParticleSystemPtr system = fx->getSystems().at(0);
    const ParticleEmitterPtr emitter = system->getEmitters().at(0);
    steps(system, 180); // 2.988 s
    // The emitter ends at delay + duration = 3 s; the duration does not include the delay.
    EXPECT_FALSE(emitter->hasFinished());
    stepOnce(system); // 3.0046 s
    EXPECT_TRUE(emitter->hasFinished());
    // The step that finishes an emitter leaves it in the list, and the step after that removes it.
    stepOnce(system);
    EXPECT_TRUE(system->getEmitters().empty());
    EXPECT_FALSE(system->getParticles().empty());

    // The last burst (at 2 s) lives 1.5 s; then the system, then the effect go.
    float now = system->getLastUpdate() + 1.0f;
    // The clean-up takes one stage per poll: first the particles, then the system is marked
    // finished, then the effect drops it, then the manager drops the effect. Each poll is a second
    // later, so that at least one step is due.
    g_particles.poll(now);
    EXPECT_TRUE(system->getParticles().empty());
    g_particles.poll(now += 1.0f);
    EXPECT_TRUE(system->hasFinished());
    g_particles.poll(now += 1.0f);
    // fx is still held by the test, so it can be asked although the manager is about to let it go.
    EXPECT_FALSE(fx->hasSystems());
    g_particles.poll(now += 1.0f);
    EXPECT_TRUE(g_particles.getEffects().empty());
}

TEST_F(ParticleSystemTest, EndlessEmitterKeepsItsSystemAlive)
{
    // A duration of zero and a negative one both mean an emitter that never ends.
    for (const char* duration : {"0", "-1"}) {
        // A particle life of 0.01 s is shorter than a step, so the system has no particles for
        // most of the time and it is the emitter that must keep it alive.
        const auto fx = make("Particle\n  name: short\n  duration: 0.01\n" +
                                 effect("e", std::string("    Emitter\n      particle-type: short\n      duration: ") +
                                                 duration + "\n"),
                             "e");
        const ParticleSystemPtr system = fx->getSystems().at(0);
        g_particles.poll(system->getLastUpdate() + 30.0f);
        g_particles.poll(system->getLastUpdate() + 30.0f);
        EXPECT_FALSE(system->hasFinished()) << duration;
        EXPECT_EQ(system->getEmitters().size(), 1u) << duration;
        // The next turn of the loop starts with no effects or types left from this one.
        g_particles.terminate();
    }
}

TEST_F(ParticleSystemTest, ParticlesStartAtTheBurstOriginAndMoveWithYUpVelocity)
{
    // Radius 10 at 90 degrees: the origin is 10 pixels below the emitter (positions have y down).
    const auto fx = make(
        fixedParticle("p", "  position-radius: 10\n  position-angle: 90\n  velocity: 600\n  velocity-angle: 90\n") +
            effect("e", "    Emitter\n      particle-type: p\n      position: 100 50\n      burst-count: 2\n"),
        "e");
    const ParticleSystemPtr system = fx->getSystems().at(0);
    // The origin is 50 + 10 = 60, because the position angle is applied with y down. The velocity
    // angle is applied with y up, so the same 90 degrees carries the particle back up by 600 x
    // 0.0166 = 9.96, to 50.04.
    stepOnce(system);
    ASSERT_EQ(system->getParticles().size(), 2u);
    for (const ParticlePtr& particle : system->getParticles()) {
        // Moves up the screen: y = 60 - 600 * 0.0166.
        EXPECT_NEAR(particle->getPosition().x, 100.0f, 1e-3);
        EXPECT_NEAR(particle->getPosition().y, 60.0f - 600.0f * kStep, 1e-3);
        const Rect& rect = particle->getRect();
        // The text names no size, so this is the default of 32 x 32, centred on the particle's
        // position.
        EXPECT_EQ(rect.size(), Size(32, 32));
        EXPECT_EQ(rect.left(), 100 - 16);
        EXPECT_EQ(rect.top(), 50 - 16) << "trunc(50.04) - 16";
    }
}

TEST_F(ParticleSystemTest, AccelerationChangesVelocityAfterEachMove)
{
    const auto fx = make(fixedParticle("p", "  acceleration: 100\n  acceleration-angle: 0\n") +
                             effect("e", "    Emitter\n      particle-type: p\n      burst-count: 1\n"),
                         "e");
    const ParticleSystemPtr system = fx->getSystems().at(0);
    // In step 1 the particle moves at speed 0 and then gains 100 x 0.0166 = 1.66. In step 2 it
    // moves 1.66 x 0.0166 = 0.0276 and its speed becomes 3.32. Accelerating before the move would
    // give three times that distance.
    steps(system, 2);
    const ParticlePtr& particle = system->getParticles().at(0);
    EXPECT_NEAR(particle->getVelocity().x, 2 * 100.0f * kStep, 1e-4);
    // The first move ran at speed 0, the second at one step's worth of acceleration.
    EXPECT_NEAR(particle->getPosition().x, 100.0f * kStep * kStep, 1e-5);
}

TEST_F(ParticleSystemTest, SizeGrowsTowardTheFinalSizeOverTheDuration)
{
    const auto fx = make("Particle\n  name: grow\n  duration: 1\n  start-size: 10 10\n  final-size: 30 50\n" +
                             effect("e", "    Emitter\n      particle-type: grow\n      burst-count: 1\n"),
                         "e");
    const ParticleSystemPtr system = fx->getSystems().at(0);
    steps(system, 31); // the 31st update sees elapsed 30 x 0.0166 = 0.498
    const ParticlePtr& particle = system->getParticles().at(0);
    // The growth is cut to whole pixels before it is added: 20 x 0.498 = 9.96 gives 10 + 9 = 19,
    // and 40 x 0.498 = 19.92 gives 10 + 19 = 29.
    EXPECT_EQ(particle->getSize(), Size(10 + static_cast<int>(20 * 0.498f), 10 + static_cast<int>(40 * 0.498f)));
    EXPECT_EQ(particle->getRect().size(), particle->getSize());
}

TEST_F(ParticleSystemTest, ColoursFollowTheirStops)
{
    const auto fx = make(fixedParticle("one", "  duration: 1\n  colors: #00ff00ff\n") +
                             fixedParticle("two", "  duration: 1\n  colors: red blue\n  colors-stops: 0 1\n") +
                             effect("e", "    Emitter\n      particle-type: one\n      burst-count: 1\n"
                                         "    Emitter\n      particle-type: two\n      burst-count: 1\n"),
                         "e");
    const ParticleSystemPtr system = fx->getSystems().at(0);
    ASSERT_EQ(system->getEmitters().size(), 2u);
    stepOnce(system);
    ASSERT_EQ(system->getParticles().size(), 2u);
    // Emitters run in file order, so the particle of "one" comes first. The pointers are copied,
    // which keeps them valid while later steps change the list.
    const ParticlePtr one = system->getParticles()[0];
    const ParticlePtr two = system->getParticles()[1];
    EXPECT_EQ(one->getColor().rgba(), Color::green.rgba());
    EXPECT_EQ(two->getColor().rgba(), Color::red.rgba()) << "t = 0";

    steps(system, 30); // t = 0.498
    EXPECT_EQ(one->getColor().rgba(), Color::green.rgba());
    // Halfway between the stops the colour is mixed linearly: red is about 255 x 0.502 = 128 and
    // blue about 127.
    EXPECT_NEAR(two->getColor().r(), 255 * (1 - 0.498f), 1.0);
    EXPECT_NEAR(two->getColor().b(), 255 * 0.498f, 1.0);
    EXPECT_EQ(two->getColor().a(), 255);

    steps(system, 29); // t = 0.9628
    // This is update 60, which sees elapsed 59 x 0.0166 = 0.9794, so red is near 5 and blue near
    // 250. The bounds leave room for a step more or less.
    EXPECT_LT(two->getColor().r(), 12);
    EXPECT_GT(two->getColor().b(), 243);
}

TEST_F(ParticleSystemTest, IgnorePhysicsStopsMotionButNotGrowth)
{
    const auto fx = make("Particle\n  name: p\n  position-radius: 0\n  velocity: 100\n  velocity-angle: 0\n"
                         "  acceleration: 0\n  duration: 2\n  ignore-physics-after: 0.5\n"
                         "  start-size: 10 10\n  final-size: 50 50\n" +
                             effect("e", "    Emitter\n      particle-type: p\n      burst-count: 1\n"),
                         "e");
    const ParticleSystemPtr system = fx->getSystems().at(0);
    // Updates 1 to 31 see elapsed times from 0 to 0.498 and move the particle by 1.66 each, 51.46
    // in total. Update 32 sees 0.5146, past the limit of 0.5.
    steps(system, 32); // the last update saw elapsed 0.5146: no move
    const ParticlePtr particle = system->getParticles().at(0);
    const float x = particle->getPosition().x;
    EXPECT_NEAR(x, 31 * 100.0f * kStep, 1e-2) << "moved while elapsed was below 0.5";
    const Size size = particle->getSize();
    steps(system, 20);
    EXPECT_FLOAT_EQ(particle->getPosition().x, x);
    // The size goes on following the elapsed time: the width is 10 + trunc(40 x 0.5146 / 2) = 20
    // at update 32 and 10 + trunc(40 x 0.8466 / 2) = 26 at update 52.
    EXPECT_GT(particle->getSize().width(), size.width());
}

TEST_F(ParticleSystemTest, DefaultGravityPullsDownAndRepelishPushesAway)
{
    const auto fx = make(fixedParticle("p") +
                             effect("e", "    Emitter\n      particle-type: p\n      burst-count: 1\n"
                                         "    GravityAffector\n"
                                         "  System\n"
                                         "    Emitter\n      particle-type: p\n      burst-count: 1\n"
                                         "    AttractionAffector\n      position: 10 0\n      acceleration: 50\n"
                                         "      repelish: true\n"
                                         "    UnknownAffector\n      delay: 3\n"),
                         "e");
    ASSERT_EQ(fx->getSystems().size(), 2u);
    // Each system has its own clock and affectors, so the two are stepped and checked separately.
    const ParticleSystemPtr gravity = fx->getSystems()[0];
    const ParticleSystemPtr attraction = fx->getSystems()[1];
    ASSERT_EQ(gravity->getAffectors().size(), 1u);
    ASSERT_EQ(attraction->getAffectors().size(), 1u) << "an unknown affector tag is ignored";
    // The list holds base pointers; the cast proves that the tag made a gravity affector and gives
    // access to its own getters.
    const auto* g = dynamic_cast<const GravityAffector*>(gravity->getAffectors()[0].get());
    ASSERT_TRUE(g);
    // The default angle is 270 degrees, 3/2 pi. With velocities y up this points down, so the
    // velocity's y turns negative while the position's y grows.
    EXPECT_NEAR(g->getAngle(), 4.7123895f, 1e-5);
    EXPECT_FLOAT_EQ(g->getGravity(), 9.8f);

    // Affectors become active once their elapsed time is past the delay: from the second step on.
    steps(gravity, 10);
    const ParticlePtr falling = gravity->getParticles().at(0);
    EXPECT_LT(falling->getVelocity().y, 0.0f);
    EXPECT_GT(falling->getPosition().y, 0.0f) << "falls down the screen";
    // The cosine of 270 degrees is not exactly zero in float, hence the tolerance.
    EXPECT_NEAR(falling->getPosition().x, 0.0f, 1e-3);

    steps(attraction, 10);
    const ParticlePtr pushed = attraction->getParticles().at(0);
    // The particle starts at x = 0 and the affector sits at x = 10. Plain attraction would make
    // the speed positive; repelish turns the sign round.
    EXPECT_LT(pushed->getVelocity().x, 0.0f);
    EXPECT_LT(pushed->getPosition().x, 0.0f) << "pushed away from x = 10";
}

TEST_F(ParticleSystemTest, AffectorTimingFollowsDelayAndDuration)
{
    const auto fx = make(fixedParticle("p") +
                             effect("e", "    Emitter\n      particle-type: p\n"
                                         "    GravityAffector\n      delay: 0.1\n      duration: 0.2\n"),
                         "e");
    const ParticleSystemPtr system = fx->getSystems().at(0);
    const ParticleAffectorPtr affector = system->getAffectors().at(0);
    EXPECT_FLOAT_EQ(affector->getDelay(), 0.1f);
    EXPECT_FLOAT_EQ(affector->getDuration(), 0.2f);
    // An affector compares the time before the step: step 7 sees 6 x 0.0166 = 0.0996 and stays
    // below the delay of 0.1, and step 8 sees 0.1162. An emitter would already have started in
    // step 7.
    steps(system, 7); // elapsed before the 7th step 0.0996
    EXPECT_FALSE(affector->isActive());
    stepOnce(system);
    EXPECT_TRUE(affector->isActive());
    // That is 19 steps in total. The end is at delay + duration = 0.3 s, which step 20 is the
    // first to see passed, with 0.3154.
    steps(system, 11); // elapsed 0.2988 before this step: not yet 0.3
    EXPECT_FALSE(affector->hasFinished());
    stepOnce(system);
    EXPECT_TRUE(affector->hasFinished());
    // As with emitters, a finished affector is removed by the following step.
    stepOnce(system);
    EXPECT_TRUE(system->getAffectors().empty());
}

TEST_F(ParticleSystemTest, CreationFailuresAreLoggedAndAddNothing)
{
    // The import succeeds although the particle type is missing and "many" is no number, because
    // emitters are not read until an effect is created.
    ASSERT_TRUE(import("effects", effect("needsType", "    Emitter\n      particle-type: later\n") +
                                      effect("badCount", "    Emitter\n      particle-type: later\n"
                                                         "      burst-count: many\n")));
    // The count is compared below to show that looking up an unknown name does not register an
    // empty type under it.
    const std::size_t types = g_particles.getEffectsTypes().size();

    LogMark mark = logMark();
    EXPECT_FALSE(g_particles.createEffect("nothing"));
    EXPECT_EQ(lastErrorSince(mark), "Failed to create effect 'nothing': effect type not found");
    EXPECT_EQ(g_particles.getEffectsTypes().size(), types);
    EXPECT_TRUE(g_particles.getParticlesTypes().empty());

    // A fresh mark keeps the previous error from satisfying the next check.
    mark = logMark();
    EXPECT_FALSE(g_particles.createEffect("needsType"));
    EXPECT_EQ(lastErrorSince(mark), "Failed to create effect 'needsType': emitter didn't provide a valid particle type");
    // An effect that fails while being built must not stay in the live list.
    EXPECT_TRUE(g_particles.getEffects().empty());

    ASSERT_TRUE(import("later", "Particle\n  name: later\n"));
    EXPECT_TRUE(g_particles.createEffect("needsType")) << "usable once the particle type exists";
    EXPECT_EQ(g_particles.getEffects().size(), 1u);

    mark = logMark();
    // The particle type exists by now, so the bad burst count is the one thing left that can fail.
    EXPECT_FALSE(g_particles.createEffect("badCount"));
    EXPECT_NE(lastErrorSince(mark).find("Failed to create effect 'badCount': "), std::string::npos);
    // The one live effect is the "needsType" made above; the failure neither adds to the list nor
    // takes from it.
    EXPECT_EQ(g_particles.getEffects().size(), 1u);
}

TEST_F(ParticleSystemTest, RemoveEffectAndTerminateDropLiveEffects)
{
    ASSERT_TRUE(import("fx", fixedParticle("p") + effect("e", "    Emitter\n      particle-type: p\n")));
    // Two effects from one type are separate objects, so removal has to go by pointer and not by
    // name.
    const ParticleEffectPtr a = g_particles.createEffect("e");
    const ParticleEffectPtr b = g_particles.createEffect("e");
    ASSERT_EQ(g_particles.getEffects().size(), 2u);
    g_particles.removeEffect(a);
    ASSERT_EQ(g_particles.getEffects().size(), 1u);
    EXPECT_EQ(g_particles.getEffects().front(), b);
    // terminate() clears the types as well as the effects, and new effects need a fresh import.
    // The objects behind a and b live on through the test's own pointers.
    g_particles.terminate();
    EXPECT_TRUE(g_particles.getEffects().empty());
    EXPECT_TRUE(g_particles.getEffectsTypes().empty());
    EXPECT_TRUE(g_particles.getParticlesTypes().empty());
}

TEST_F(ParticleSystemTest, UntexturedParticlesDrawFilledRectanglesInTheirColour)
{
    const auto fx = make(fixedParticle("p", "  colors: #ff000080\n  composition-mode: multiply\n") +
                             effect("e", "    Emitter\n      particle-type: p\n      position: 40 40\n"
                                         "      burst-count: 2\n"),
                         "e");
    const ParticleSystemPtr system = fx->getSystems().at(0);
    stepOnce(system);
    const std::vector<ParticleDraw> draws = fx->collectDraws();
    ASSERT_EQ(draws.size(), 2u);
    for (const ParticleDraw& draw : draws) {
        EXPECT_FALSE(draw.texture);
        // Position 40 less half of the default size, 16, gives 24 on both axes.
        EXPECT_EQ(draw.rect, Rect(24, 24, 32, 32));
        EXPECT_EQ(draw.color.rgba(), Color(255, 0, 0, 128).rgba());
        // collectDraws() reports the composition mode even for a particle without a texture.
        EXPECT_EQ(draw.compositionMode, ParticleType::CompositionMultiply);
    }
}

TEST_F(ParticleSystemTest, BadNumbersInFilesNeverBreakTheAdvance)
{
    // Huge sizes, radii and speeds saturate instead of overflowing the drawing rectangle.
    const auto fx = make("Particle\n  name: wild\n  size: 2000000000 2000000000\n  random-size-multiplier: 4 4\n"
                         "  position-radius: 100000000000000000000000000000\n"
                         "  velocity: 300000000000000000000000000000000000000\n"
                         "  acceleration: 300000000000000000000000000000000000000\n  duration: -1\n" +
                             effect("e", "    Emitter\n      particle-type: wild\n      burst-count: 1\n"
                                         "      position: 2147483647 -2147483648\n"
                                         "  System\n    Emitter\n      particle-type: wild\n"
                                         "      burst-count: 2000000000\n"),
                         "e");
    // The position uses both limits of a 32-bit int, and the size times 4 is 8000000000, far past
    // that range. Creation still has to accept them.
    ASSERT_TRUE(fx);
    const ParticleSystemPtr system = fx->getSystems().at(0);
    steps(system, 3);
    // A duration of -1 never runs out, so the particle must still be there however wild its
    // position is.
    EXPECT_FALSE(system->getParticles().empty());
    (void)fx->collectDraws();

    const ParticleSystemPtr crowded = fx->getSystems().at(1);
    // The count is cut to the limit when the emitter is created, not when it bursts, so the getter
    // already shows the smaller number.
    EXPECT_EQ(crowded->getEmitters().at(0)->getBurstCount(), ParticleEmitter::kMaxBurstCount);
    stepOnce(crowded);
    EXPECT_EQ(crowded->getParticles().size(), static_cast<std::size_t>(ParticleEmitter::kMaxBurstCount));
}

TEST_F(ParticleSystemTest, BurstRateCannotMultiplyTheParticlesPastTheLimits)
{
    struct Case
    {
        int count;
        const char* rate;
        int steps;
        size_t particles;
        bool warned;
    };
    // At 6100 bursts per second the first step has 102 bursts due.
    const Case cases[] = {
        {10, "6100", 1, 1020, false},
        {10000, "6100", 1, ParticleEmitter::kMaxParticlesPerStep, true},
        {10000, "6100", 8, ParticleSystem::kMaxParticles, true},
        {10000, "100000", 2, 2 * ParticleEmitter::kMaxParticlesPerStep, true},
    };
    // 6100 x 0.0166 = 101.26, so bursts 0 to 101 are due in the first step: 102 x 10 = 1020
    // particles, below the limits. With 10000 per burst the limit per step cuts in, and eight such
    // steps reach the limit per system. The last case has a far higher rate but still gets just
    // the per-step limit in each of its two steps.
    for (const Case& c : cases) {
        // Count, rate and steps together give each case its own effect name, which also labels its
        // failures.
        const std::string name = "e" + std::to_string(c.count) + "_" + c.rate + "_" + std::to_string(c.steps);
        const auto fx = make(fixedParticle("p") + effect(name, "    Emitter\n      particle-type: p\n      burst-count: " +
                                                                   std::to_string(c.count) + "\n      burst-rate: " + c.rate + "\n"),
                             name);
        ASSERT_TRUE(fx);
        const ParticleSystemPtr system = fx->getSystems().at(0);
        // The mark is set after creation, so warnings are counted from the steps alone.
        const LogMark mark = logMark();
        steps(system, c.steps);
        EXPECT_EQ(system->getParticles().size(), c.particles) << name;
        int warnings = 0;
        for (const LogMessage& entry : mark.entries())
            warnings += entry.level == Fw::LogWarning;
        // The case with eight steps hits a limit again and again, yet must warn once, or the log
        // would fill up at step rate.
        EXPECT_EQ(warnings, c.warned ? 1 : 0) << name << ": one warning per system at most";
        // The finished case is dropped so that its particles do not stay alive during the next
        // one.
        g_particles.removeEffect(fx);
    }
}
