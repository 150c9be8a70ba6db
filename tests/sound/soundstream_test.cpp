// Streams on a loopback device: the queue of four chunks, the end of a file, underruns, rewinds,
// looping and a stop while the file still loads.
#include <gtest/gtest.h>

#include "soundfixture.h"

namespace {

using soundtest::LoopbackFixture;

// 25,600 stereo frames fill one 102,400-byte chunk; four chunks are queued at most.
constexpr long kFramesPerStereoChunk = StreamSoundSource::kStreamChunkSize / 4;

// Plays files too long for the cache, or never preloaded, and watches OpenAL's buffer queue as
// they run. The first chunks are queued when the loaded file arrives in a poll. After that, render
// uses chunks up and step lets the stream refill them, restart after running dry or finish.
// Rendering more than the queue holds before the next step is therefore how a test forces an
// underrun or reaches the end.
class SoundStreamTest : public LoopbackFixture
{
protected:
    // The checks are EXPECTs because fatal assertions need a function returning void. The result
    // can therefore be null, and callers assert it before use.
    StreamSoundSourcePtr playLoaded(const std::string& name)
    {
        auto source = std::dynamic_pointer_cast<StreamSoundSource>(g_sounds.play(name));
        EXPECT_TRUE(source) << name << " did not stream";
        EXPECT_TRUE(pollUntilLoaded());
        return source;
    }
};

TEST_F(SoundStreamTest, AFileEndingInsideItsFirstChunkStopsOnceTheSourceRanDry)
{
    // 10,000 stereo frames of 4 bytes are 40,000 bytes, less than half of a chunk.
    writeTone("short.ogg", 2, 10'000);
    const StreamSoundSourcePtr source = playLoaded("short");
    ASSERT_TRUE(source);
    EXPECT_EQ(sourceInt(source, AL_BUFFERS_QUEUED), 1) << "one short chunk";
    EXPECT_TRUE(source->isEndOfFile());
    step();
    // The file is read to its end already, but that alone must not finish the stream while its
    // last chunk still sounds.
    EXPECT_TRUE(source->isPlaying()) << "still sounding";
    render(12'000);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    step();
    EXPECT_FALSE(source->isPlaying()) << "the first update after the source ran dry ends the stream";
    EXPECT_TRUE(g_sounds.getSources().empty());
}

TEST_F(SoundStreamTest, PlayAfterTheEndRewinds)
{
    writeTone("short.ogg", 2, 10'000);
    const StreamSoundSourcePtr source = playLoaded("short");
    ASSERT_TRUE(source);
    render(12'000);
    step();
    ASSERT_FALSE(source->isPlaying());
    // The manager has dropped the ended source, so the test's pointer keeps it alive; play must
    // read the file from the start again, or there would be nothing to queue.
    source->play();
    EXPECT_FALSE(source->isEndOfFile() && sourceInt(source, AL_BUFFERS_QUEUED) == 0);
    EXPECT_EQ(sourceInt(source, AL_BUFFERS_QUEUED), 1) << "the whole file again";
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(SoundStreamTest, AStreamThatRanDryBeforeItsEndSaysSoAndPlaysOn)
{
    // Six chunks: four are queued at the start and two stay in the file.
    writeTone("long.ogg", 2, 6 * kFramesPerStereoChunk);
    const StreamSoundSourcePtr source = playLoaded("long");
    ASSERT_TRUE(source);
    EXPECT_EQ(sourceInt(source, AL_BUFFERS_QUEUED), StreamSoundSource::kStreamBufferCount);
    // No poll runs during this render, so nothing is refilled. After four chunks the source stops,
    // with a third of the file still unread.
    render(static_cast<int>(4 * kFramesPerStereoChunk + 1000));
    ASSERT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    const LogMark mark;
    step();
    EXPECT_EQ(mark.count(Fw::LogError, "audio buffer underrun"), 1);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PLAYING) << "restarted after the refill";
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(sourceInt(source, AL_BUFFERS_QUEUED), 2) << "the two chunks the file still had";
    EXPECT_TRUE(source->isEndOfFile());

    render(static_cast<int>(2 * kFramesPerStereoChunk + 1000));
    step();
    // The source has run dry again, but now the file is at its end, so this counts as the finish
    // and not as an underrun.
    EXPECT_FALSE(source->isPlaying()) << "at its end the stream finishes without another underrun";
    EXPECT_EQ(mark.count(Fw::LogError, "audio buffer underrun"), 1);
}

TEST_F(SoundStreamTest, ProcessedChunksAreRefilledWhilePlaying)
{
    writeTone("long.ogg", 2, 8 * kFramesPerStereoChunk);
    const StreamSoundSourcePtr source = playLoaded("long");
    ASSERT_TRUE(source);
    const LogMark mark;
    // Four chunks are queued and four more are in the file. Rendering six of the eight uses the
    // file up through refills but leaves sound in the queue, so the stream must still be playing
    // at the end.
    for (int i = 0; i < 6; ++i) {
        render(static_cast<int>(kFramesPerStereoChunk));
        step();
        EXPECT_TRUE(source->isPlaying());
    }
    EXPECT_FALSE(mark.has("audio buffer underrun"));
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(SoundStreamTest, AStopWhileTheFileLoadsIsNotUndoneByItsArrival)
{
    writeTone("long.ogg", 2, 2 * kFramesPerStereoChunk);
    const SoundSourcePtr source = g_sounds.play("long");
    ASSERT_TRUE(source);
    // The load is still pending here and completes regardless; the stream has to remember the stop
    // when the file arrives.
    source->stop();
    ASSERT_TRUE(pollUntilLoaded());
    step();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_INITIAL) << "the arriving file started nothing";
    EXPECT_TRUE(g_sounds.getSources().empty());
}

TEST_F(SoundStreamTest, AFileWithoutAPlayableLayoutEndsTheStreamWithOneLine)
{
    writeTone("three.ogg", 3, 20'000);
    const LogMark mark;
    const SoundSourcePtr source = g_sounds.play("three");
    ASSERT_TRUE(pollUntilLoaded());
    // Further polls would repeat the message if the stream stayed listed and tried to fill its
    // chunks again.
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_EQ(mark.count(Fw::LogError, "Unable to determine sample format for '/three.ogg'"), 1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(g_sounds.getSources().empty());
}

TEST_F(SoundStreamTest, ALoopingStreamRewindsItsFileInsteadOfRepeatingItsQueue)
{
    writeTone("short.ogg", 2, 10'000);
    const SoundSourcePtr source = g_sounds.play("short");
    // Set before the file arrives, so the very first fill already reads past the end and round to
    // the start.
    source->setLooping(true);
    ASSERT_TRUE(pollUntilLoaded());
    // OpenAL's own looping would repeat the queued chunks and never report one as processed, so
    // none could be refilled; the flag stays off and the stream does the looping.
    EXPECT_EQ(sourceInt(source, AL_LOOPING), AL_FALSE);
    // The four chunks hold 102,400 frames, a little over ten passes through the 10,000-frame file.
    EXPECT_EQ(sourceInt(source, AL_BUFFERS_QUEUED), StreamSoundSource::kStreamBufferCount)
        << "the file is read round and round into full chunks";
    for (int i = 0; i < 10; ++i) {
        render(static_cast<int>(kFramesPerStereoChunk));
        step();
    }
    EXPECT_TRUE(source->isPlaying()) << "ten chunks of a file shorter than half of one";
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
}

} // namespace
