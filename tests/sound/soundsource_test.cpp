// Fades, effect sends and the values scripts can hand a source, with the process time held still.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "soundfixture.h"

namespace {

using soundtest::LoopbackFixture;

// Follows fades step by step with a process time that moves only when a test advances it.
// setFading records the start, and each update then works out the gain from the time passed, so
// tests advance first, update next and read last. The gain is read from the source and, in places,
// from OpenAL as well. The remaining tests cover fade lengths and states that make no sense,
// effect removal and the state of a new source.
class SoundSourceFadeTest : public LoopbackFixture
{
protected:
    void SetUp() override
    {
        // The base brings up g_sounds, which the preload below needs.
        LoopbackFixture::SetUp();
        // One second of mono is 88,200 bytes, which still fits the cache, so "beep" plays from a
        // buffer.
        writeTone("beep.ogg", 1, 44'100);
        g_sounds.preload("beep");
    }
    void advance(int64_t millis) { m_time.advanceMillis(millis); }
};

TEST_F(SoundSourceFadeTest, AFadeInRisesLinearlyToTheGainItStartedFrom)
{
    const auto source = std::make_shared<SoundSource>();
    source->setGain(0.8f);
    source->setFading(SoundSource::FadeIn, 2.0f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.0f) << "a fade-in starts silent at once";
    advance(1000);
    source->update();
    // Half of the 2 s has passed, so the gain is half of 0.8.
    EXPECT_NEAR(source->getGain(), 0.4f, 1e-3f);
    advance(999);
    source->update();
    // At 1,999 ms the gain is about 0.7996 and the fade still runs; the last millisecond completes
    // it.
    EXPECT_LT(source->getGain(), 0.8f);
    EXPECT_EQ(source->getFadeState(), SoundSource::FadeIn);
    advance(1);
    source->update();
    EXPECT_FLOAT_EQ(source->getGain(), 0.8f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.8f);
    EXPECT_EQ(source->getFadeState(), SoundSource::FadeNone) << "the first step from 2 s ends the fade";
}

TEST_F(SoundSourceFadeTest, AFadeShorterThanAStepEndsAtTheNextStep)
{
    const auto source = std::make_shared<SoundSource>();
    source->setGain(0.8f);
    source->setFading(SoundSource::FadeIn, 0.05f);
    // The step is 100 ms and the fade 50 ms, twice its length, so the gain has to stop at 0.8
    // instead of running on to 1.6.
    advance(SoundManager::kPollInterval);
    source->update();
    EXPECT_FLOAT_EQ(source->getGain(), 0.8f);
    EXPECT_EQ(source->getFadeState(), SoundSource::FadeNone);
}

TEST_F(SoundSourceFadeTest, AFadeOutEndsAtItsGainWithTheSourceStopped)
{
    const SoundSourcePtr source = g_sounds.play("beep", 0, 0.6f);
    ASSERT_TRUE(source);
    source->setFading(SoundSource::FadeOut, 1.0f);
    advance(500);
    source->update();
    EXPECT_NEAR(source->getGain(), 0.3f, 1e-3f);
    // Nothing is rendered in this test, so the sound cannot run out by itself; when it stops
    // below, the fade has stopped it.
    EXPECT_TRUE(source->isPlaying());
    advance(500);
    source->update();
    EXPECT_FLOAT_EQ(source->getGain(), 0.6f) << "the gain is restored for a later play";
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->getFadeState(), SoundSource::FadeNone);
}

TEST_F(SoundSourceFadeTest, AFadeOutDuringAFadeInStartsFromWhereTheFadeInWas)
{
    const auto source = std::make_shared<SoundSource>();
    source->setGain(1.0f);
    source->setFading(SoundSource::FadeIn, 1.0f);
    advance(500);
    source->update();
    ASSERT_NEAR(source->getGain(), 0.5f, 1e-3f);
    source->setFading(SoundSource::FadeOut, 2.0f);
    // No time passes between setFading and this update, so the result shows the point at which the
    // new fade begins.
    source->update();
    // Taken as 1 s into the 2 s fade-out, from the momentary 0.5.
    EXPECT_NEAR(source->getGain(), 0.25f, 1e-3f);
}

// Values a script can pass end the fade at the next step at worst: a NaN length would never end.
TEST_F(SoundSourceFadeTest, FadeTimesThatAreNotPositiveEndAtTheNextStep)
{
    // NaN needs its own case because every ordered comparison with it is false, so a plain "has
    // the time run out" check would never succeed.
    for (const float time : {-1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(time);
        const auto source = std::make_shared<SoundSource>();
        source->setGain(0.7f);
        source->setFading(SoundSource::FadeIn, time);
        advance(SoundManager::kPollInterval);
        source->update();
        EXPECT_EQ(source->getFadeState(), SoundSource::FadeNone);
        EXPECT_FLOAT_EQ(source->getGain(), 0.7f);
        // A fade started during a broken one is not thrown off by it.
        source->setFading(SoundSource::FadeIn, time);
        // Taking over from the running fade must not carry its length along: no time has passed,
        // and a share worked out from a length of 0 would be 0/0, a NaN that ends up in the gain.
        source->setFading(SoundSource::FadeOut, 1.0f);
        advance(500);
        source->update();
        EXPECT_TRUE(std::isfinite(source->getGain()));
    }
}

TEST_F(SoundSourceFadeTest, AnUnknownFadeStateChangesNothing)
{
    const auto source = std::make_shared<SoundSource>();
    source->setGain(0.5f);
    source->setFading(static_cast<SoundSource::FadeState>(99), 1.0f);
    EXPECT_EQ(source->getFadeState(), SoundSource::FadeNone);
    EXPECT_FLOAT_EQ(source->getGain(), 0.5f);
    // An update after the refused state must find no fade to work on.
    source->update();
}

TEST_F(SoundSourceFadeTest, RemovingAnEffectThatWasNeverSetDoesNothing)
{
    const auto source = std::make_shared<SoundSource>();
    const LogMark mark;
    source->removeEffect();
    source->setEffect(nullptr);
    EXPECT_EQ(source->getEffectSlot(), 0u);
    EXPECT_TRUE(mark.entries().empty());
}

TEST_F(SoundSourceFadeTest, ANewBareSourceHasANameAndAnswersPlaying)
{
    const auto source = std::make_shared<SoundSource>();
    EXPECT_NE(source->getSourceId(), 0u);
    // isPlaying only means "not stopped", so it is also true for a source that was never started;
    // AL_SOURCE_STATE tells the two apart.
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_REFERENCE_DISTANCE), SoundSource::kReferenceDistance);
}

} // namespace
