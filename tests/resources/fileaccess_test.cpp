// Reading, writing, testing and listing files over real folders, with downloads served from memory.
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/exception.h"
#include "markup/qxmldocument.h"
#include "platform/platform.h"
#include "resources/vfsfixture.h"

namespace fs = std::filesystem;

namespace {

// Downloads and the write directory as DownloadsTest sets them, and the running script's folder.
class FileAccessTest : public DownloadsTest
{
protected:
    // The base runs first because it prepares the manager, the downloads and the write directory.
    // The provider captures this and reads the member when it is asked, so a test changes the
    // script folder simply by assigning the string, with no new registration.
    void SetUp() override
    {
        DownloadsTest::SetUp();
        m_rm.setSourcePathProvider([this] { return m_scriptDir; });
    }

    // Virtual folder of the pretended running script, written without a leading slash. With
    // "modules/game", the name "sibling.txt" resolves to "/modules/game/sibling.txt"; while it is
    // empty, relative names start at the root, so "r.bin" becomes "/r.bin".
    std::string m_scriptDir;
};

} // namespace

TEST_F(FileAccessTest, ExistenceOfFilesDirectoriesAndDownloads)
{
    m_tmp.write("work/dir/file.txt", "f");
    // One name exists only on disk and the other only as a download, so each answer below shows
    // which of the two sources was asked.
    m_tmp.write("work/downloads/on-disk.txt", "disk");
    m_downloads["got.bin"] = "bytes";

    EXPECT_TRUE(m_rm.fileExists("/dir/file.txt"));
    EXPECT_FALSE(m_rm.fileExists("/dir")) << "a directory is not a file";
    EXPECT_TRUE(m_rm.directoryExists("/dir"));
    EXPECT_FALSE(m_rm.directoryExists("/dir/file.txt"));

    EXPECT_TRUE(m_rm.fileExists("/downloads/got.bin"));
    EXPECT_FALSE(m_rm.fileExists("/downloads/on-disk.txt")) << "below /downloads only downloads count";
    // The lookups above have already recorded names, and the check on the record compares the
    // whole list, so it has to start empty.
    m_askedDownloads.clear();
    EXPECT_FALSE(m_rm.fileExists("/downloads"));
    EXPECT_EQ(m_askedDownloads, std::vector<std::string>{ "" }) << "exactly /downloads asks for the empty name";
    EXPECT_TRUE(m_rm.directoryExists("/downloads"));

    // The downloads are a path prefix, never a text found anywhere in the path.
    m_tmp.write("work/a/downloads/got.bin", "real");
    // This name shares the text "/downloads" but lacks the slash after it. Cutting off the prefix
    // without checking for that boundary would turn it into the download "got.bin".
    m_tmp.write("work/downloadsgot.bin", "real");
    m_askedDownloads.clear();
    EXPECT_TRUE(m_rm.fileExists("/a/downloads/got.bin"));
    EXPECT_TRUE(m_rm.fileExists("/downloadsgot.bin"));
    EXPECT_FALSE(m_rm.fileExists("/a/downloads/missing.bin"));
    // The existence checks alone would not notice a wrong match, since "got.bin" is also a
    // registered download. The empty record and the content "real" instead of "bytes" prove that
    // the disk answered.
    EXPECT_TRUE(m_askedDownloads.empty());
    EXPECT_EQ(m_rm.readFileContents("/a/downloads/got.bin"), "real");
}

TEST_F(FileAccessTest, ReadFileContents)
{
    m_tmp.write("work/modules/game/sibling.txt", "sibling");
    m_tmp.write("work/downloads/fallback.txt", "from disk");
    // The length is given because the data starts with a zero byte; built from the bare literal,
    // the string would end there and be empty.
    m_downloads["pack.bin"] = std::string("\0\1\2", 3);

    m_scriptDir = "modules/game";
    EXPECT_EQ(m_rm.readFileContents("sibling.txt"), "sibling") << "relative names start at the running script";
    // The error names the resolved path and not the name passed in, so a maintainer can see from
    // the log which folder was searched.
    EXPECT_THROW_MESSAGE(m_rm.readFileContents("missing.txt"),
                         "unable to open file '/modules/game/missing.txt': not found");
    m_scriptDir.clear();

    EXPECT_EQ(m_rm.readFileContents("/downloads/pack.bin"), std::string("\0\1\2", 3));
    // Reading and testing differ here on purpose: fileExists answers false for a disk file below
    // /downloads, while readFileContents falls back to the disk when no download has that name.
    EXPECT_EQ(m_rm.readFileContents("/downloads/fallback.txt"), "from disk")
        << "a name without a download is read from the file system";
}

// The target lies beside both the work and the write folder, so a single step up from either would
// reach it. The third path goes down one level and up two, which shows that the depth is counted
// over the whole path and not just at its start.
TEST_F(FileAccessTest, VirtualPathsNeverLeaveTheMounts)
{
    m_tmp.write("outside.txt", "secret");
    for (const std::string path : { "/../outside.txt", "../outside.txt", "/sub/../../outside.txt" }) {
        // Reading reports a refused path by throwing, while the existence test and both writers
        // report it by returning false. Callers depend on that split.
        EXPECT_THROW(m_rm.readFileContents(path), stdext::exception) << path;
        EXPECT_FALSE(m_rm.fileExists(path)) << path;
        EXPECT_FALSE(m_rm.writeFileContents(path, "x")) << path;
        // The last argument asks for missing parent directories to be made; even then nothing may
        // be created above the write directory.
        EXPECT_FALSE(m_rm.writeFileBuffer(path, reinterpret_cast<const uint8_t*>("x"), 1, true)) << path;
    }
    // Had one of the writes got through, the file would now hold "x".
    EXPECT_EQ(readRealFile(m_tmp / "outside.txt"), "secret");
}

TEST_F(FileAccessTest, ReadFileStream)
{
    m_tmp.write("work/empty.txt", "");
    m_tmp.write("work/text.txt", "hello");

    std::stringstream empty;
    m_rm.readFileStream("/empty.txt", empty);
    // The end-of-file state is already set when the call returns, before anything has been read,
    // so a loop that tests eof() first does not run for an empty file.
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.get(), std::char_traits<char>::eof()) << "an empty file leaves nothing to read";

    std::stringstream text;
    // A stream in a failed state ignores extraction, so the word below can be read only if
    // readFileStream clears the old state as well as filling the stream.
    text.setstate(std::ios::failbit);
    m_rm.readFileStream("/text.txt", text);
    std::string word;
    text >> word;
    EXPECT_EQ(word, "hello");

    std::stringstream untouched;
    EXPECT_THROW(m_rm.readFileStream("/missing.txt", untouched), stdext::exception);
}

TEST_F(FileAccessTest, WorkDirFilesStayInsideTheWorkDir)
{
    m_tmp.write("outside.txt", "secret");
    m_tmp.write("work/mods/init.lua", "mods");
    m_tmp.mkdir("work/folder");

    // The cases cover a plain step up, a drive letter, a path that enters a folder and then climbs
    // past its start, and the parent directory itself. The read throws for each of them, with the
    // path as it was passed, while the existence test answers false.
    for (const std::string path : { "../outside.txt", "C:/outside.txt", "mods/../../outside.txt", ".." }) {
        EXPECT_THROW_MESSAGE(m_rm.readFileContentsFromWorkDir(path), "invalid workdir file path '" + path + "'");
        EXPECT_FALSE(m_rm.fileExistsInWorkDir(path)) << path;
    }
    // Backslashes count as separators, the leading one is dropped, and "x\.." cancels out to leave
    // "mods/init.lua". The folder "x" does not exist, so the path must be reduced as text; the
    // system itself would fail to walk through it.
    EXPECT_EQ(m_rm.readFileContentsFromWorkDir("\\mods\\x\\..\\init.lua"), "mods");
    EXPECT_TRUE(m_rm.fileExistsInWorkDir("/mods/init.lua"));
    EXPECT_FALSE(m_rm.fileExistsInWorkDir("folder")) << "a directory is not a file";
    // A directory gives the same error as a missing file. The expected text joins workText() and
    // the name directly, so workText() has to end with a separator.
    EXPECT_THROW_MESSAGE(m_rm.readFileContentsFromWorkDir("folder"),
                         "unable to open workdir file '" + workText() + "folder'");
    EXPECT_THROW_MESSAGE(m_rm.readFileContentsFromWorkDir("missing.txt"),
                         "unable to open workdir file '" + workText() + "missing.txt'");
}

TEST_F(FileAccessTest, WritesLandInTheWriteDirectory)
{
    // writeFileContents does not make parents, so the folder must be there before the first write;
    // the "no/such/dir" case below shows the failure without it.
    m_tmp.mkdir("write/dir");
    EXPECT_TRUE(m_rm.writeFileContents("/dir\\slashes.txt", "s"));
    EXPECT_EQ(readRealFile(m_writeDir / "dir/slashes.txt"), "s");
    EXPECT_EQ(m_rm.readFileContents("/dir/slashes.txt"), "s") << "what was written can be read back";

    EXPECT_FALSE(m_rm.writeFileContents("no/such/dir/x.txt", "x")) << "without creation parents must exist";

    const std::string data = "nested";
    // The "." and the empty segment between the two slashes disappear, so the directories made are
    // a, b and c, and the file ends up at a/b/c/d.txt.
    EXPECT_TRUE(m_rm.writeFileBuffer("/a/./b//c/d.txt", reinterpret_cast<const uint8_t*>(data.data()),
                                     static_cast<uint32_t>(data.size()), true));
    EXPECT_EQ(readRealFile(m_writeDir / "a/b/c/d.txt"), "nested");

    // The directory already shows through the work directory mount, yet must be made in the write dir.
    m_tmp.mkdir("work/shown");
    EXPECT_TRUE(m_rm.writeFileBuffer("shown/e.txt", reinterpret_cast<const uint8_t*>("e"), 1, true));
    EXPECT_EQ(readRealFile(m_writeDir / "shown/e.txt"), "e");
}

// A plain file stands where a directory is needed. The call must report this through its result
// and the log, and must leave the file as it was rather than replace it with a directory.
TEST_F(FileAccessTest, CreatingDirectoriesStopsAtAFile)
{
    m_tmp.write("write/blocker", "a file");
    EXPECT_FALSE(m_rm.writeFileBuffer("blocker/child.txt", reinterpret_cast<const uint8_t*>("x"), 1, true));
    EXPECT_TRUE(loggedError("Unable to create directory 'blocker': path is a file"));
    EXPECT_EQ(readRealFile(m_writeDir / "blocker"), "a file");
    EXPECT_FALSE(fs::exists(m_writeDir / "blocker/child.txt"));
}

TEST_F(FileAccessTest, WritingToTheWorkDirRestoresTheWriteDir)
{
    // The two init.lua files differ in content, so reading "/init.lua" later tells which mount is
    // searched first. If the work directory came back behind the write directory, the read would
    // return this copy.
    m_tmp.write("write/init.lua", "-- write dir copy");
    // The leading slash is taken as the start of the work directory, and the parents new/deep are
    // made without a flag, unlike with writeFileContents.
    EXPECT_TRUE(m_rm.writeFileContentsToWorkDir("/new/deep/file.txt", "w"));
    EXPECT_EQ(readRealFile(m_workDir / "new/deep/file.txt"), "w");
    EXPECT_EQ(m_rm.getWriteDir(), writeText());
    EXPECT_EQ(m_rm.getSearchPaths().front(), workText()) << "the work directory is searched first again";
    EXPECT_EQ(m_rm.readFileContents("/init.lua"), "-- start");
    EXPECT_TRUE(m_rm.writeFileContents("after.txt", "a"));
    EXPECT_TRUE(fs::exists(m_writeDir / "after.txt")) << "later writes go to the write directory again";
    EXPECT_FALSE(m_rm.writeFileContentsToWorkDir("../escape.txt", "x"));
}

// This uses the plain fixture, which sets no write directory. The state to restore is therefore
// "none", and the work directory, though written to a moment ago, must still be mounted for
// reading afterwards.
TEST_F(VfsTest, WritingToTheWorkDirWithoutAWriteDirLeavesNone)
{
    EXPECT_TRUE(m_rm.writeFileContentsToWorkDir("made.txt", "m"));
    EXPECT_EQ(readRealFile(m_workDir / "made.txt"), "m");
    EXPECT_EQ(m_rm.getWriteDir(), "");
    EXPECT_FALSE(m_rm.writeFileContents("made-later.txt", "x")) << "the work directory must not stay writable";
    EXPECT_FALSE(fs::exists(m_workDir / "made-later.txt"));
    EXPECT_TRUE(m_rm.fileExists("/init.lua"));
}

TEST_F(FileAccessTest, StreamsOpenDeleteAndMakeDir)
{
    m_tmp.write("work/r.bin", "r");
    // A stream opened for reading carries the resolved virtual path as its name, while the created
    // stream further down keeps the name it was given, without a leading slash. Error texts are
    // built from these names.
    EXPECT_EQ(m_rm.openFile("r.bin")->name(), "/r.bin");
    EXPECT_FALSE(m_rm.openFile("/r.bin")->isWriteable());
    EXPECT_THROW_MESSAGE(m_rm.openFile("nope.bin"), "unable to open file '/nope.bin': not found");
    EXPECT_THROW(m_rm.createFile("made/here.bin"), stdext::exception) << "the directory does not exist yet";

    // One call makes both levels, after which the same createFile call that threw above succeeds.
    EXPECT_TRUE(m_rm.makeDir("made/deeper"));
    auto created = m_rm.createFile("made/here.bin");
    EXPECT_TRUE(created->isWriteable());
    EXPECT_EQ(created->name(), "made/here.bin");
    created->addU32(7);
    // Dropping the stream closes the file, so the four bytes of the 32-bit value are on disk
    // before the size is taken.
    created.reset();
    EXPECT_EQ(fs::file_size(m_writeDir / "made/here.bin"), 4u);

    EXPECT_TRUE(m_rm.deleteFile("/made/here.bin"));
    EXPECT_FALSE(fs::exists(m_writeDir / "made/here.bin"));
    EXPECT_FALSE(m_rm.deleteFile("/made/here.bin"));
    // The file is visible in the virtual tree but comes from the work directory, so deletion must
    // refuse it instead of removing whatever the search path finds.
    EXPECT_FALSE(m_rm.deleteFile("/init.lua")) << "only the write directory can lose files";
    EXPECT_TRUE(fs::exists(m_workDir / "init.lua"));
}

TEST_F(FileAccessTest, ListingTheVirtualTree)
{
    m_tmp.write("work/top.txt", "t");
    m_tmp.write("work/sub/a.txt", "a");
    m_tmp.write("work/sub/inner/b.txt", "b");
    // This file lies in the write directory, while its neighbours in "sub" lie in the work
    // directory, so the listing is complete only if both mounts contribute.
    m_tmp.write("write/sub/w.txt", "w");
    const auto searchPaths = m_rm.getSearchPaths();

    using List = std::list<std::string>;
    EXPECT_EQ(m_rm.listDirectoryFiles("/sub"), (List{ "a.txt", "inner", "w.txt" })) << "merged over the mounts, sorted";
    EXPECT_EQ(m_rm.listDirectoryFiles("/", true), (List{ "/init.lua", "/sub", "/top.txt" }));
    // The flags after the path ask for full paths, a raw listing and recursion, in that order.
    // With recursion the folders "/sub" and "/sub/inner" are no longer entries themselves, and
    // their files are sorted into the whole result instead of being appended folder by folder.
    EXPECT_EQ(m_rm.listDirectoryFiles("/", true, false, true),
              (List{ "/init.lua", "/sub/a.txt", "/sub/inner/b.txt", "/sub/w.txt", "/top.txt" }))
        << "recursive full paths: files only, complete and sorted over the whole tree";
    EXPECT_EQ(m_rm.listDirectoryFiles("/sub", false, false, true), (List{ "a.txt", "inner/b.txt", "w.txt" }))
        << "recursive names are relative to the listed directory";

    m_scriptDir = "sub";
    EXPECT_EQ(m_rm.listDirectoryFiles("inner", true), (List{ "/sub/inner/b.txt" }));
    // Resolved, "inner" means "/sub/inner". Raw, it is looked up as it stands from the root, where
    // no such folder exists, so the list is empty.
    EXPECT_EQ(m_rm.listDirectoryFiles("inner", true, true), List{}) << "a raw listing is not resolved";
    EXPECT_TRUE(m_rm.listDirectoryFiles("/missing").empty());
    EXPECT_EQ(m_rm.getSearchPaths(), searchPaths) << "listing never changes the search path";

    m_scriptDir.clear();
    // Following this link would lead back through sub/inner/loop again and again without end. It
    // therefore shows up as an entry, although it points to a directory.
    fs::create_directory_symlink(m_workDir, m_workDir / "sub/inner/loop");
    EXPECT_EQ(m_rm.listDirectoryFiles("/sub", true, false, true),
              (List{ "/sub/a.txt", "/sub/inner/b.txt", "/sub/inner/loop", "/sub/w.txt" }))
        << "a link back up the tree is listed, never descended into";
}

TEST_F(FileAccessTest, ListingRealDirectories)
{
    m_tmp.write("real/one.txt", "1");
    m_tmp.write("real/deep/two.txt", "2");
    fs::create_directory_symlink(m_tmp / "real", m_tmp / "real/deep/loop");
    const std::string real = (m_tmp / "real").generic_string();
    const auto searchPaths = m_rm.getSearchPaths();

    EXPECT_TRUE(m_rm.getDirectoryFiles((m_tmp / "missing").string(), true, true).empty());

    // The first flag selects bare names over full paths, the second one recursion. The order of
    // the result is not part of this check, hence the sorting before the comparison.
    auto names = m_rm.getDirectoryFiles(real, true, false);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{ "deep", "one.txt" })) << "without recursion directories are entries";

    auto paths = m_rm.getDirectoryFiles(real, false, true);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{ real + "/deep/loop", real + "/deep/two.txt", real + "/one.txt" }))
        << "a link back up the tree is an entry, never followed";

    EXPECT_EQ(m_rm.getSearchPaths(), searchPaths) << "listing never mounts what it lists";
    // The listed folder lies beside the work directory, so its file would become visible here if
    // the listing had mounted it.
    EXPECT_FALSE(m_rm.fileExists("/one.txt"));
}

TEST_F(FileAccessTest, FileTimeOfTheRealFile)
{
    const fs::path file = m_tmp.write("work/modules/m/icon.png", "png");
    // The two entries are the access and the modification time, in that order. A fixed time in the
    // past cannot be mistaken for the moment the file was written.
    const timespec times[2] = { { 1'500'000'000, 0 }, { 1'500'000'000, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const int64_t expected = g_platform.getFileModificationTime(file.string());
    // Zero is what getFileTime returns for a missing file. Without this guard, two failed lookups
    // would agree and the test would pass without having proved anything.
    ASSERT_NE(expected, 0);

    EXPECT_EQ(m_rm.getFileTime("/modules/m/icon.png"), expected);
    m_scriptDir = "modules/m";
    EXPECT_EQ(m_rm.getFileTime("icon.png"), expected) << "a relative name is the file below the running script";
    EXPECT_EQ(m_rm.getFileTime("/missing.png"), 0);
}

TEST_F(FileAccessTest, MarkupDocumentsReadThroughTheVirtualTree)
{
    m_tmp.write("work/modules/m/doc.qxml", "Root\n  key: value\n");
    m_scriptDir = "modules/m";
    const auto doc = QXMLDocument::parse("doc.qxml");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->get("Root"));
    EXPECT_EQ(doc->get("Root")->valueAt("key"), "value");
    EXPECT_THROW_MESSAGE(QXMLDocument::parse("missing.qxml"), "unable to open file '/modules/m/missing.qxml': not found");

    // The script folder and the file on disk are unchanged, so the same name that parsed above now
    // fails purely because the file system has ended. Neither an earlier result nor a direct read
    // from the disk may stand in for it.
    m_rm.terminate();
    EXPECT_THROW(QXMLDocument::parse("doc.qxml"), stdext::exception)
        << "a terminated file system no longer serves markup documents";
}

TEST_F(FileAccessTest, OnlyRegularFilesAreReadAndLinksAreFollowedToWhatTheyName)
{
    m_tmp.write("work/real.txt", "real");
    m_tmp.write("outside.txt", "outside");
    ASSERT_EQ(mkfifo((m_workDir / "fifo.txt").c_str(), 0600), 0);
    fs::create_symlink(m_workDir / "real.txt", m_workDir / "link.txt");
    // The virtual path "/far.txt" stays inside the mount, and the link is then followed to a file
    // beside the work directory. Only the kind of the target decides whether it can be opened.
    fs::create_symlink(m_tmp / "outside.txt", m_workDir / "far.txt");
    fs::create_symlink(m_workDir / "fifo.txt", m_workDir / "fifolink.txt");
    m_tmp.mkdir("work/dir");

    // Each of these would block (a FIFO has no writer) or fail later: they are refused when opened.
    for (const char* name : {"/fifo.txt", "/fifolink.txt", "/dir"}) {
        SCOPED_TRACE(name);
        // The message carries the name that was asked for, so for the link it names the link and
        // not the FIFO behind it.
        const std::string refused = std::string("unable to open file '") + name + "': not a regular file";
        EXPECT_THROW_MESSAGE(m_rm.readFileContents(name), refused);
        EXPECT_THROW_MESSAGE(m_rm.openFile(name), refused);
    }
    EXPECT_EQ(m_rm.readFileContents("/link.txt"), "real");
    EXPECT_EQ(m_rm.readFileContents("/far.txt"), "outside");
    // Four is the length of "real", the target's content; the link's own size would be the length
    // of the path it stores.
    EXPECT_EQ(m_rm.openFile("/link.txt")->size(), 4u);
}
