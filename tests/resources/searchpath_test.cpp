// Work, write and user directories, the search path and packages, over real folders.
#include <cstdlib>

#include "resources/vfsfixture.h"

namespace fs = std::filesystem;

// The fixture's SetUp entered the folder holding init.lua only for the discovery and then went
// back, so these values must hold after the current directory has changed again.
TEST_F(VfsTest, WorkDirIsTheCurrentDirectoryHoldingTheFile)
{
    // workText() ends in "/", so the work directory has to be reported in generic form with its
    // trailing slash.
    EXPECT_EQ(m_rm.getWorkDir(), workText());
    EXPECT_TRUE(m_rm.getSearchPaths().empty()) << "the work directory mount is not recorded";
    EXPECT_TRUE(m_rm.fileExists("/init.lua"));
    // The link /proc/self/exe exists on Linux only, which ties this expectation to that platform.
    EXPECT_EQ(m_rm.getExecutablePath(), fs::read_symlink("/proc/self/exe"));
}

TEST_F(VfsTest, WorkDirNotFoundWithoutTheFile)
{
    // m_rm already found its work directory in SetUp; a second manager still has the empty one
    // that a failed discovery must leave behind.
    ResourceManager other;
    const auto previous = fs::current_path();
    fs::current_path(m_tmp.mkdir("empty"));
    const bool found = other.discoverWorkDir("no-such-start-file.lua");
    // The current directory belongs to the whole process, so it is put back before the
    // expectations and later tests do not start in the empty folder.
    fs::current_path(previous);
    EXPECT_FALSE(found);
    EXPECT_EQ(other.getWorkDir(), "");
}

TEST_F(VfsTest, AddSearchPathFallsBackToRecordedPaths)
{
    const fs::path base = m_tmp.mkdir("base");
    m_tmp.write("base/extra/e.txt", "e");
    // The recorded path is the plain joining of base and name, so the base needs its own "/":
    // baseText + "extra" gives ".../base/extra".
    const std::string baseText = base.generic_string() + "/";
    ASSERT_TRUE(m_rm.addSearchPath(baseText));
    // "extra" is a bare name, found only by trying it behind a path recorded earlier. Without the
    // call before it there would be nothing to combine it with.
    ASSERT_TRUE(m_rm.addSearchPath("extra"));
    EXPECT_EQ(m_rm.getSearchPaths(), (std::deque<std::string>{ baseText, baseText + "extra" }))
        << "the combined path, not the given one, is recorded";
    EXPECT_TRUE(m_rm.fileExists("/e.txt"));
    EXPECT_FALSE(m_rm.addSearchPath("no-such-dir"));
    EXPECT_EQ(m_rm.getSearchPaths().size(), 2u);
}

TEST_F(VfsTest, SearchPathRecordFollowsTheMounts)
{
    const std::string extra = m_tmp.mkdir("extra").generic_string();
    m_tmp.write("extra/x.txt", "x");
    ASSERT_TRUE(m_rm.addSearchPath(extra));
    ASSERT_TRUE(m_rm.addSearchPath(extra, true));
    EXPECT_EQ(m_rm.getSearchPaths(), std::deque<std::string>{ extra }) << "one mount, one record";
    ASSERT_TRUE(m_rm.removeSearchPath(extra));
    EXPECT_TRUE(m_rm.getSearchPaths().empty());
    EXPECT_FALSE(m_rm.fileExists("/x.txt"));
    EXPECT_FALSE(m_rm.removeSearchPath(extra)) << "nothing left to unmount";
}

TEST_F(VfsTest, SetWriteDirMovesTheWriteMount)
{
    // Each write directory gets a file the other lacks, so a lookup in the tree shows which of the
    // two is mounted.
    m_tmp.write("write/only-in-first.txt", "1");
    const std::string second = m_tmp.mkdir("write2").generic_string();
    m_tmp.write("write2/only-in-second.txt", "2");
    m_tmp.write("write2/init.lua", "-- shadowed");

    ASSERT_TRUE(m_rm.setWriteDir(writeText()));
    EXPECT_TRUE(m_rm.fileExists("/only-in-first.txt"));
    ASSERT_TRUE(m_rm.setWriteDir(second));
    EXPECT_EQ(m_rm.getWriteDir(), second);
    EXPECT_FALSE(m_rm.fileExists("/only-in-first.txt")) << "the previous write directory stays mounted";
    EXPECT_TRUE(m_rm.fileExists("/only-in-second.txt"));
    // Both the work directory and the second write directory hold init.lua. Reading "-- start" and
    // not "-- shadowed" shows that the work directory wins.
    EXPECT_EQ(m_rm.readFileContents("/init.lua"), "-- start") << "the write directory is searched last";
    EXPECT_EQ(m_rm.getSearchPaths(), std::deque<std::string>{ second });

    const std::string missing = (m_tmp / "missing").string();
    EXPECT_FALSE(m_rm.setWriteDir(missing));
    EXPECT_EQ(m_rm.getWriteDir(), second) << "a refused write directory changes nothing";
    EXPECT_TRUE(loggedError("Unable to set write directory '" + missing + "': "));
}

TEST_F(VfsTest, PackagesAreSearchedInNameOrderBeforeEverything)
{
    // Every copy of same.txt names its own source, so the text read back tells which mount
    // answered. Package b is written before a, so the order of creation cannot pass for name
    // order.
    m_tmp.write("work/same.txt", "work");
    m_tmp.write("work/packages/b.pkg/same.txt", "b");
    m_tmp.write("work/packages/a.pkg/same.txt", "a");
    m_tmp.write("work/packages/a.pkg/only-a.txt", "a");
    m_tmp.write("work/packages/c.zip/same.txt", "not a package of this suffix");

    m_rm.searchAndAddPackages("/packages", ".pkg");
    EXPECT_EQ(m_rm.readFileContents("/same.txt"), "a");
    const auto paths = m_rm.getSearchPaths();
    ASSERT_EQ(paths.size(), 2u);
    // workText() already ends in "/", so the expected text holds a double slash,
    // ".../work//packages/a.pkg". The comparison is of texts, not of normalised paths.
    EXPECT_EQ(paths[0], workText() + "/packages/a.pkg");
    EXPECT_EQ(paths[1], workText() + "/packages/b.pkg");
    EXPECT_TRUE(m_rm.fileExists("/only-a.txt"));
}

TEST_F(VfsTest, SetupUserWriteDirWithOverride)
{
    const fs::path dir = m_tmp / "user/nested/deeper";
    m_rm.setUserDir(dir.string());
    // With a user directory set, the argument is not appended: the write directory becomes the
    // folder itself and not "deeper/ignored".
    ASSERT_TRUE(m_rm.setupUserWriteDir("ignored"));
    EXPECT_TRUE(fs::is_directory(dir)) << "every missing parent is made";
    EXPECT_EQ(m_rm.getWriteDir(), dir.generic_string());
    EXPECT_TRUE(m_rm.writeFileContents("w.txt", "w"));
    EXPECT_EQ(readRealFile(dir / "w.txt"), "w");

    // A regular file stands where a parent folder is needed, so creating "blocker/sub" has to
    // fail.
    m_tmp.write("blocker", "a file");
    m_rm.setUserDir((m_tmp / "blocker/sub").string());
    EXPECT_FALSE(m_rm.setupUserWriteDir("ignored"));
    EXPECT_TRUE(loggedError("Unable to create user directory '" + (m_tmp / "blocker/sub").generic_string() + "': "));
    EXPECT_EQ(m_rm.getWriteDir(), dir.generic_string());
}

TEST_F(VfsTest, UserDirKeepsTheNamesOfTheFirstCall)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The text is copied at once because setenv may invalidate the pointer getenv returned.
    const std::string restore = saved ? saved : "";
    setenv("XDG_DATA_HOME", m_tmp.mkdir("xdg").c_str(), 1);

    ResourceManager::AppNames names{ "org", "first" };
    // The lambda captures names by reference, so a provider asked again would hand out "second".
    // The unchanged path below therefore shows that the first answer was kept.
    m_rm.setAppNamesProvider([&] { return names; });
    const std::string userDir = m_rm.getUserDir();
    names = { "org", "second" };
    EXPECT_EQ(m_rm.getUserDir(), userDir) << "scripts renaming the application must not move the user dir";
    EXPECT_NE(userDir.find("first"), std::string::npos) << userDir;
    EXPECT_EQ(userDir.back(), '/');

    ASSERT_TRUE(m_rm.setupUserWriteDir("profile"));
    EXPECT_EQ(m_rm.getWriteDir(), userDir + "profile");
    EXPECT_TRUE(fs::is_directory(userDir + "profile"));

    // An unset variable and an empty one are different states, so one that was absent is removed
    // and not set to "".
    if (saved)
        setenv("XDG_DATA_HOME", restore.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
