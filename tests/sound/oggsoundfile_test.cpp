// Ogg Vorbis files of our own writer, opened over the virtual file system and decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/exception.h"
#include "sound/oggsoundfile.h"
#include "sound/streamsoundsource.h"
#include "soundfixture.h"

namespace {

using soundtest::SoundFixture;

// Writes Ogg files, opens them through OggSoundFile::open and checks what the returned sound file
// reports and decodes. Opening has three outcomes: a file object, a null pointer with a logged
// error when the magic is there but no Vorbis stream follows, and an exception when the file is
// missing or lacks the magic. The read tests follow one position that moves forward to the end,
// stays there, and goes back to the start on reset.
class OggSoundFileTest : public SoundFixture
{
};

TEST_F(OggSoundFileTest, LayoutAndDecodedSizeFollowTheChannels)
{
    struct Case
    {
        int channels;
        long samples;
        int format;
    };
    // Three channels still open and decode; only the sample format is undetermined.
    const Case cases[] = {
        {1, 1000, SoundFile::kFormatMono16},
        {2, 1000, SoundFile::kFormatStereo16},
        {3, 1000, SoundFile::kFormatUndetermined},
        {1, 1, SoundFile::kFormatMono16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.samples << " samples");
        writeTone("tone.ogg", c.channels, c.samples);
        const SoundFilePtr file = OggSoundFile::open("/tone.ogg");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->getChannels(), c.channels);
        EXPECT_EQ(file->getRate(), 44'100);
        EXPECT_EQ(file->getSampleFormat(), c.format);
        // The size is in bytes of 16-bit samples: 2 channels with 1000 samples each give 2 * 2 *
        // 1000 = 4000.
        EXPECT_EQ(file->getSize(), 2 * c.channels * c.samples) << "the sample count must survive exactly";
        EXPECT_EQ(file->getName(), "/tone.ogg");
        // With 100 bytes of spare room, one read has to return the exact size and not the
        // requested count: 2 of 102 bytes for the single mono sample.
        std::vector<char> all(static_cast<size_t>(file->getSize()) + 100);
        EXPECT_EQ(file->read(all.data(), static_cast<int>(all.size())), static_cast<uint32_t>(file->getSize()));
    }
}

TEST_F(OggSoundFileTest, TheMagicWithoutAVorbisStreamIsLoggedNotThrown)
{
    // The four magic bytes get the file past the format check, so the failure comes from the
    // missing Vorbis data behind them.
    writeFile("junk.ogg", "OggS" + std::string(200, 'x'));
    const LogMark mark;
    SoundFilePtr file;
    EXPECT_NO_THROW(file = OggSoundFile::open("/junk.ogg"));
    EXPECT_FALSE(file);
    EXPECT_EQ(mark.count(Fw::LogError, "Ogg file not supported: /junk.ogg"), 1);
}

TEST_F(OggSoundFileTest, FilesThatAreNotOggThrow)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // One file is shorter than the magic, one is empty, and one is long enough but starts with
    // other bytes. All must give the same message.
    for (const Case& c : {Case{"three.ogg", "Ogg"}, Case{"empty.ogg", ""}, Case{"riff.ogg", "RIFF0000WAVE"}}) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, c.bytes);
        const std::string path = std::string("/") + c.name;
        try {
            OggSoundFile::open(path);
            // Reached whenever open returns normally, even with a null pointer.
            ADD_FAILURE() << "opened a file without the Ogg magic";
        } catch (const stdext::exception& e) {
            EXPECT_EQ(std::string(e.what()), "unknown sound file format " + path);
        }
    }
}

TEST_F(OggSoundFileTest, AMissingFileThrowsTheFileSystemError)
{
    try {
        OggSoundFile::open("/nothing.ogg");
        ADD_FAILURE() << "opened a missing file";
    } catch (const stdext::exception& e) {
        EXPECT_NE(std::string(e.what()).find("unable to open file"), std::string::npos) << e.what();
    }
}

TEST_F(OggSoundFileTest, ReadsPastTheEndGiveTheRestThenNothingUntilReset)
{
    writeTone("tone.ogg", 2, 3000);
    const SoundFilePtr file = OggSoundFile::open("/tone.ogg");
    ASSERT_TRUE(file);
    const int size = file->getSize();
    // The tone holds 2 * 2 * 3000 = 12000 bytes. After the first 5000 are read, 7000 remain, while
    // this buffer offers room for 16096.
    std::vector<char> first(static_cast<size_t>(size) + 4096);
    std::vector<char> head(5000);
    ASSERT_EQ(file->read(head.data(), 5000), 5000u);
    EXPECT_EQ(file->read(first.data(), static_cast<int>(first.size())), static_cast<uint32_t>(size - 5000))
        << "a read larger than what remains gives only the rest";
    EXPECT_EQ(file->read(first.data(), 1000), 0u);
    EXPECT_EQ(file->read(first.data(), 1000), 0u) << "the end stays the end";
    EXPECT_EQ(file->read(first.data(), 0), 0u);
    // The count is signed but the result is not, so a negative request has to come back as plain
    // 0.
    EXPECT_EQ(file->read(first.data(), -5), 0u);

    file->reset();
    std::vector<char> again(5000);
    ASSERT_EQ(file->read(again.data(), 5000), 5000u);
    EXPECT_EQ(again, head) << "after reset the same bytes come again";
}

// Damage inside a real stream: the decoder steps over holes and stops at what it cannot read, and a
// read never reports more than it was given room for.
TEST_F(OggSoundFileTest, DamagedStreamsDecodeWhatTheyHaveAndEnd)
{
    // 20'000 samples in two channels, which decode to at most 80'000 bytes; the limit checked
    // below rests on this.
    const std::string whole = testogg::encode({2, 44'100, 20'000, 440.0, 0.5});
    std::string flipped = whole;
    // Inverts 64 bytes from the middle on and keeps the length, so only the content is damaged.
    for (size_t i = whole.size() / 2; i < whole.size() / 2 + 64; ++i)
        flipped[i] = static_cast<char>(~flipped[i]);
    std::string zeroed = whole;
    // The zeros run from one third of the file to its half; the data before and after stays
    // intact.
    std::fill(zeroed.begin() + static_cast<long>(whole.size() / 3), zeroed.begin() + static_cast<long>(whole.size() / 2), '\0');
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut at 60 %", whole.substr(0, whole.size() * 6 / 10)},
        {"cut after the headers", whole.substr(0, 4096)},
        {"bytes flipped in the middle", flipped},
        {"a third zeroed", zeroed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("damaged.ogg", c.bytes);
        SoundFilePtr file;
        ASSERT_NO_THROW(file = OggSoundFile::open("/damaged.ogg"));
        // A null file is accepted for damaged input; only an exception would fail the case.
        if (!file)
            continue;
        std::vector<char> chunk(StreamSoundSource::kStreamChunkSize);
        uint64_t total = 0;
        // The cap keeps a decoder that never reports its end from hanging the test. If data still
        // comes after 100 reads, the check for a final 0 below fails.
        for (int reads = 0; reads < 100; ++reads) {
            const uint32_t got = file->read(chunk.data(), static_cast<int>(chunk.size()));
            ASSERT_LE(got, chunk.size());
            if (got == 0)
                break;
            total += got;
        }
        EXPECT_LE(total, 4u * 20'000u) << "more samples than were written";
        EXPECT_EQ(file->read(chunk.data(), static_cast<int>(chunk.size())), 0u) << "the end stays the end";
        // Reset is also called on a stream that ended in damage; nothing is read afterwards.
        file->reset();
    }
}

} // namespace
