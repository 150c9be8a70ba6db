// Config and the module rows from a script on a real virtual file system: a settings file's methods on
// nil, getOrCreateNode without a default, the current module inside and outside a load, and reloading
// a module another loaded module depends on.
#include <gtest/gtest.h>

#include <string>

#include "app/configmanager.h"
#include "platform/tempdir.h"
#include "resources/modulemanager.h"
#include "resources/resourcemanager.h"
#include "script/bindings/bindingstest.h"

namespace {

class ConfigModuleBindingsTest : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        g_resources.init("bindings_tests");
        ASSERT_TRUE(g_resources.setWriteDir(m_dir.mkdir("write").string()));
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.mkdir("data").string()));
    }

    void TearDown() override
    {
        g_modules.unloadModules();
        g_modules.clear();
        g_configs.terminate();
        g_resources.terminate();
        BindingsTest::TearDown();
    }

    // "/<name>/<name>.qxmod" with one script that runs the code given.
    void writeModule(const std::string& name, const std::string& lines, const std::string& code)
    {
        m_dir.write("data/" + name + "/main.lua", code);
        m_dir.write("data/" + name + "/" + name + ".qxmod",
                    "Module\n  name: " + name + "\n  scripts: [main]\n" + lines);
    }

    const TempDir m_dir;
};

TEST_F(ConfigModuleBindingsTest, ConfigOnNilWarnsAndGivesEmptyResults)
{
    struct Case
    {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"tostring(Config.save(nil))", "false"},
        {"tostring(Config.exists(nil, 'k'))", "false"},
        {"'[' .. Config.getValue(nil, 'k') .. ']'", "[]"},
        {"'[' .. Config.getFileName(nil) .. ']'", "[]"},
        {"tostring(#Config.getList(nil, 'k'))", "0"},
        {"tostring(Config.getNode(nil, 'k'))", "nil"},
        {"tostring(Config.getOrCreateNode(nil, 'k'))", "nil"},
        {"tostring(Config.getNodeSize(nil, 'k'))", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        LogCapture log;
        EXPECT_EQ(eval<std::string>(c.call), c.expected);
        EXPECT_TRUE(log.contains("member function call skipped because the passed object is nil"));
    }
    // The list is converted before the object is looked at, so a wrong kind raises even on nil.
    expectCastError("Config.setList(nil, 'k', 5)");
}

TEST_F(ConfigModuleBindingsTest, ConfigKeysAndNodesThroughTheScript)
{
    run("cfg = g_configs.create('prefs.qxml')");
    ASSERT_EQ(eval<std::string>("cfg:getClassName()"), "Config");
    run("cfg:setValue('', 'empty key') cfg:setValue('k', 'v') cfg:setNode('n', { a = 1, b = 'two' })");
    EXPECT_EQ(eval<std::string>("Config.getValue(cfg)"), "empty key") << "a missing key reads as the key \"\"";
    EXPECT_EQ(eval<std::string>("cfg:getValue('k')"), "v");

    // Without a default the key's node comes back, or nil; nothing is created.
    EXPECT_EQ(eval<int>("cfg:getOrCreateNode('n').a"), 1);
    EXPECT_EQ(eval<std::string>("cfg:getOrCreateNode('n').b"), "two");
    EXPECT_EQ(eval<std::string>("tostring(cfg:getOrCreateNode('missing'))"), "nil");
    EXPECT_FALSE(eval<bool>("cfg:exists('missing')"));
    // With one, the default is stored and returned.
    EXPECT_EQ(eval<int>("cfg:getOrCreateNode('made', { x = 5 }).x"), 5);
    EXPECT_EQ(eval<int>("cfg:getNode('made').x"), 5);

    // A list's items are unkeyed children, which scripts read from index 2.
    run("cfg:setList('names', { 'c', 'a' })");
    for (const char* node : {"cfg:getNode('names')", "cfg:getOrCreateNode('names')"}) {
        SCOPED_TRACE(node);
        EXPECT_EQ(eval<std::string>(std::string("(function(t) return tostring(t[1]) .. t[2] .. t[3] .. tostring(t[4]) "
                                                "end)(") + node + ")"),
                  "nilcanil");
    }

    for (const char* statement : {"cfg:setList('k', 5)", "cfg:setNode('k', 'text')", "cfg:getOrCreateNode('k', 7)"})
        expectCastError(statement);
    EXPECT_EQ(eval<std::string>("cfg:getValue('k')"), "v");
}

TEST_F(ConfigModuleBindingsTest, CurrentModuleIsTheLoadingOneOnlyDuringItsLoad)
{
    writeModule("base", "", "baseSaw = g_modules.getCurrentModule():getName()");
    writeModule("top", "  dependencies: [base]\n",
                "topSaw = g_modules.getCurrentModule():getName() "
                "g_dispatcher.addEvent(function() laterSaw = tostring(g_modules.getCurrentModule()) end)");
    run("base = g_modules.discoverModule('/base/base.qxmod') top = g_modules.discoverModule('/top/top.qxmod')");
    ASSERT_EQ(eval<std::string>("base:getName() .. ',' .. top:getName()"), "base,top");

    EXPECT_TRUE(eval<bool>("base:load()"));
    EXPECT_EQ(eval<std::string>("baseSaw"), "base");
    EXPECT_TRUE(eval<bool>("top:load()"));
    EXPECT_EQ(eval<std::string>("topSaw"), "top") << "its dependency was loaded before its own load began";
    EXPECT_EQ(eval<std::string>("tostring(g_modules.getCurrentModule())"), "nil");
    poll();
    EXPECT_EQ(eval<std::string>("laterSaw"), "nil") << "a dispatcher event runs outside any load";
}

TEST_F(ConfigModuleBindingsTest, CurrentModuleIsRestoredAfterANestedLoad)
{
    writeModule("inner", "", "");
    writeModule("outer", "", "g_modules.ensureModuleLoaded('inner') outerSaw = g_modules.getCurrentModule():getName()");
    run("g_modules.discoverModule('/inner/inner.qxmod') outer = g_modules.discoverModule('/outer/outer.qxmod')");
    EXPECT_TRUE(eval<bool>("outer:load()"));
    EXPECT_EQ(eval<std::string>("outerSaw"), "outer");
    EXPECT_EQ(eval<std::string>("tostring(g_modules.getCurrentModule())"), "nil");
}

TEST_F(ConfigModuleBindingsTest, ReloadWaitsUntilNoLoadedModuleDependsOnIt)
{
    writeModule("lib", "", "");
    writeModule("user", "  dependencies: [lib]\n", "");
    writeModule("fixed", "  reloadable: false\n", "");
    run("lib = g_modules.discoverModule('/lib/lib.qxmod') user = g_modules.discoverModule('/user/user.qxmod') "
        "fixed = g_modules.discoverModule('/fixed/fixed.qxmod')");
    struct Step
    {
        const char* statement;
        bool canReload;
        bool canUnload;
    };
    const Step steps[] = {
        {"", true, false},                  // not loaded, nothing depends on it
        {"lib:load()", true, true},         //
        {"user:load()", false, false},      // a loaded module depends on it
        {"user:unload()", true, true},      //
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.statement);
        run(s.statement);
        EXPECT_EQ(eval<bool>("lib:canReload()"), s.canReload);
        EXPECT_EQ(eval<bool>("lib:canUnload()"), s.canUnload);
    }
    EXPECT_FALSE(eval<bool>("fixed:canReload()"));
    run("fixed:load()");
    EXPECT_FALSE(eval<bool>("fixed:canUnload()"));
    EXPECT_FALSE(eval<bool>("Module.canReload(nil)"));
}

} // namespace
