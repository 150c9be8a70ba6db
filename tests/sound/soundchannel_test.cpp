// Channels on a loopback device: the shuffled ring of a playlist, fading stops, the switch and gains.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "soundfixture.h"

namespace {

using soundtest::LoopbackFixture;

// Plays short tones on sound channels and compares the channel's current source, its queue and the
// OpenAL state of the source. Enqueueing only fills the queue and a poll through step starts the
// next entry, while play starts a sound directly. Tests use render to let a sound run out and
// m_time to move the clock for fades, so no test waits in real time.
constexpr long kShortSamples = 1000;

// Each test begins with three preloaded mono tones of equal length, so finishCurrent fits
// whichever one the shuffle puts first.
class SoundChannelTest : public LoopbackFixture
{
protected:
    void SetUp() override
    {
        LoopbackFixture::SetUp();
        for (const char* name : {"a", "b", "c"}) {
            writeTone(std::string(name) + ".ogg", 1, kShortSamples);
            // Sounds are requested by bare name, but their sources report the full path, such as
            // "/a.ogg".
            g_sounds.preload(name);
        }
    }
    // Lets the current sound end, then polls once.
    void finishCurrent()
    {
        // Renders 1500 samples for a tone of 1000, so it has surely ended when the poll looks at
        // it.
        render(static_cast<int>(kShortSamples) + 500);
        step();
    }
    static std::string currentName(const SoundChannelPtr& channel)
    {
        // An idle channel gives an empty string, which lets a missing sound show up as a wrong
        // name in a comparison.
        return channel->getCurrentSource() ? channel->getCurrentSource()->getName() : std::string();
    }
};

TEST_F(SoundChannelTest, APlaylistTurnsLikeARingInOneShuffledOrder)
{
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    for (const char* name : {"a", "b", "c"})
        channel->enqueue(name);
    EXPECT_FALSE(channel->getCurrentSource()) << "enqueueing starts nothing by itself";
    step();
    std::vector<std::string> played{currentName(channel)};
    EXPECT_EQ(channel->getQueue().back().filename, played.front()) << "the started entry moves to the back";
    // Five more sounds after the first make six, two full turns of the three entries.
    for (int i = 0; i < 5; ++i) {
        finishCurrent();
        played.push_back(currentName(channel));
    }
    // The shuffled order is unknown, so the first turn is compared as a set: each tone once. The
    // second turn is then compared with the first in sequence.
    EXPECT_EQ(std::set<std::string>(played.begin(), played.begin() + 3),
              (std::set<std::string>{"/a.ogg", "/b.ogg", "/c.ogg"}));
    EXPECT_EQ(std::vector<std::string>(played.begin() + 3, played.end()),
              std::vector<std::string>(played.begin(), played.begin() + 3))
        << "the cycle repeats in the same order";
}

TEST_F(SoundChannelTest, AChannelRefusedASourceGoesOnOnceTheDeviceHasOneAgain)
{
    // Takes as many sources as the device allows and holds on to them, so the channel's own play
    // has to be refused.
    std::vector<SoundSourcePtr> held;
    for (int i = 0; i < deviceSourceLimit(); ++i)
        held.push_back(g_sounds.play("a"));
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    channel->enqueue("b");
    step();
    EXPECT_FALSE(channel->getCurrentSource()) << "the refused play leaves the channel idle";

    for (const SoundSourcePtr& source : held)
        source->stop();
    held.clear();
    // Two polls are allowed, so the test does not demand that a single one both frees the sources
    // and starts the sound.
    step();
    step();
    ASSERT_TRUE(channel->getCurrentSource()) << "the channel played its next sound";
    // Asks for a real source id and the playing state, since a source object alone would not prove
    // that the device accepted it.
    EXPECT_NE(channel->getCurrentSource()->getSourceId(), 0u);
    EXPECT_EQ(sourceInt(channel->getCurrentSource(), AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(SoundChannelTest, AFadingStopEmptiesTheQueueAndStartsNothingAfterwards)
{
    // No render call follows in this test; the sound is meant to end through the fade, not by
    // running out.
    writeTone("long.ogg", 1, 44'100);
    g_sounds.preload("long");
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    channel->enqueue("long");
    channel->enqueue("a");
    step();
    const SoundSourcePtr current = channel->getCurrentSource();
    ASSERT_TRUE(current);
    channel->stop(2);
    EXPECT_TRUE(channel->getQueue().empty());
    EXPECT_EQ(current->getFadeState(), SoundSource::FadeOut);
    EXPECT_EQ(channel->getCurrentSource(), current) << "it fades out as the current sound";
    // The fade time is given in seconds, so stop(2) is over after 2000 ms.
    m_time.advanceMillis(2000);
    step();
    EXPECT_FALSE(current->isPlaying());
    // Another poll gives the formerly queued "a" its chance to start; it must not.
    step();
    EXPECT_FALSE(channel->getCurrentSource());
}

TEST_F(SoundChannelTest, AStopWithoutFadeReleasesAtOnce)
{
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    const SoundSourcePtr source = channel->play("a");
    ASSERT_TRUE(source);
    // With a fade time of 0 the source is gone without any poll.
    channel->stop(0);
    EXPECT_FALSE(channel->getCurrentSource());
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundChannelTest, TheQueueSurvivesDisableAndEnableStartsTheNextAtOnce)
{
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    channel->enqueue("a");
    channel->enqueue("b");
    step();
    ASSERT_TRUE(channel->getCurrentSource());
    channel->disable();
    EXPECT_FALSE(channel->isEnabled());
    EXPECT_FALSE(channel->getCurrentSource());
    // The started entry had moved to the back of the queue instead of leaving it, so both entries
    // are still there.
    EXPECT_EQ(channel->getQueue().size(), 2u);
    step();
    EXPECT_FALSE(channel->getCurrentSource()) << "a disabled channel plays nothing";
    EXPECT_FALSE(channel->play("a"));
    channel->enable();
    // No step comes between enable and this check.
    EXPECT_TRUE(channel->getCurrentSource()) << "enable starts the waiting entry at once";
}

TEST_F(SoundChannelTest, PlayingReplacesTheCurrentSound)
{
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    const SoundSourcePtr first = channel->play("a");
    const SoundSourcePtr second = channel->play("b");
    ASSERT_TRUE(first && second);
    // The test's own pointer keeps the replaced source alive so that it can still be asked.
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(channel->getCurrentSource(), second);
}

TEST_F(SoundChannelTest, GainsMultiplyAfterAZeroEntryGainBecameOne)
{
    struct Case
    {
        float channelGain;
        float entryGain;
        float played;
    };
    // The entry gain is settled first and then multiplied: 0.5 with 0 gives 0.5 * 1 = 0.5, and 0.5
    // with 0.5 gives 0.25.
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f},
        {0.5f, 0.0f, 0.5f},
        {0.5f, 0.5f, 0.25f},
        // A lane turned all the way down stays silent: 0 means 1.0 only for the gain a script passes.
        {0.0f, 0.7f, 0.0f},
        {0.0f, 0.0f, 0.0f},
    };
    const SoundChannelPtr channel = g_sounds.getChannel(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channelGain << ", entry " << c.entryGain);
        channel->setGain(c.channelGain);
        // Each play replaces the source of the previous case, so the gain read below belongs to
        // this case alone.
        const SoundSourcePtr source = channel->play("a", 0, c.entryGain);
        ASSERT_TRUE(source);
        EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), c.played);
    }
    EXPECT_FLOAT_EQ(sourceFloat(g_sounds.play("a", 0, 0), AL_GAIN), 1.0f) << "g_sounds.play keeps 0 as 1.0";
}

TEST_F(SoundChannelTest, AChannelGainReachesTheSoundPlayingNow)
{
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    const SoundSourcePtr source = channel->play("a", 0, 0.5f);
    channel->setGain(0.3f);
    EXPECT_FLOAT_EQ(channel->getGain(), 0.3f);
    // The new channel gain is applied as it is: 0.3, not 0.3 * 0.5 = 0.15.
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.3f);
}

TEST_F(SoundChannelTest, WithAudioOffChannelsPlayNothing)
{
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    channel->enqueue("a");
    g_sounds.disableAudio();
    EXPECT_FALSE(channel->play("a"));
    step();
    EXPECT_FALSE(channel->getCurrentSource());
    g_sounds.enableAudio();
    // The entry queued before audio went off is still waiting, and this poll starts it.
    step();
    EXPECT_TRUE(channel->getCurrentSource());
}

TEST_F(SoundChannelTest, StopAllClearsTheChannels)
{
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    channel->enqueue("a");
    step();
    g_sounds.stopAll();
    EXPECT_TRUE(channel->getQueue().empty());
    EXPECT_FALSE(channel->getCurrentSource());
    // The channel is emptied but not replaced, so pointers taken earlier still refer to the one in
    // use.
    EXPECT_EQ(g_sounds.getChannel(1), channel);
}

} // namespace
