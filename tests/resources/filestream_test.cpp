// File streams over real PhysicsFS files, in both the uncached and the cached mode.
#include <cstring>

#include "resources/vfsfixture.h"

namespace {

// Puts the low byte first, so 0x1234 becomes the bytes 34 12. The braces build a string of exactly
// two characters, which keeps a zero byte: 3 gives 03 00.
std::string le16(uint16_t v) { return { static_cast<char>(v & 0xff), static_cast<char>(v >> 8) }; }

// Builds the layout that getString reads: a 16-bit length, then that many bytes. The cast keeps
// only the low 16 bits, so a length above 65535 would get a prefix that does not match its body.
std::string lengthPrefixed(size_t length)
{
    return le16(static_cast<uint16_t>(length)) + std::string(length, 'x');
}

class FileStreamTest : public VfsTest, public ::testing::WithParamInterface<bool>
{
protected:
    // Opens a work-directory file holding `contents`, cached when the test parameter says so.
    FileStreamPtr open(const std::string& contents)
    {
        // Successive calls rewrite the same file, so a test must finish reading one stream before
        // it opens the next; an uncached stream still refers to the file on disk.
        m_tmp.write("work/data.bin", contents);
        auto stream = m_rm.openFile("/data.bin");
        if (GetParam())
            stream->cache();
        return stream;
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, FileStreamTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Cached" : "Uncached"; });

} // namespace

TEST_P(FileStreamTest, LittleEndianValuesAndStrings)
{
    // The bytes split into 01, then 34 12, then 78 56 34 12, which is 7 in total. The text "abc"
    // with its prefix ends at 12, the empty text at 14, and the final letter makes the size 15.
    auto stream = open(std::string("\x01\x34\x12\x78\x56\x34\x12", 7) + le16(3) + "abc" + le16(0) + "z");
    EXPECT_EQ(stream->getU8(), 0x01);
    EXPECT_EQ(stream->getU16(), 0x1234);
    EXPECT_EQ(stream->getU32(), 0x12345678u);
    EXPECT_EQ(stream->getString(), "abc");
    EXPECT_EQ(stream->getString(), "") << "a zero length gives the empty text";
    EXPECT_EQ(stream->tell(), 14u) << "an empty text consumes only its two length bytes";
    EXPECT_EQ(stream->getU8(), 'z');
    EXPECT_EQ(stream->size(), 15u);
}

TEST_P(FileStreamTest, StringLengthLimit)
{
    // The limit itself is excluded: one byte below it is still read, while a prefix equal to it is
    // refused.
    auto longest = open(lengthPrefixed(FileStream::kMaxStringLength - 1));
    EXPECT_EQ(longest->getString().size(), FileStream::kMaxStringLength - 1);

    auto tooLong = open(lengthPrefixed(FileStream::kMaxStringLength));
    EXPECT_THROW_MESSAGE(tooLong->getString(),
                         "in file '/data.bin': [FileStream::getString] - Read failed because string is too big");
}

TEST_P(FileStreamTest, ReadCountsWholeItems)
{
    // The first 4 bytes are filler to be skipped, so a read that ignored the seek would return an
    // 'h'. From there 20 bytes remain: two items of 8 fit, and the other 4 bytes are not counted.
    auto stream = open(std::string(4, 'h') + std::string(20, 'd'));
    stream->seek(4);
    char buffer[32] = {};
    EXPECT_EQ(stream->read(buffer, 8, 4), 2u) << "20 bytes hold two items of 8";
    // The exact position, 4 + 16 = 20, is checked for the cached mode alone; the uncached position
    // after a partial item is left open.
    if (GetParam()) {
        EXPECT_EQ(stream->tell(), 20u) << "the position stops after the last whole item";
    }
    EXPECT_EQ(std::string(buffer, 16), std::string(16, 'd'));
    EXPECT_EQ(stream->read(buffer, 0, 4), 0u) << "an item size of 0 reads nothing";
}

TEST_F(VfsTest, CachedReadFailuresCarryNoFileSystemText)
{
    m_tmp.write("work/three.bin", "abc");
    auto stream = m_rm.openFile("three.bin");
    stream->cache();
    EXPECT_THROW_MESSAGE(stream->getU32(), "in file '/three.bin': read failed");
    EXPECT_EQ(stream->tell(), 0u) << "a failed read leaves the position unchanged";

    // Position 3 is the end of the three bytes. Seeking there is allowed, though nothing can be
    // read from it, and position 4 is the first one refused.
    stream->seek(3);
    EXPECT_THROW_MESSAGE(stream->getU8(), "in file '/three.bin': read failed");
    EXPECT_THROW_MESSAGE(stream->seek(4), "in file '/three.bin': seek failed");
    EXPECT_THROW_MESSAGE(stream->flush(), "in file '/three.bin': filestream is not writeable");

    stream->seek(0);
    EXPECT_EQ(stream->getU8(), 'a') << "the stream stays usable after failures";
}

TEST_F(VfsTest, CacheKeepsThePositionAndDropsTheHandle)
{
    m_tmp.write("work/pos.bin", "0123456789");
    auto stream = m_rm.openFile("/pos.bin");
    stream->seek(6);
    stream->cache();
    EXPECT_EQ(stream->tell(), 6u);
    EXPECT_EQ(stream->getU8(), '6');
    EXPECT_EQ(stream->size(), 10u);
    // The new content differs in its first letter and its length, so a read that still went to the
    // disk would return 'c' instead of '0'.
    m_tmp.write("work/pos.bin", "changed");
    stream->seek(0);
    EXPECT_EQ(stream->getU8(), '0') << "a cached stream reads from memory";
}

TEST_F(VfsTest, CachedWritesReachTheFileOnlyOnFlush)
{
    ASSERT_TRUE(m_rm.setWriteDir(writeText()));

    auto flushed = m_rm.createFile("flushed.bin");
    flushed->cache();
    flushed->write("abcdef", 6);
    // Writing at 4 replaces "ef" and adds one byte, giving "abcdXYZ" with size 7. The 16-bit value
    // then puts 41 42, the letters A and B, at positions 1 and 2, which yields "aABdXYZ".
    flushed->seek(4);
    flushed->write("XYZ", 3);
    EXPECT_EQ(flushed->size(), 7u) << "overwriting grows the cache only by what extends past its end";
    flushed->seek(1);
    flushed->addU16(0x4241);
    flushed->flush();
    flushed->close();
    EXPECT_EQ(readRealFile(m_writeDir / "flushed.bin"), "aABdXYZ");

    // createFile already makes the file on disk, which is why it exists and is empty once the
    // cached bytes have been dropped.
    auto lost = m_rm.createFile("lost.bin");
    lost->cache();
    lost->addU32(0x01020304);
    lost->close();
    EXPECT_EQ(readRealFile(m_writeDir / "lost.bin"), "") << "closing without a flush discards cached writes";
}

TEST_F(VfsTest, CachedWriteStreamReadsItsStringsFromMemory)
{
    ASSERT_TRUE(m_rm.setWriteDir(writeText()));
    auto stream = m_rm.createFile("strings.bin");
    stream->cache();
    // The prefix and the text are written by hand in the layout getString expects. Nothing has
    // been flushed, so the text can come only from the cache of this write stream.
    stream->addU16(3);
    stream->write("abc", 3);
    stream->seek(0);
    EXPECT_EQ(stream->getString(), "abc");
}

TEST_F(VfsTest, UncachedWritesAreLittleEndian)
{
    ASSERT_TRUE(m_rm.setWriteDir(writeText()));
    auto stream = m_rm.createFile("/values.bin");
    stream->addU16(0x0102);
    stream->addU32(0x03040506);
    stream->write("!", 1);
    stream->flush();
    // Releasing the stream closes the file before it is read back. The expected bytes are 02 01,
    // then 06 05 04 03, then the exclamation mark, 7 in all.
    stream.reset();
    EXPECT_EQ(readRealFile(m_writeDir / "values.bin"), std::string("\x02\x01\x06\x05\x04\x03!", 7));
}

TEST_F(VfsTest, StreamOutlivingTheFileSystem)
{
    m_tmp.write("work/late.bin", "data");
    auto stream = m_rm.openFile("/late.bin");
    // Two streams are needed: one is destroyed while the file system is down, and the other lives
    // on until a new one has started.
    auto kept = m_rm.openFile("/late.bin");
    m_rm.terminate();
    EXPECT_THROW_MESSAGE(stream->getU8(), "in file '/late.bin': read failed");
    stream.reset();

    // A new file system must not make a handle of the old one look valid again.
    m_rm.init("resources_tests");
    EXPECT_THROW_MESSAGE(kept->getU8(), "in file '/late.bin': read failed");
    // Closing and releasing a stream whose file system is gone must pass quietly, since its handle
    // no longer belongs to the running one.
    kept->close();
    kept.reset();
}
