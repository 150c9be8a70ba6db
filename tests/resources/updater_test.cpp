// The updater over a real virtual file system: downloads served from memory are stored, decoded,
// extracted, checksummed and installed into real temporary folders.
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "resources/checksums.h"
#include "resources/lzma.h"
#include "resources/updater.h"
#include "resources/vfsfixture.h"
#include "support/archivewriters.h"
#include "support/logmark.h"

namespace fs = std::filesystem;

namespace {

using testarchive::file;

// The digest of the three bytes "abc", in lower case as sha256Text returns it. Tests pair it with
// downloads or files of exactly that content.
constexpr std::string_view kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The work directory mounted, a separate write directory set, finished downloads served from a
// table, and the executable record kept in a user folder of the test.
class UpdaterTest : public DownloadsTest
{
protected:
    // The base SetUp comes first because it mounts the work directory and sets the write
    // directory. The record path then points into the test's temporary folder, so recording an
    // executable does not touch the user's own folder.
    void SetUp() override
    {
        DownloadsTest::SetUp();
        m_updater.setExecutableRecordPath(m_record);
    }

    // Reading through the real path shows what one particular folder holds, whichever mount would
    // answer in the virtual tree.
    std::string readWritten(const std::string& name) const { return readRealFile(m_writeDir / name); }
    std::string readWork(const std::string& name) const { return readRealFile(m_workDir / name); }

    // The files the updater wrote beside the others in the work directory as new executables.
    std::vector<fs::path> newExecutables() const
    {
        // The names looked for are the running executable's stem, a dash, digits and the same
        // extension: "app" matches "app-1700" but not "app" or "app-x".
        const std::regex pattern(m_rm.getExecutablePath().stem().string() + "-[0-9]+" +
                                 m_rm.getExecutablePath().extension().string());
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_workDir)) {
            if (std::regex_match(entry.path().filename().string(), pattern))
                found.push_back(entry.path());
        }
        return found;
    }

    // Base members are built before these, so m_rm and m_tmp are ready for both initialisers, and
    // the updater is destroyed before the manager it was given.
    Updater m_updater{m_rm};
    fs::path m_record = m_tmp.mkdir("user") / Updater::kExecutableRecordFile;
};

TEST(ChecksumTest, TextsAreLowerCaseHexadecimal)
{
    EXPECT_EQ(stdext::crc32Text("123456789"), "cbf43926");
    // The checksum text is not padded: the CRC-32 of no bytes is zero and is written as one digit,
    // not eight.
    EXPECT_EQ(stdext::crc32Text(""), "0");
    EXPECT_EQ(stdext::crc32Text("a"), "e8b7be43");
    // The length is given explicitly because a plain "\0" literal would make an empty string,
    // whose checksum is "0".
    EXPECT_EQ(stdext::crc32Text(std::string("\0", 1)), "d202ef8d");
    EXPECT_EQ(stdext::sha256Text("abc"), kAbcSha256);
    EXPECT_EQ(stdext::sha256Text(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_TRUE(stdext::sameSha256(kAbcSha256, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    // Two empty texts do not count as equal, so a digest that could not be computed never matches
    // one that was not given.
    EXPECT_FALSE(stdext::sameSha256("", ""));
    // Dropping the first digit leaves 63 of 64, and a digest of the wrong length is no match even
    // when the rest agrees.
    EXPECT_FALSE(stdext::sameSha256(kAbcSha256, kAbcSha256.substr(1)));
}

TEST(LzmaTest, XzAndLzmaAloneDecodeAndTheOutputLimitHolds)
{
    std::string text;
    // The text comes to 48890 bytes: 5000 times six for "line " and the newline, plus 18890
    // digits.
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + "\n";

    // The old content makes sure that decoding replaces the output string and does not append to
    // it.
    std::string out = "stale";
    ASSERT_TRUE(stdext::decompressLzma(testarchive::xz(text), out));
    EXPECT_EQ(out, text);
    ASSERT_TRUE(stdext::decompressLzma(testarchive::lzmaAlone(text), out));
    EXPECT_EQ(out, text);
    // Compressed emptiness is a success with no output, so callers have to tell it from failure by
    // the return value and not by an empty string.
    ASSERT_TRUE(stdext::decompressLzma(testarchive::xz(""), out));
    EXPECT_EQ(out, "");

    // The default limit is 256 MiB, 256 * 1024 * 1024 bytes.
    EXPECT_EQ(stdext::kLzmaOutputLimit, 268435456u);
    const std::string packed = testarchive::xz(text);
    EXPECT_TRUE(stdext::decompressLzma(packed, out, text.size())) << "exactly the limit is allowed";
    const LogMark before;
    // One byte less than the text needs, 48889, must already fail; together with the call above
    // this fixes the limit as inclusive.
    EXPECT_FALSE(stdext::decompressLzma(packed, out, text.size() - 1));
    EXPECT_TRUE(before.has(Fw::LogError,
                            "LZMA decompression output exceeded limit (" + std::to_string(text.size() - 1) + " bytes)"));
    EXPECT_TRUE(out.empty()) << "no partial output is left behind";

    // Half a stream may still decode some bytes, but without its end it has to be reported as a
    // failure.
    EXPECT_FALSE(stdext::decompressLzma(packed.substr(0, packed.size() / 2), out)) << "truncated";
    EXPECT_TRUE(before.has(Fw::LogError, "LZMA decompression failed: "));
    EXPECT_FALSE(stdext::decompressLzma("plain text, not compressed", out));
}

TEST_F(UpdaterTest, DownloadsAreFoundUnderEachSpellingOfTheDownloadsFolder)
{
    m_downloads["pack/a.bin"] = "A";
    // All four spellings must reach the table as "pack/a.bin". The fixture's lookup drops no more
    // than a leading "/", so removing "downloads/" and turning the backslashes is left to
    // findDownload.
    for (const std::string path : {"/downloads/pack/a.bin", "downloads/pack/a.bin", "downloads\\pack\\a.bin",
                                   "pack/a.bin"}) {
        const auto body = m_updater.findDownload(path);
        // The assertion guards the dereference that follows, which needs a found body.
        ASSERT_TRUE(body) << path;
        EXPECT_EQ(*body, "A");
    }
    EXPECT_FALSE(m_updater.findDownload("/downloads/pack/none.bin"));
}

TEST_F(UpdaterTest, WriteDownloadedFileStoresDecodesAndChecks)
{
    m_downloads["data.txt"] = "plain bytes";
    m_downloads["data.xz"] = testarchive::xz("decoded bytes");

    // The folders saved/deep do not exist yet, so writing has to create the missing parents as
    // well.
    EXPECT_TRUE(m_updater.writeDownloadedFile("/downloads/data.txt", "/saved/deep/copy.txt", false));
    EXPECT_EQ(readWritten("saved/deep/copy.txt"), "plain bytes");
    // The last argument asks for decoding before the write, and the destination accepts
    // backslashes just as the source does.
    EXPECT_TRUE(m_updater.writeDownloadedFile("downloads/data.xz", "saved\\decoded.txt", true));
    EXPECT_EQ(readWritten("saved/decoded.txt"), "decoded bytes");
    // The same download goes into the work directory here, although the manager's write directory
    // is a different folder.
    EXPECT_TRUE(m_updater.writeDownloadedFileToWorkDir("downloads/data.txt", "fromwork/copy.txt", false));
    EXPECT_EQ(readWork("fromwork/copy.txt"), "plain bytes");

    const LogMark before;
    EXPECT_FALSE(m_updater.writeDownloadedFile("downloads/missing.txt", "x.txt", false));
    EXPECT_TRUE(before.has(Fw::LogError, "Cannot find downloaded file 'downloads/missing.txt'"));
    // The download exists but is plain text, so decoding fails, and that must happen before the
    // destination file is created.
    EXPECT_FALSE(m_updater.writeDownloadedFile("downloads/data.txt", "bad.txt", true)) << "not LZMA data";
    EXPECT_FALSE(fs::exists(m_writeDir / "bad.txt"));
}

TEST_F(UpdaterTest, AGivenSha256MustMatchTheBytesWritten)
{
    // Both downloads stand for the same three bytes, one of them packed, so one digest serves for
    // both.
    m_downloads["abc.txt"] = "abc";
    m_downloads["abc.xz"] = testarchive::xz("abc");

    EXPECT_TRUE(m_updater.writeDownloadedFile("downloads/abc.txt", "ok.txt", false, std::string(kAbcSha256)));
    EXPECT_TRUE(m_updater.writeDownloadedFile("downloads/abc.xz", "ok2.txt", true, std::string(kAbcSha256)))
        << "the decoded bytes are checked";

    const LogMark before;
    // The digest has the right length and valid digits, so the refusal comes from the comparison
    // and not from a malformed text.
    const std::string wrong(64, '0');
    EXPECT_FALSE(m_updater.writeDownloadedFile("downloads/abc.txt", "refused.txt", false, wrong));
    EXPECT_FALSE(m_updater.writeDownloadedFileToWorkDir("downloads/abc.txt", "refused.txt", false, wrong));
    EXPECT_FALSE(fs::exists(m_writeDir / "refused.txt"));
    EXPECT_FALSE(fs::exists(m_workDir / "refused.txt"));
    EXPECT_TRUE(before.has(Fw::LogError, "SHA-256 of downloaded file 'downloads/abc.txt' is "));
}

TEST_F(UpdaterTest, ArchivesWrittenByTheTestExtractIntoTheWriteDirectory)
{
    // The folder "oldmods" ends in the name asked for below, so its file shows whether "mods" is
    // compared as a whole folder name or as a piece of text.
    m_downloads["mods.zip"] = testarchive::zip({
        testarchive::directory("client-1.0/"),
        file("client-1.0/mods/game/init.lua", "-- game"),
        file("client-1.0/mods/game/data/x.dat", std::string(3000, 'x')),
        file("client-1.0/oldmods/skip.lua", "-- skipped"),
        file("client-1.0/readme.txt", "read me"),
        file("../escape.txt", "never"),
    });
    m_downloads["top.rar"] = testarchive::Rar5Builder().add("top/a.txt", "five").build();

    // The path up to and including "mods/" is cut off: "client-1.0/mods/game/init.lua" lands in
    // "unpacked/game/init.lua", while entries outside that folder are left out.
    EXPECT_TRUE(m_updater.extractDownloadedArchive("downloads/mods.zip", "/unpacked", "mods", true));
    EXPECT_EQ(readWritten("unpacked/game/init.lua"), "-- game");
    EXPECT_EQ(readWritten("unpacked/game/data/x.dat"), std::string(3000, 'x'));
    EXPECT_FALSE(fs::exists(m_writeDir / "unpacked/skip.lua"));
    EXPECT_FALSE(fs::exists(m_writeDir / "unpacked/readme.txt"));
    // The entry "../escape.txt" would land here if it were resolved against the write directory,
    // and in the write directory itself if resolved against "unpacked".
    EXPECT_FALSE(fs::exists(m_tmp / "escape.txt"));
    EXPECT_FALSE(fs::exists(m_writeDir / "escape.txt"));

    // With no inner folder named, the last argument still drops the leading "client-1.0/", so
    // readme.txt lies directly in "all".
    EXPECT_TRUE(m_updater.extractDownloadedZip("downloads/mods.zip", "all", "", true));
    EXPECT_EQ(readWritten("all/readme.txt"), "read me");
    EXPECT_EQ(readWritten("all/mods/game/init.lua"), "-- game");

    // With the last argument false the top folder stays, and an empty destination means the work
    // directory itself: the entry keeps its path "top/a.txt".
    EXPECT_TRUE(m_updater.extractDownloadedArchiveToWorkDir("top.rar", "", "", false));
    EXPECT_EQ(readWork("top/a.txt"), "five");

    const LogMark before;
    // This download is found but has no bytes, which gets its own message, apart from that of a
    // name missing in the table.
    m_downloads["empty.zip"] = "";
    EXPECT_FALSE(m_updater.extractDownloadedArchive("downloads/empty.zip", "x", "", false));
    EXPECT_TRUE(before.has(Fw::LogError, "Downloaded archive 'downloads/empty.zip' is empty"));
    EXPECT_FALSE(m_updater.extractDownloadedArchive("downloads/none.zip", "x", "", false));
    EXPECT_TRUE(before.has(Fw::LogError, "Cannot find downloaded archive 'downloads/none.zip'"));
}

TEST_F(UpdaterTest, FileChecksumsAreCachedForTheProcessLife)
{
    // The first question comes before the file exists. Had the empty answer been cached, the next
    // call would return "" again and not the checksum.
    EXPECT_EQ(m_updater.fileChecksum("/later.txt"), "") << "missing: empty and not cached";
    m_tmp.write("work/later.txt", "123456789");
    EXPECT_EQ(m_updater.fileChecksum("/later.txt"), "cbf43926");
    m_tmp.write("work/later.txt", "changed");
    EXPECT_EQ(m_updater.fileChecksum("/later.txt"), "cbf43926") << "the cache is never invalidated";

    m_tmp.write("work/dir/b.txt", "a");
    // The listing reads each file anew and uses paths with a leading "/" as keys, subfolders
    // included. For /later.txt it thus differs from fileChecksum, which still answers with the
    // first content.
    const Updater::ChecksumMap all = m_updater.filesChecksums();
    EXPECT_EQ(all.at("/init.lua"), stdext::crc32Text("-- start"));
    EXPECT_EQ(all.at("/dir/b.txt"), "e8b7be43");
    EXPECT_EQ(all.at("/later.txt"), stdext::crc32Text("changed")) << "the listing does not use the cache";

    const std::string self = m_updater.selfChecksum();
    // The expected value is read from the executable's real path, because the program file need
    // not lie in the mounted tree.
    EXPECT_EQ(self, stdext::crc32Text(readRealFile(m_rm.getExecutablePath())));
    EXPECT_EQ(m_updater.selfChecksum(), self);
}

TEST_F(UpdaterTest, Sha256OfFilesInTheTreeAndInTheWorkDirectory)
{
    m_tmp.write("work/abc.txt", "abc");
    // The first call takes a path of the virtual tree, the second a path relative to the work
    // directory; both lead to the same file here.
    EXPECT_EQ(m_updater.fileSha256("/abc.txt"), kAbcSha256);
    EXPECT_EQ(m_updater.fileSha256InWorkDir("abc.txt"), kAbcSha256);

    // Unreadable: empty (the reason goes to the debug level, which the logger does not keep).
    EXPECT_EQ(m_updater.fileSha256("/nothing.txt"), "");
    EXPECT_EQ(m_updater.fileSha256InWorkDir("nothing.txt"), "");
    // The path leads back to an existing, readable file, so the empty answer is due to the step
    // through ".." and not to a missing file.
    EXPECT_EQ(m_updater.fileSha256InWorkDir("../work/abc.txt"), "") << "outside the work directory";
}

TEST_F(UpdaterTest, UpdateFilesReplacesWorkDirectoryFilesFromDownloads)
{
    m_tmp.write("work/a.txt", "old a");
    m_downloads["a.txt"] = "new a";
    m_downloads["dir/b.txt"] = "new b";

    const LogMark before;
    // The logged count of 4 includes the empty name, for which nothing is written. "/a.txt" loses
    // its slash before the lookup, and the missing name is reported by its own error.
    m_updater.updateFiles(std::set<std::string>{"", "/a.txt", "dir/b.txt", "missing.txt"});
    EXPECT_TRUE(before.has(Fw::LogInfo, "Updating client, 4 files"));
    EXPECT_EQ(readWork("a.txt"), "new a");
    EXPECT_EQ(readWork("dir/b.txt"), "new b");
    EXPECT_TRUE(before.has(Fw::LogError, "Cannot find file: missing.txt in downloads"));
    EXPECT_EQ(m_rm.getWriteDir(), writeText()) << "the write directory is restored";

    m_downloads["abc.txt"] = "abc";
    m_downloads["a.txt"] = "tampered";
    // The map pairs each name with its expected digest. It is sorted, so "a.txt" comes before
    // "abc.txt": the refusal of the first does not keep the second from being written.
    m_updater.updateFiles(std::map<std::string, std::string>{
        {"abc.txt", std::string(kAbcSha256)}, {"a.txt", std::string(kAbcSha256)}, {"dir/b.txt", ""}});
    EXPECT_EQ(readWork("abc.txt"), "abc");
    EXPECT_EQ(readWork("a.txt"), "new a") << "a download whose SHA-256 differs is not written";
    EXPECT_TRUE(before.has(Fw::LogError, "SHA-256 of downloaded file 'a.txt' is "));
}

TEST_F(UpdaterTest, UpdateExecutableWritesAnExecutableCopyAndRecordsItsSha256)
{
    const fs::path running = m_rm.getExecutablePath();
    // The size is taken before the update, so the later comparison shows whether the file of the
    // running program was touched.
    const auto runningSize = fs::file_size(running);
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit after it,
    // and the "E" of "ELF" would become part of it.
    const std::string binary = "\x7f" "ELF new build";
    m_downloads["bin/client"] = binary;

    const LogMark before;
    m_updater.updateExecutable("/bin/client", stdext::sha256Text(binary));

    const std::vector<fs::path> written = newExecutables();
    // Exactly one match is asserted before front(), which must not be called on an empty vector.
    ASSERT_EQ(written.size(), 1u);
    const fs::path update = written.front();
    EXPECT_EQ(readRealFile(update), binary);
    // Downloaded bytes carry no file mode, so the owner's execute bit has to be set on the copy or
    // it could not be started.
    EXPECT_NE(fs::status(update).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(before.has(Fw::LogInfo, "Updating binary file: " + update.filename().string()));
    EXPECT_EQ(fs::file_size(running), runningSize) << "the running executable is left alone";
    EXPECT_EQ(m_rm.getWriteDir(), writeText());

    const std::string record = readRealFile(m_record);
    // A record line is the digest, two spaces, the bare file name and a newline, the layout
    // sha256sum prints.
    EXPECT_EQ(record, stdext::sha256Text(binary) + "  " + update.filename().string() + "\n");
    EXPECT_EQ(Updater::recordedExecutableHash(m_record, update.filename().string()), stdext::sha256Text(binary));
    EXPECT_TRUE(Updater::verifyExecutable(update, m_record));

    // Tampered with after it was written: the hand-over must not start it.
    std::ofstream(update, std::ios::app) << "x";
    // The stream above is a temporary that closes at the end of its statement, so the extra byte
    // is on disk before the check. The record still holds the old digest, and the two no longer
    // agree.
    EXPECT_FALSE(Updater::verifyExecutable(update, m_record));
}

TEST_F(UpdaterTest, AnExecutableWhoseSha256DiffersIsNotWritten)
{
    m_downloads["client"] = "bytes";
    const LogMark before;
    m_updater.updateExecutable("client", std::string(64, 'f'));
    // A refusal leaves neither an executable nor a record behind, so no digest is on file for a
    // program that was not written.
    EXPECT_TRUE(newExecutables().empty());
    EXPECT_FALSE(fs::exists(m_record));
    EXPECT_TRUE(before.has(Fw::LogError, "SHA-256 of downloaded executable 'client' is "));
}

TEST_F(UpdaterTest, TheRecordKeepsOneLinePerExecutable)
{
    const std::string a(64, 'a');
    const std::string b(64, 'b');
    ASSERT_TRUE(Updater::recordExecutableHash(m_record, "client-1", a));
    ASSERT_TRUE(Updater::recordExecutableHash(m_record, "client-2", b));
    ASSERT_TRUE(Updater::recordExecutableHash(m_record, "client-1", std::string(64, 'C')));
    // Recording client-1 again removes its old line and appends the new one, which puts client-2
    // first. The digest given in capitals is stored in lower case.
    EXPECT_EQ(readRealFile(m_record), b + "  client-2\n" + std::string(64, 'c') + "  client-1\n");
    EXPECT_EQ(Updater::recordedExecutableHash(m_record, "client-1"), std::string(64, 'c'));
    EXPECT_EQ(Updater::recordedExecutableHash(m_record, "client-3"), "");
    // A record file that does not exist answers like a name without a line, with an empty text.
    EXPECT_EQ(Updater::recordedExecutableHash(m_tmp / "no-record", "client-1"), "");

    EXPECT_FALSE(Updater::recordExecutableHash(m_record, "client-4", "short"));
    EXPECT_FALSE(Updater::recordExecutableHash(m_record, "dir/client-4", a)) << "names only, no paths";

    // Lines as sha256sum writes them are understood.
    m_tmp.write("user/other.sha256", std::string(kAbcSha256) + " *file.bin\n");
    // An asterisk before the name is sha256sum's mark for binary mode; it is not part of the name
    // looked up.
    EXPECT_EQ(Updater::recordedExecutableHash(m_tmp / "user/other.sha256", "file.bin"), kAbcSha256);

    // The file holds "abc", so its digest is known. The same file is refused before and accepted
    // after its line is recorded, which makes the record the only difference.
    const fs::path candidate = m_tmp.write("client-9", "abc");
    EXPECT_FALSE(Updater::verifyExecutable(candidate, m_record)) << "not recorded";
    ASSERT_TRUE(Updater::recordExecutableHash(m_record, "client-9", kAbcSha256));
    EXPECT_TRUE(Updater::verifyExecutable(candidate, m_record));
}

TEST_F(UpdaterTest, CreateAndDecompressArchiveAreNotSupported)
{
    EXPECT_EQ(m_updater.createArchive({{"a", "b"}}), "");
    // The input is a well-formed archive, so the empty result does not come from bad bytes.
    EXPECT_TRUE(m_updater.decompressArchive(testarchive::zip({file("a", "b")})).empty());
}

using UpdaterDeathTest = UpdaterTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has a second name.
TEST_F(UpdaterDeathTest, UpdateExecutableEndsTheProcessOnFatalFaults)
{
    // In this style the child process starts the test program afresh and runs this test up to the
    // deadly statement, which avoids forking while other threads may hold locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Linux keeps the low eight bits of an exit status, so ending with -1 is seen as 255. The last
    // argument is matched against what the child wrote to standard error.
    EXPECT_EXIT(m_updater.updateExecutable("ab"), ::testing::ExitedWithCode(255), "Invalid executable name");
    EXPECT_EXIT(m_updater.updateExecutable("/not-downloaded"), ::testing::ExitedWithCode(255),
                "Cannot find executable: not-downloaded in downloads");
}

} // namespace
