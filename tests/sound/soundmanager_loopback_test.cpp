// g_sounds on a loopback device: caching, streaming, the poll's pace and its clean-up.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <string>

#include "resources/scriptloader.h"
#include "soundfixture.h"

namespace {

using soundtest::LoopbackFixture;

// Drives g_sounds through whole playbacks on a device that moves on only when a test renders.
// Sounds that fit the cache are preloaded and play from a buffer at once; anything else becomes a
// stream that starts after its file has loaded and a poll has run. Ended or stopped sources stay
// listed until a working poll drops them, so tests render or stop first, then step, then look at
// the list. Several tests also count log lines from a LogMark set just before the calls in
// question.
class SoundManagerLoopbackTest : public LoopbackFixture
{
};

// Mono: 2 bytes a sample, so 50,000 samples are exactly the largest sound the cache takes.
constexpr long kLargestCachedSamples = SoundManager::kMaxCachedSoundSize / 2;

TEST_F(SoundManagerLoopbackTest, APreloadedShortSoundPlaysFromTheCacheAtFullGainAndPitch)
{
    writeTone("beep.ogg", 1, kLargestCachedSamples);
    g_sounds.preload("beep");
    ASSERT_TRUE(g_sounds.isCached("/beep.ogg"));

    // Zeros stand for the defaults here: gain and pitch both reach OpenAL as 1.0, not as silence
    // or a frozen pitch.
    const SoundSourcePtr source = g_sounds.play("beep", 0, 0, 0);
    ASSERT_TRUE(source);
    EXPECT_FALSE(std::dynamic_pointer_cast<StreamSoundSource>(source)) << "a cached sound plays buffered";
    EXPECT_EQ(source->getName(), "/beep.ogg");
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 1.0f) << "a gain of 0 means 1.0";
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_PITCH), 1.0f) << "a pitch of 0 means 1.0";
    EXPECT_EQ(sourceInt(source, AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(g_sounds.getSources().size(), 1u);
}

TEST_F(SoundManagerLoopbackTest, ASoundOneSampleTooLongForTheCacheStreams)
{
    // 50,001 samples of 2 bytes make 100,002 bytes, one sample over the cache's 100,000.
    writeTone("long.ogg", 1, kLargestCachedSamples + 1);
    const LogMark mark;
    g_sounds.preload("long");
    EXPECT_FALSE(g_sounds.isCached("/long.ogg"));
    EXPECT_TRUE(mark.entries().empty()) << "a long sound is not an error";

    const SoundSourcePtr source = g_sounds.play("long");
    ASSERT_TRUE(std::dynamic_pointer_cast<StreamSoundSource>(source));
    // play returns before the file is there, so the state and the queue mean something only after
    // this wait.
    ASSERT_TRUE(pollUntilLoaded());
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PLAYING) << "the stream starts when its file arrives";
    // A chunk holds 102,400 bytes, so the whole file fits into the first one.
    EXPECT_EQ(sourceInt(source, AL_BUFFERS_QUEUED), 1) << "100,002 bytes are one full chunk short of two";
}

TEST_F(SoundManagerLoopbackTest, ASecondPreloadOfTheSameNameDecodesNothing)
{
    writeTone("beep.ogg", 1, 1000);
    g_sounds.preload("beep.ogg");
    // With the file gone, a preload that went to disk would throw, as it does for a missing name.
    // The two spellings, with and without the extension, must also lead to the same cache entry.
    removeFile("beep.ogg");
    EXPECT_NO_THROW(g_sounds.preload("beep")) << "the cache answered before the file was opened";
    EXPECT_TRUE(g_sounds.isCached("/beep.ogg"));
}

TEST_F(SoundManagerLoopbackTest, PlayWhileSwitchedOffAnswersNilSilently)
{
    writeTone("beep.ogg", 1, 1000);
    g_sounds.setAudioEnabled(false);
    const LogMark mark;
    EXPECT_FALSE(g_sounds.play("beep"));
    EXPECT_TRUE(mark.entries().empty());
    // Switching back on is enough; the same name plays again without a new initialisation.
    g_sounds.enableAudio();
    EXPECT_TRUE(g_sounds.play("beep"));
}

TEST_F(SoundManagerLoopbackTest, AMissingFileStreamsAndIsDroppedUnstarted)
{
    const LogMark mark;
    // Unlike preload, play does not throw for a missing file: it answers with a stream, and the
    // failure shows up only when the load finishes.
    const SoundSourcePtr source = g_sounds.play("nothing");
    ASSERT_TRUE(std::dynamic_pointer_cast<StreamSoundSource>(source));
    ASSERT_TRUE(pollUntilLoaded());
    EXPECT_TRUE(mark.has(Fw::LogError, "unable to open file")) << "the worker logs why the load failed";
    EXPECT_TRUE(g_sounds.getSources().empty()) << "the ready poll drops the stream";
    EXPECT_FALSE(source->isPlaying());
    // The test's own pointer keeps the source alive after the manager has dropped it, so its
    // OpenAL state can still be read.
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_INITIAL) << "the source never played";
}

// Past the device's limit OpenAL names no source; such a play is refused instead of listed for ever.
TEST_F(SoundManagerLoopbackTest, PlaysBeyondTheDevicesSourcesAreRefusedAndNothingIsKeptForThem)
{
    constexpr int kExtra = 8;
    // Asked of the device instead of fixed, because the number of sources depends on its
    // configuration.
    const int limit = deviceSourceLimit();
    ASSERT_GT(limit, 0);
    writeTone("beep.ogg", 1, 1000);
    writeTone("long.ogg", 1, kLargestCachedSamples + 1);
    g_sounds.preload("beep");

    const LogMark mark;
    int refused = 0;
    for (int i = 0; i < limit + kExtra; ++i) {
        // This pointer goes at the end of each round; the manager's list is what keeps the source
        // and its OpenAL name in use.
        const SoundSourcePtr source = g_sounds.play("beep");
        if (!source)
            ++refused;
        else
            EXPECT_NE(source->getSourceId(), 0u) << "play " << i << " was given a source without a name";
    }
    EXPECT_EQ(refused, kExtra) << "only the plays past the limit are refused";
    EXPECT_EQ(g_sounds.getSources().size(), static_cast<size_t>(limit));
    EXPECT_FALSE(g_sounds.play("long")) << "a stream past the limit is refused as well";
    EXPECT_EQ(g_sounds.getPendingStreamCount(), 0u) << "no file is loaded for a refused stream";
    // Eight refused buffered plays and one refused stream give nine warnings.
    EXPECT_EQ(mark.count(Fw::LogWarning, "the audio device has no free source"), kExtra + 1)
        << "one warning for each refused play";
    // An empty search text matches every message, so this rules out errors of any kind.
    EXPECT_EQ(mark.count(Fw::LogError, ""), 0) << "a refusal is not also logged as an error";

    // The tone lasts 1,000 frames at the device's own rate; 500 more make sure that every source
    // has run out before the poll looks.
    render(1000 + 500);
    step();
    EXPECT_TRUE(g_sounds.getSources().empty()) << "every listed source ended and was dropped";
    const SoundSourcePtr again = g_sounds.play("beep");
    ASSERT_TRUE(again) << "the dropped sources gave their names back";
    EXPECT_NE(again->getSourceId(), 0u);
}

TEST_F(SoundManagerLoopbackTest, StopAllLeavesTheSourcesListedUntilTheNextPoll)
{
    writeTone("beep.ogg", 1, 1000);
    g_sounds.preload("beep");
    g_sounds.play("beep");
    g_sounds.play("beep");
    // Stopping does not touch the list, so a caller still finds both sources there until a poll
    // cleans up.
    g_sounds.stopAll();
    EXPECT_EQ(g_sounds.getSources().size(), 2u);
    step();
    EXPECT_TRUE(g_sounds.getSources().empty());
}

TEST_F(SoundManagerLoopbackTest, ThePollWorksOnlyEveryHundredMillisecondsOfTheFrameClock)
{
    writeTone("beep.ogg", 1, 1000);
    g_sounds.preload("beep");
    g_sounds.play("beep")->stop();
    // SetUp ended with a working poll at the clock's present time, so the interval is counted from
    // here: 99 ms is too early, 1 ms more makes 100.
    m_clock.advance(SoundManager::kPollInterval - 1);
    g_sounds.poll();
    EXPECT_EQ(g_sounds.getSources().size(), 1u) << "99 ms after a poll the next one does nothing";
    m_clock.advance(1);
    g_sounds.poll();
    EXPECT_TRUE(g_sounds.getSources().empty()) << "at 100 ms it works";
}

// Script objects that referenced dropped sources are collected once enough have gone.
TEST_F(SoundManagerLoopbackTest, TheTwentySixthRemovalCollectsTheScriptGarbage)
{
    writeTone("beep.ogg", 1, 1000);
    g_sounds.preload("beep");
    // Clears what earlier set-up left behind, so that less garbage is around to set off a
    // collection by itself.
    g_lua.collectGarbage();
    struct Case
    {
        int removals;
        bool collected;
    };
    // The limit itself must not collect yet, one removal more must: 25 removals leave the proxy
    // alone, 26 finalise it.
    for (const Case c : {Case{SoundManager::kRemovalsPerCollection, false}, Case{SoundManager::kRemovalsPerCollection + 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.removals << " removals");
        // Starts from a collection of its own, so the count is 0.
        for (int i = 0; i < 26; ++i)
            g_sounds.play("beep")->stop();
        // All the stopped sources leave the list in this one poll, which takes the count past the
        // limit and triggers the collection.
        step();
        // The proxy is a userdata because Lua 5.1 runs __gc for userdata but not for tables. It is
        // made after the collection above and dropped at once, so its finaliser reports whether
        // another collection has run since.
        testlua::run(R"(
            finalised = "no"
            local proxy = newproxy(true)
            getmetatable(proxy).__gc = function() finalised = "yes" end
            proxy = nil
        )");
        for (int i = 0; i < c.removals; ++i)
            g_sounds.play("beep")->stop();
        step();
        EXPECT_EQ(testlua::global("finalised"), c.collected ? "yes" : "no");
        // Finalises the proxy that the 25-removal case left alive, so it cannot write "yes" during
        // the next case.
        g_lua.collectGarbage();
        for (int i = 0; i < 26; ++i)
            g_sounds.play("beep")->stop();
        step();
    }
}

// A script running from a module's folder names its sounds relative to that folder.
TEST_F(SoundManagerLoopbackTest, APreloadFromAModuleIsFoundByItsFullPath)
{
    writeTone("mods/a/sfx/beep.ogg", 1, 1000);
    writeFile("mods/a/init.lua", "preloadFromScript('sfx/beep')");
    // The native function passes the script's relative name on unchanged, so preload has to
    // resolve it while the script is still running.
    g_lua.pushNativeFunction([](LuaInterface* lua) {
        g_sounds.preload(lua->popString());
        return 0;
    });
    g_lua.setGlobal("preloadFromScript");
    ASSERT_TRUE(ScriptLoader::runScriptFile("/mods/a/init.lua"));
    ASSERT_TRUE(g_sounds.isCached("/mods/a/sfx/beep.ogg"));
    // No script runs at this point, so the sound is named by its full path; it must match the key
    // the relative preload stored.
    const SoundSourcePtr source = g_sounds.play("/mods/a/sfx/beep.ogg");
    ASSERT_TRUE(source);
    EXPECT_FALSE(std::dynamic_pointer_cast<StreamSoundSource>(source)) << "found in the cache";
}

TEST_F(SoundManagerLoopbackTest, PreloadFailuresReachTheCaller)
{
    writeFile("bad.ogg", "RIFF");
    // Both a file that is not Ogg and a file that does not exist throw. Three channels decode but
    // have no buffer format, which is logged instead, and nothing is cached.
    EXPECT_THROW(g_sounds.preload("bad"), stdext::exception);
    EXPECT_THROW(g_sounds.preload("nothing"), stdext::exception);
    writeTone("three.ogg", 3, 1000);
    const LogMark mark;
    g_sounds.preload("three");
    EXPECT_EQ(mark.count(Fw::LogError, "Unable to determine sample format for '/three.ogg'"), 1);
    EXPECT_FALSE(g_sounds.isCached("/three.ogg"));
}

TEST_F(SoundManagerLoopbackTest, ValuesScriptsCanPassAnswer)
{
    writeTone("beep.ogg", 1, 1000);
    g_sounds.preload("beep");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each value goes in as every number that play takes, and then as a fade length and a channel
    // gain. No particular result is expected, only that a source comes back and nothing throws.
    for (const float value : {-1.0f, nan, std::numeric_limits<float>::infinity()}) {
        const SoundSourcePtr source = g_sounds.play("beep", value, value, value);
        ASSERT_TRUE(source);
        source->setFading(SoundSource::FadeOut, value);
        source->setFading(static_cast<SoundSource::FadeState>(99), 1.0f);
        g_sounds.getChannel(-1)->play("beep", value, value, value);
        g_sounds.getChannel(-1)->setGain(value);
    }
    EXPECT_FALSE(g_sounds.play("") == nullptr) << "an empty name streams a file that is not there";
    ASSERT_TRUE(pollUntilLoaded());
    // Further polls give the sources and the channel the chance to work with the odd values they
    // were handed.
    for (int i = 0; i < 5; ++i)
        step();
}

TEST_F(SoundManagerLoopbackTest, PositionsReachOpenAlAsFloatsOnTheGround)
{
    g_sounds.setPosition({12, -7});
    // z starts at 1, so reading 0 proves that OpenAL wrote it.
    ALfloat x = 0, y = 0, z = 1;
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{12, -7, 0}));

    // A source made directly is not in the manager's list, but it still gets a real OpenAL name
    // from the current context.
    const auto source = std::make_shared<SoundSource>();
    source->setPosition({3, 4});
    alGetSource3f(source->getSourceId(), AL_POSITION, &x, &y, &z);
    EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{3, 4, 0}));
    source->setVelocity({-1, 2});
    alGetSource3f(source->getSourceId(), AL_VELOCITY, &x, &y, &z);
    EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{-1, 2, 0}));
    source->setLooping(true);
    EXPECT_EQ(sourceInt(source, AL_LOOPING), AL_TRUE) << "a buffered source loops in OpenAL";
    source->setRolloff(0.5f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_ROLLOFF_FACTOR), 0.5f);
}

} // namespace
