// Settings files and their manager over a real virtual file system: the key operations, loading,
// saving, the manager's list, and files that fail to parse.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/configmanager.h"
#include "core/logger.h"
#include "resources/vfsfixture.h"
#include "support/logmark.h"

namespace fs = std::filesystem;

namespace {

// The settings files live in the write directory of the fixture's tree.
class ConfigTest : public VfsTest
{
protected:
    // The base fixture must come first, because its tree provides the directory that becomes the
    // write directory. A failed assertion here keeps the test body from running, so no test goes
    // on without a place to save to.
    void SetUp() override
    {
        VfsTest::SetUp();
        ASSERT_TRUE(m_rm.setWriteDir(writeText()));
    }

    // g_configs is shared by the whole process, so whatever a test left loaded has to go before
    // the next one starts. It ends before the base fixture does because terminate() still saves
    // the application settings into the write directory.
    void TearDown() override
    {
        g_configs.terminate();
        VfsTest::TearDown();
    }

    // Reads the file on disk rather than a Config, so a test can tell what was really saved from
    // what is only held in memory.
    std::string written(const std::string& name) const { return readRealFile(m_writeDir / name); }
};

// A Config made directly, without the manager, works in memory with no file behind it. A missing
// key reads as "", so only exists() tells whether a setting is there. Since setting "" removes the
// key, an empty value is never stored. A plain value has no children, hence the node size of 0.
TEST_F(ConfigTest, ValuesAreSetReplacedAndRemoved)
{
    Config config;
    EXPECT_EQ(config.getValue("missing"), "");
    EXPECT_FALSE(config.exists("missing"));

    config.setValue("volume", "3");
    config.setValue("volume", "7");
    EXPECT_EQ(config.getValue("volume"), "7");
    EXPECT_EQ(config.getNodeSize("volume"), 0);

    config.setValue("volume", "");
    EXPECT_FALSE(config.exists("volume")) << "an empty value removes the setting";
}

TEST_F(ConfigTest, ListsKeepTheirOrderAndAnEmptyListRemoves)
{
    Config config;
    config.setList("names", {"c", "a", "b"});
    EXPECT_EQ(config.getList("names"), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(config.getNodeSize("names"), 3);
    // A second setList replaces the whole list instead of appending: the size goes from three
    // entries to one.
    config.setList("names", {"z"});
    EXPECT_EQ(config.getList("names"), (std::vector<std::string>{"z"}));
    config.setList("names", {});
    EXPECT_FALSE(config.exists("names"));
    EXPECT_TRUE(config.getList("names").empty());
}

TEST_F(ConfigTest, NodesAreCopiedInAndMerged)
{
    Config config;
    QXMLNodePtr node = QXMLNode::createWithTag("ignored");
    node->writeAt("x", "1");
    config.setNode("window", node);
    // Changing the source node after it was stored shows whether the document shares it; a shared
    // node would now read "changed".
    node->writeAt("x", "changed");
    ASSERT_TRUE(config.getNode("window"));
    EXPECT_EQ(config.getNode("window")->valueAt("x"), "1") << "the document holds a copy";

    QXMLNodePtr more = QXMLNode::create();
    more->writeAt("y", "2");
    // Merging adds y and leaves x in place, whereas setNode below drops x, so that valueAt falls
    // back to the default passed to it.
    config.mergeNode("window", more);
    EXPECT_EQ(config.getNode("window")->valueAt("x"), "1");
    EXPECT_EQ(config.getNode("window")->valueAt("y"), "2");

    config.setNode("window", more);
    EXPECT_EQ(config.getNode("window")->valueAt("x", "none"), "none") << "setNode replaces";
    EXPECT_EQ(config.getNode("absent"), nullptr);
}

TEST_F(ConfigTest, SavedFileLoadsBackTheSameSettings)
{
    const ConfigPtr created = g_configs.create("prefs.qxml");
    ASSERT_TRUE(created);
    created->setValue("volume", "7");
    // A colon and quotes have a meaning of their own in the file's syntax, so this value survives
    // only if saving escapes it and loading undoes that.
    created->setValue("title", "with: colon and \"quotes\"");
    created->setList("names", {"ann", "bob"});
    ASSERT_TRUE(created->save());
    // Without the unload, load() would hand back the object already held and the file would never
    // be read. The save has to come first, because an unloaded config no longer saves.
    ASSERT_TRUE(g_configs.unload("prefs.qxml"));

    const ConfigPtr loaded = g_configs.load("prefs.qxml");
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded, created);
    EXPECT_EQ(loaded->getValue("volume"), "7");
    EXPECT_EQ(loaded->getValue("title"), "with: colon and \"quotes\"");
    EXPECT_EQ(loaded->getList("names"), (std::vector<std::string>{"ann", "bob"}));
}

TEST_F(ConfigTest, CreateOfAMissingFileWritesTheEmptyDocument)
{
    ASSERT_FALSE(fs::exists(m_tmp / "write" / "fresh.qxml"));
    // The file exists as soon as create() returns, before any value is set or save() is called,
    // and the manager already lists the config under its name.
    const ConfigPtr config = g_configs.create("fresh.qxml");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->getFileName(), "fresh.qxml");
    EXPECT_TRUE(fs::exists(m_tmp / "write" / "fresh.qxml"));
    EXPECT_TRUE(config->save());
    EXPECT_EQ(g_configs.get("fresh.qxml"), config);
}

TEST_F(ConfigTest, LoadingAgainGivesTheSameObjectWithoutRereading)
{
    m_tmp.write("write/once.qxml", "a: 1\n");
    const ConfigPtr first = g_configs.load("once.qxml");
    ASSERT_TRUE(first);
    // The file changes behind the manager's back, yet the value stays "1": load() finds the config
    // by its name and does not look at the disk again. Picking up an outside change takes an
    // unload first.
    m_tmp.write("write/once.qxml", "a: 2\n");
    const ConfigPtr second = g_configs.load("once.qxml");
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->getValue("a"), "1");
}

TEST_F(ConfigTest, MissingFilesAndEmptyNamesGiveNothing)
{
    EXPECT_EQ(g_configs.load("absent.qxml"), nullptr);
    EXPECT_TRUE(g_configs.getConfigs().empty()) << "a failed load keeps nothing";
    EXPECT_EQ(g_configs.load(""), nullptr);
    EXPECT_EQ(g_configs.loadSettings(""), nullptr);
    EXPECT_EQ(g_configs.create(""), nullptr);
    EXPECT_TRUE(loggedError("Must provide a configuration file to load."));
    EXPECT_FALSE(g_configs.unload("absent.qxml"));
}

// Unloading empties the object and cuts it off from its file even while someone still holds a
// pointer to it. Reads then give empty results, writes do nothing and a second unload reports
// false. The file keeps its old content, so a stale holder cannot overwrite it.
TEST_F(ConfigTest, UnloadedConfigHeldElsewhereIsInert)
{
    m_tmp.write("write/held.qxml", "a: 1\nlist: [x]\n");
    const ConfigPtr held = g_configs.load("held.qxml");
    ASSERT_TRUE(held);
    EXPECT_TRUE(g_configs.unload("held.qxml"));
    EXPECT_EQ(g_configs.get("held.qxml"), nullptr);

    EXPECT_FALSE(held->save());
    EXPECT_EQ(held->getFileName(), "");
    EXPECT_EQ(held->getValue("a"), "");
    EXPECT_TRUE(held->getList("list").empty());
    EXPECT_FALSE(held->exists("a"));
    EXPECT_EQ(held->getNode("a"), nullptr);
    EXPECT_EQ(held->getNodeSize("list"), 0);
    held->setValue("a", "2");
    held->setList("b", {"y"});
    // Even with a fallback at hand the result is null, so a caller that may hold an unloaded
    // config has to check it.
    EXPECT_EQ(held->getOrCreateNode("c", QXMLNode::create()), nullptr);
    EXPECT_FALSE(held->unload());
    EXPECT_EQ(readRealFile(m_tmp / "write" / "held.qxml"), "a: 1\nlist: [x]\n");
}

TEST_F(ConfigTest, GetOrCreateNodeStoresACopyAndSavesAtOnce)
{
    const ConfigPtr config = g_configs.create("nodes.qxml");
    ASSERT_TRUE(config);
    QXMLNodePtr fallback = QXMLNode::create();
    fallback->writeAt("width", "800");

    // On a miss the caller gets its own fallback back, not the stored copy, so the later change to
    // 1024 does not reach the document. On a hit the stored node itself is returned. A miss
    // without a fallback gives null and creates nothing.
    const QXMLNodePtr returned = config->getOrCreateNode("window", fallback);
    EXPECT_EQ(returned, fallback);
    EXPECT_NE(written("nodes.qxml").find("width: 800"), std::string::npos) << written("nodes.qxml");

    returned->writeAt("width", "1024");
    EXPECT_EQ(config->getNode("window")->valueAt("width"), "800");
    EXPECT_EQ(config->getOrCreateNode("window", nullptr), config->getNode("window"));
    EXPECT_EQ(config->getOrCreateNode("absent", nullptr), nullptr);
}

TEST_F(ConfigTest, UnparsableFileIsReportedAndNeverOverwritten)
{
    // The second line is indented by three spaces, which is no multiple of two, so parsing fails
    // there, after a valid first line.
    const std::string broken = "ok: 1\n   odd: indentation\n";
    m_tmp.write("write/broken.qxml", broken);

    const LogMark mark;
    EXPECT_EQ(g_configs.load("broken.qxml"), nullptr);
    // The parser's message, which names the file and the line, stands in the quotes; nothing follows.
    const std::vector<LogMessage> logged = mark.entries();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, Fw::LogError);
    EXPECT_EQ(logged[0].message, "Unable to parse configuration file 'QXML error in '/broken.qxml' at line 2: must indent every 2 spaces': ");
    EXPECT_EQ(g_configs.create("broken.qxml"), nullptr) << "create must not replace a file it cannot read";
    EXPECT_EQ(written("broken.qxml"), broken);

    // The application settings pointed at it stay unsaved at shut-down too.
    g_configs.setSettings(std::make_shared<Config>());
    EXPECT_EQ(g_configs.loadSettings("broken.qxml"), nullptr);
    g_configs.getSettings()->setValue("new", "value");
    EXPECT_FALSE(g_configs.getSettings()->save());
    g_configs.terminate();
    EXPECT_EQ(written("broken.qxml"), broken);
    EXPECT_EQ(g_configs.getSettings(), nullptr);
}

TEST_F(ConfigTest, SettingsAreSavedAtShutDownAndOtherFilesAreNot)
{
    // The settings object has to be in place before loadSettings, which fills that same object and
    // returns it.
    g_configs.setSettings(std::make_shared<Config>());
    m_tmp.write("write/settings.qxml", "a: 1\n");
    m_tmp.write("write/other.qxml", "b: 1\n");
    ASSERT_EQ(g_configs.loadSettings("settings.qxml"), g_configs.getSettings());
    const ConfigPtr other = g_configs.load("other.qxml");
    ASSERT_TRUE(other);
    g_configs.getSettings()->setValue("a", "2");
    other->setValue("b", "2");

    // Both configs were changed in memory, but only the settings reach the disk; any other config
    // must be saved explicitly. The one still held here is detached, as its empty file name shows.
    g_configs.terminate();
    EXPECT_EQ(written("settings.qxml"), "a: 2\n");
    EXPECT_EQ(written("other.qxml"), "b: 1\n");
    EXPECT_TRUE(g_configs.getConfigs().empty());
    EXPECT_EQ(other->getFileName(), "");
}

TEST_F(ConfigTest, PublicConfigReadsTheWorkDirectoryFile)
{
    // This file lies in the work directory, not in the write directory used by the settings files.
    // The manager is a local one, so the global manager's public values stay untouched.
    m_tmp.write("work/config.ini", "[graphics]\nmaxAtlasSize=4096\n[font]\nwidget=w\n");
    ConfigManager manager;
    manager.loadPublicConfig("config.ini");
    EXPECT_EQ(manager.getPublicConfig().graphics.maxAtlasSize, 4096);
    EXPECT_EQ(manager.getPublicConfig().font.widget, "w");
}

TEST_F(ConfigTest, PublicConfigSkipsAnUnreadableLineWithAWarningAndKeepsTheRest)
{
    m_tmp.write("work/config.ini", "[graphics]\nmaxAtlasSize=4096\n[font\nwidget=w\n");
    ConfigManager manager;
    const LogMark mark;
    manager.loadPublicConfig("config.ini");
    const std::vector<LogMessage> logged = mark.entries();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, Fw::LogWarning);
    EXPECT_EQ(logged[0].message,
              "Public config 'config.ini': line 3 is neither a section, a key nor a comment and was skipped");
    EXPECT_EQ(manager.getPublicConfig().graphics.maxAtlasSize, 4096);
}

TEST_F(ConfigTest, PublicConfigSurvivesAnyExceptionFromTheReader)
{
    // The download lookup is the HTTP layer's: what it throws is not the project's own exception.
    g_resources.setDownloadLookup([](const std::string&) -> std::shared_ptr<const std::string> {
        throw std::runtime_error("lookup broke");
    });
    ConfigManager manager;
    const LogMark mark;
    manager.loadPublicConfig("/downloads/config.ini");
    const std::vector<LogMessage> logged = mark.entries();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, Fw::LogError);
    EXPECT_EQ(logged[0].message, "Failed to parse public config '/downloads/config.ini': lookup broke");
    EXPECT_EQ(manager.getPublicConfig().graphics.maxAtlasSize, PublicConfig::kDefaultMaxAtlasSize);
    // g_resources outlives this test, so the throwing lookup must be taken out again or later
    // tests could run into it.
    g_resources.setDownloadLookup(nullptr);
}

TEST_F(ConfigTest, MissingPublicConfigLogsOnceAndKeepsDefaults)
{
    ConfigManager manager;
    const LogMark mark;
    manager.loadPublicConfig("config.ini");
    int errors = 0;
    // Only error entries are counted, so messages of other levels may appear beside the one
    // failure.
    for (const LogMessage& entry : mark.entries())
        if (entry.level == Fw::LogError) {
            ++errors;
            EXPECT_TRUE(entry.message.starts_with("Failed to parse public config 'config.ini': ")) << entry.message;
        }
    EXPECT_EQ(errors, 1);
    const PublicConfig& config = manager.getPublicConfig();
    // The defaults are spelled out as numbers, so changing one in the code fails here.
    EXPECT_EQ(config.graphics.maxAtlasSize, 8192);
    EXPECT_EQ(config.graphics.mapAtlasSize, 0);
    EXPECT_EQ(config.graphics.foregroundAtlasSize, 2048);
    EXPECT_EQ(config.font.widget, "");
    EXPECT_EQ(config.font.itemCount, "");
}

} // namespace
