// g_resources from a script on a real virtual file system: paths, contents, file times, and the
// updater rows' argument conversions.
#include <gtest/gtest.h>

#include <string>

#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/bindings/bindingstest.h"

namespace {

class ResourceBindingsTest : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        g_resources.init("bindings_tests");
    }

    void TearDown() override
    {
        g_resources.terminate();
        BindingsTest::TearDown();
    }

    const TempDir m_dir;
};

TEST_F(ResourceBindingsTest, PathsContentsAndTimes)
{
    EXPECT_EQ(eval<int>("#g_resources.getSearchPaths()"), 0);
    const std::string dir = m_dir.path().string();
    m_dir.write("data/a.txt", std::string("one\0two", 7));
    ASSERT_TRUE(eval<bool>("g_resources.addSearchPath('" + dir + "')"));
    EXPECT_EQ(eval<int>("#g_resources.getSearchPaths()"), 1);

    struct Case
    {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"tostring(g_resources.fileExists('/data/a.txt'))", "true"},
        {"tostring(g_resources.fileExists('/data/none.txt'))", "false"},
        {"tostring(g_resources.directoryExists('/data'))", "true"},
        {"#g_resources.readFileContents('/data/a.txt')", "7"},
        {"g_resources.getFileName('/data/a.txt')", "a.txt"},
        {"tostring(g_resources.isFileType('a.txt', 'txt'))", "true"},
        {"g_resources.createArchive({})", ""},
        {"g_resources.createArchive({[1] = 'a', [2] = 'b'})", ""},
        {"tostring(next(g_resources.decompressArchive('anything')))", "nil"},
        {"tostring(g_resources.getFileTime('/data/a.txt') == "
         "g_platform.getFileModificationTime(g_resources.getRealPath('/data/a.txt')))",
         "true"},
        {"tostring(g_resources.getFileTime('/data/a.txt') > 0)", "true"},
        {"g_resources.getFileTime('/data/none.txt')", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::string>(c.call), c.expected) << c.call;

    for (const char* flag : {"true", "false", ""}) {
        SCOPED_TRACE(flag);
        const std::string writeDir = m_dir.mkdir("write").string();
        EXPECT_TRUE(eval<bool>("g_resources.setWriteDir('" + writeDir + "'" + (*flag ? ", " : "") + flag + ")"));
        EXPECT_EQ(eval<std::string>("g_resources.getWriteDir()").find(writeDir), 0u);
    }

    for (const char* statement : {"g_resources.updateFiles('s')", "g_resources.createArchive('s')",
                                  "g_resources.createArchive(5)", "g_resources.updateFiles(5)"})
        expectCastError(statement);
    EXPECT_EQ(errorOf("g_resources.updateFiles({a = 'x', 'y', 'x', {}, true})"), "");
}

} // namespace
