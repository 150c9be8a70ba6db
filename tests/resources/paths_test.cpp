// Name rules of the resource manager: resolution against the running script, file types, file
// names and the work-directory relative form.
#include <gtest/gtest.h>

#include <thread>

#include "resources/resourcemanager.h"

namespace {

// The flag exists once per thread and starts as false on a new one, so setting it in a test does
// not affect names resolved on another thread.
thread_local bool t_preparingDrawPool = false;
bool preparingDrawPool() { return t_preparingDrawPool; }

} // namespace

TEST(ResolvePath, Cases)
{
    ResourceManager rm;
    std::string scriptDir;
    // The provider reads scriptDir through a reference at the time of the call, so each case just
    // assigns the string and needs no new provider.
    rm.setSourcePathProvider([&] { return scriptDir; });
    rm.setDrawPoolQuery(&preparingDrawPool);

    struct Case { std::string_view path; std::string_view script; bool drawing; std::string_view expected; };
    // Double slashes are replaced in a single pass from left to right and the result is not looked
    // at again: "/a///b.png" becomes "/a//b.png", not "/a/b.png". While drawing, the script
    // directory is ignored, so "icon.png" resolves to "/icon.png" even with "modules/game"
    // running.
    const Case cases[] = {
        { "", "", false, "/" },
        { "", "modules/game", true, "/" },
        { "/a//b.png", "", false, "/a/b.png" },
        { "/a///b.png", "", false, "/a//b.png" },
        { "/abs.png", "modules/game", false, "/abs.png" },
        { "icon.png", "modules/game", false, "/modules/game/icon.png" },
        { "icon.png", "", false, "/icon.png" },
        { "icon.png", "modules/game", true, "/icon.png" },
        { "sub//x", "m", false, "/m/sub/x" },
    };
    for (const Case& c : cases) {
        scriptDir = c.script;
        t_preparingDrawPool = c.drawing;
        EXPECT_EQ(rm.resolvePath(c.path), c.expected)
            << "path '" << c.path << "', script dir '" << c.script << "', drawing " << c.drawing;
    }
    // The flag belongs to the thread, not to rm, and would otherwise outlast this test.
    t_preparingDrawPool = false;
}

TEST(ResolvePath, WithoutSeamsNamesResolveAgainstTheRoot)
{
    // Neither hook is set, which must count as no running script and no drawing, on the second
    // thread as well.
    ResourceManager rm;
    EXPECT_EQ(rm.resolvePath("x/y.lua"), "/x/y.lua");
    std::string fromThread;
    std::thread([&] { fromThread = rm.resolvePath(""); }).join();
    EXPECT_EQ(fromThread, "/");
}

TEST(FileNames, TypesAndNames)
{
    struct TypeCase { std::string_view name, type; bool is; std::string_view guessed; };
    // The type must follow a dot at the very end and match in case, so "a.PNG" gains a second
    // extension and becomes "a.PNG.png". A dot in a directory name does not count, as in
    // "dir.lua/x".
    const TypeCase types[] = {
        { "a.png", "png", true, "a.png" },
        { "a.PNG", "png", false, "a.PNG.png" },
        { "apng", "png", false, "apng.png" },
        { "/data/setup", "qxml", false, "/data/setup.qxml" },
        { "dir.lua/x", "lua", false, "dir.lua/x.lua" },
    };
    for (const TypeCase& c : types) {
        EXPECT_EQ(ResourceManager::isFileType(c.name, c.type), c.is) << c.name;
        EXPECT_EQ(ResourceManager::guessFilePath(std::string(c.name), c.type), c.guessed) << c.name;
    }

    struct NameCase { std::string_view path, name; };
    // Both kinds of slash end a directory, and a path that ends in one has an empty file name.
    for (const NameCase& c : { NameCase{ "/a/b/c.png", "c.png" }, NameCase{ "a\\b.txt", "b.txt" },
                               NameCase{ "/a/b/", "" }, NameCase{ "plain", "plain" } })
        EXPECT_EQ(ResourceManager::getFileName(c.path), c.name) << c.path;

    struct NormalCase { std::string_view path, normal; };
    // Backslashes become slashes and the leading slashes go, however many there are: "\\a\\b"
    // turns into "/a/b" and then "a/b".
    for (const NormalCase& c : { NormalCase{ "\\a\\b", "a/b" }, NormalCase{ "///x/y", "x/y" }, NormalCase{ "//", "" },
                                 NormalCase{ "a/b", "a/b" } })
        EXPECT_EQ(ResourceManager::normalizePath(c.path), c.normal) << c.path;
}

TEST(WorkDirRelativePath, RefusesEverythingOutsideTheWorkDir)
{
    // An empty result means refusal. "a/../.." is refused because it climbs one step above the
    // start, while "." and "./" are refused because they name the work directory itself.
    for (std::string_view path : { "../x", "..", ".", "", "/", "a/../..", "a/../../b", "C:/x", "c:\\x", "C:x",
                                   "\\..\\x", "./" })
        EXPECT_TRUE(ResourceManager::workDirRelativePath(path).empty()) << "accepted '" << path << "'";

    struct Case { std::string_view path, relative; };
    // A leading slash is dropped, so "/etc/passwd" is taken as a path below the work directory.
    // Dots are special only as a whole component: "..b" is an ordinary name and stays.
    const Case cases[] = {
        { "\\mods\\game\\..\\init.lua", "mods/init.lua" },
        { "/etc/passwd", "etc/passwd" },
        { "a/./b", "a/b" },
        { "a/..b", "a/..b" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourceManager::workDirRelativePath(c.path).generic_string(), c.relative) << c.path;
}
