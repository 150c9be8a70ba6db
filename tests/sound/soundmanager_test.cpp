// g_sounds on a machine without an audio device: every call answers, nothing piles up.
#include <gtest/gtest.h>

#include <string>

#include "sound/soundinterface.h"
#include "soundfixture.h"

namespace {

using soundtest::SoundFixture;

// Runs the public calls of g_sounds where no device could be opened, so there is no OpenAL context
// behind them. Plays must answer empty before anything is listed, because a source without a
// context never reaches the stopped state and no poll would drop it. Sources and effects can still
// be made directly, and their calls must then pass without a result from OpenAL. The last tests
// shut the manager down themselves, so terminate has to bear being called again by TearDown.
class SoundManagerNoDeviceTest : public SoundFixture
{
};

TEST_F(SoundManagerNoDeviceTest, TheMissingDeviceIsSaidOnceAndAudioCountsAsOff)
{
    // m_initLog was set in SetUp just before g_sounds.init, so it covers exactly that start.
    EXPECT_EQ(m_initLog.count(Fw::LogError, "Unable to open audio device"), 1);
    EXPECT_FALSE(g_sounds.getDevice());
    EXPECT_FALSE(g_sounds.isAudioEnabled()) << "the switch is on, but there is nothing to play on";
    EXPECT_FALSE(g_sounds.isEaxEnabled()) << "without a context OpenAL names the enumeration anyway";
}

TEST_F(SoundManagerNoDeviceTest, PlaysAnswerEmptyAndLeaveNothingBehind)
{
    // The file exists, so an empty answer comes from the missing device and not from a failed
    // lookup.
    writeTone("beep.ogg", 1, 1000);
    const LogMark mark;
    // Many rounds, each with a poll, show that neither the list nor the log grows, whether the
    // sound is played directly, through a channel or from a channel's queue.
    for (int i = 0; i < 100; ++i) {
        ASSERT_FALSE(g_sounds.play("beep")) << "play " << i;
        ASSERT_FALSE(g_sounds.getChannel(1)->play("beep")) << "channel play " << i;
        g_sounds.getChannel(2)->enqueue("beep");
        step();
    }
    EXPECT_TRUE(g_sounds.getSources().empty()) << "a source made without a device would play for ever";
    EXPECT_EQ(g_sounds.getPendingStreamCount(), 0u);
    EXPECT_TRUE(mark.entries().empty()) << mark.entries().front().message;
}

TEST_F(SoundManagerNoDeviceTest, ABareSourceAnswersPlayingAndHasNoName)
{
    const auto source = std::make_shared<SoundSource>();
    EXPECT_EQ(source->getSourceId(), 0u) << "OpenAL writes no name without a context";
    EXPECT_TRUE(source->isPlaying()) << "a new source is not in the stopped state";
    source->play();
    source->stop();
    source->setGain(0.5f);
    // With no OpenAL source to ask, the gain must come from the object itself.
    EXPECT_FLOAT_EQ(source->getGain(), 0.5f);
}

TEST_F(SoundManagerNoDeviceTest, APreloadThatCannotFillABufferSaysWhyByCode)
{
    writeTone("beep.ogg", 1, 1000);
    const LogMark mark;
    // The file decodes without trouble; only handing the samples to OpenAL fails, and that is
    // logged, not thrown.
    g_sounds.preload("beep");
    EXPECT_EQ(mark.count(Fw::LogError, "Unable to fill audio buffer data: 0xa004"), 1)
        << "OpenAL has no text for its errors without a context";
    EXPECT_FALSE(g_sounds.isCached("/beep.ogg"));
}

TEST_F(SoundManagerNoDeviceTest, AnEffectIsMadeButSaysThereIsNoEfx)
{
    const LogMark mark;
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    ASSERT_TRUE(effect);
    EXPECT_EQ(mark.count(Fw::LogError, "Unable to locate OpenAl EFX extension"), 1);
    EXPECT_EQ(effect->getEffectSlot(), 0u);
    effect->setPreset("cave");
    // The name is looked up even when there is no effect to fill, so a misspelt preset is still
    // reported.
    effect->setPreset("Generic");
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to find preset: Generic"), 1);

    const auto source = std::make_shared<SoundSource>();
    // Both the source and the effect slot are 0 here, and attaching, clearing and removing must
    // still be harmless calls.
    source->setEffect(effect);
    source->setEffect(nullptr);
    source->removeEffect();
}

TEST_F(SoundManagerNoDeviceTest, TheSwitchChannelsAndStopsAnswer)
{
    g_sounds.disableAudio();
    g_sounds.disableAudio();
    g_sounds.enableAudio();
    g_sounds.setAudioEnabled(false);
    g_sounds.setPosition({3, 4});
    g_sounds.stopAll();
    EXPECT_EQ(g_sounds.getChannel(-1), g_sounds.getChannel(-1)) << "one channel per id";
    EXPECT_EQ(g_sounds.getChannel(-1)->getId(), -1);
    step();
    g_sounds.terminate();
    // A poll after shut-down must cope with a manager that has nothing left.
    g_sounds.poll();
    g_sounds.terminate();
}

// The application reaches g_sounds only through the service it was given at start-up.
TEST_F(SoundManagerNoDeviceTest, TheApplicationsServiceDrivesTheManager)
{
    // SetUp has already started the manager, so it is shut down first; the service's init then
    // tries the device again and logs a second failure, the one counted below.
    g_sounds.terminate();
    SoundInterface service;
    const LogMark mark;
    service.init();
    EXPECT_EQ(mark.count(Fw::LogError, "Unable to open audio device"), 1);
    service.poll();
    service.terminate();
}

} // namespace
