// One module: its descriptor, devices, dependencies, scripts, load and unload code and its sandbox.
#include <algorithm>
#include <string_view>

#include "modulefixture.h"
#include "platform/platform.h"

namespace {

class ModuleRecordTest : public ModuleTest
{
protected:
    // The platform object is global and outlives a single test, so the device is put back to
    // desktop Linux, which the device cases here rely on, before the base cleans up.
    void TearDown() override
    {
        g_platform.setDevice({Platform::Desktop, Platform::Linux});
        ModuleTest::TearDown();
    }
};

TEST_F(ModuleRecordTest, DescriptorValuesAndDefaults)
{
    const ModulePtr full = g_modules.discoverModule(writeModule("full", "full",
                                                                "  description: the full one\n"
                                                                "  author: someone\n"
                                                                "  website: example.org\n"
                                                                "  version: 1.2\n"
                                                                "  autoload: true\n"
                                                                "  reloadable: false\n"
                                                                "  sandboxed: true\n"
                                                                "  autoload-priority: -5\n"
                                                                "  dependencies: [x, y]\n"
                                                                "  load-later: [z]\n"
                                                                "  devices: [desktop:linux, mobile, toaster]\n"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->getName(), "full");
    EXPECT_EQ(full->getDescription(), "the full one");
    EXPECT_EQ(full->getAuthor(), "someone");
    EXPECT_EQ(full->getWebsite(), "example.org");
    EXPECT_EQ(full->getVersion(), "1.2");
    EXPECT_TRUE(full->isAutoLoad());
    EXPECT_FALSE(full->isReloadble());
    EXPECT_TRUE(full->isSandboxed());
    EXPECT_EQ(full->getAutoLoadPriority(), -5);
    EXPECT_EQ(full->getDependencies(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(full->getLoadLaterModules(), (std::vector<std::string>{"z"}));
    // Each pair holds a device type and an operating system, with 0 meaning any. "desktop:linux"
    // fills both, "mobile" leaves the system open, and "toaster" matches no known type, so both
    // become 0.
    const std::vector<std::pair<int32_t, int32_t>> devices{
        {Platform::Desktop, Platform::Linux}, {Platform::Mobile, 0}, {0, 0}};
    EXPECT_EQ(full->getDevices(), devices) << "an unknown device name counts as any";

    // This descriptor adds nothing beyond what writeModule puts in itself, so the values below are
    // the defaults: "none" for the texts, enabled and reloadable, but neither autoloaded nor
    // sandboxed.
    const ModulePtr bare = g_modules.discoverModule(writeModule("bare", "bare"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getDescription(), "none");
    EXPECT_EQ(bare->getAuthor(), "none");
    EXPECT_EQ(bare->getWebsite(), "none");
    EXPECT_EQ(bare->getVersion(), "none");
    EXPECT_TRUE(bare->isEnabled());
    EXPECT_FALSE(bare->isAutoLoad());
    EXPECT_TRUE(bare->isReloadble());
    EXPECT_FALSE(bare->isSandboxed());
    EXPECT_EQ(bare->getAutoLoadPriority(), Module::kDefaultAutoLoadPriority);
    EXPECT_FALSE(bare->isLoaded());
}

// A true result from load() means that nothing went wrong, not that the module is running. A
// module that is disabled or meant for another device also returns true, so callers have to ask
// isLoaded() as well.
TEST_F(ModuleRecordTest, SkippedModulesReportSuccessWithoutLoading)
{
    const struct
    {
        const char* name;
        const char* lines;
        bool loads;
    } cases[] = {
        {"disabled", "  enabled: false\n", false},
        {"mobileonly", "  devices: [mobile]\n", false},
        {"otheros", "  devices: [desktop:windows]\n", false},
        {"thisdevice", "  devices: [mobile, desktop:linux]\n", true},
        {"anydevice", "  devices: [toaster]\n", true},
        {"anyos", "  devices: [desktop:toaster]\n", true},
    };
    // One matching entry in the device list is enough, so "mobile, desktop:linux" loads on desktop
    // Linux. An unknown type matches any device, and an unknown system after "desktop:" matches
    // any system on a desktop.
    for (const auto& c : cases) {
        const ModulePtr module = recordingModule(c.name, c.lines);
        ASSERT_TRUE(module) << c.name;
        EXPECT_TRUE(module->load()) << c.name;
        EXPECT_EQ(module->isLoaded(), c.loads) << c.name;
        // The module's script leaves one record when it runs, so the count shows whether code was
        // really executed, independently of what isLoaded() claims. The list is emptied after each
        // case to keep that count at 0 or 1.
        EXPECT_EQ(m_records.size() == 1, c.loads) << c.name;
        m_records.clear();
    }
}

TEST_F(ModuleRecordTest, DependenciesLoadFirstAndTheCurrentModuleIsTheLoadingOne)
{
    // Both scripts record the module that is current while they run, so the records show the load
    // order and also whether the current module is set correctly at each step.
    write("base/main.lua", "record('base:' .. currentModuleName())");
    write("top/main.lua", "record('top:' .. currentModuleName())");
    g_modules.discoverModule(writeModule("base", "base", "  scripts: [main]\n"));
    const ModulePtr top = g_modules.discoverModule(writeModule("top", "top",
                                                               "  dependencies: [base]\n"
                                                               "  scripts: [main]\n"
                                                               "  @onLoad: record('onload:' .. currentModuleName())\n"));
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->load());
    // The dependency runs first, then the module's own script, then its @onLoad code. The middle
    // entry also proves that "top" is current again after "base" has finished loading.
    EXPECT_EQ(records(), "base:base,top:top,onload:top");
    EXPECT_TRUE(g_modules.getModule("base")->isLoaded());
    EXPECT_EQ(g_modules.getCurrentModule(), nullptr) << "the module current before the load is restored";
    EXPECT_TRUE(top->hasDependency("base"));
    // A loaded module needs "base", so it can be neither unloaded nor reloaded until "top" is
    // gone. Nothing depends on "top", so that one may go.
    EXPECT_TRUE(g_modules.getModule("base")->isDependent());
    EXPECT_FALSE(g_modules.getModule("base")->canUnload());
    EXPECT_FALSE(g_modules.getModule("base")->canReload());
    EXPECT_TRUE(top->canUnload());
}

TEST_F(ModuleRecordTest, DependencyFailuresFailTheLoad)
{
    // Several descriptors can share a folder, since the second argument gives each module its own
    // name. These three form the ring ring1, ring2, ring3 and back to ring1, so no member can have
    // its dependencies loaded first.
    g_modules.discoverModule(writeModule("cyc", "ring1", "  dependencies: [ring2]\n"));
    g_modules.discoverModule(writeModule("cyc", "ring2", "  dependencies: [ring3]\n"));
    g_modules.discoverModule(writeModule("cyc", "ring3", "  dependencies: [ring1]\n"));
    g_modules.discoverModule(writeModule("dep", "self", "  dependencies: [self]\n"));
    g_modules.discoverModule(writeModule("dep", "orphan", "  dependencies: [ghost]\n"));
    write("dep/broken.lua", "error('broken script')");
    g_modules.discoverModule(writeModule("dep", "broken", "  scripts: [broken]\n"));
    g_modules.discoverModule(writeModule("dep", "needsbroken", "  dependencies: [broken]\n"));

    const struct
    {
        const char* module;
        const char* error;
    } cases[] = {
        {"ring1", "Unable to load module 'ring1': dependency 'ring2' is recursively depending on itself"},
        {"self", "Unable to load module 'self': cannot depend on itself"},
        {"orphan", "Unable to load module 'orphan': dependency 'ghost' was not found"},
        {"needsbroken", "Unable to load module 'needsbroken': dependency 'broken' has failed to load"},
    };
    for (const auto& c : cases) {
        // The mark is taken anew for each case and before the load, so a message logged by an
        // earlier case cannot satisfy this one.
        const LogMark log;
        const ModulePtr module = g_modules.getModule(c.module);
        ASSERT_TRUE(module) << c.module;
        EXPECT_FALSE(module->load()) << c.module;
        EXPECT_FALSE(module->isLoaded()) << c.module;
        EXPECT_TRUE(log.has(Fw::LogError, c.error)) << c.error;
        // A failed load has to restore the current module too; otherwise later code would be
        // attributed to the module that failed.
        EXPECT_EQ(g_modules.getCurrentModule(), nullptr) << c.module;
    }
    for (const char* name : {"ring2", "ring3", "broken"})
        EXPECT_FALSE(g_modules.getModule(name)->isLoaded()) << name;
    // Failed modules must not stay registered in package.loaded, or Lua code would take them for
    // present. Two missing entries joined as text give "nilnil".
    run("LOADED = tostring(package.loaded.ring1) .. tostring(package.loaded.broken)");
    EXPECT_EQ(global("LOADED"), "nilnil");
}

// The module that is asked is not part of the ring, so a search that watches only for its own name
// would circle between left and right forever. Looking for "nobody" forces the search through the
// whole ring before it can answer.
TEST_F(ModuleRecordTest, DependencyCycleAmongOtherModulesEnds)
{
    g_modules.discoverModule(writeModule("cyc", "left", "  dependencies: [right]\n"));
    g_modules.discoverModule(writeModule("cyc", "right", "  dependencies: [left]\n"));
    const ModulePtr outsider = g_modules.discoverModule(writeModule("cyc", "outsider", "  dependencies: [left]\n"));
    EXPECT_FALSE(outsider->hasDependency("nobody", true));
    // "right" is reached only by way of "left", so it counts when the second argument asks for
    // indirect dependencies and does not count otherwise.
    EXPECT_TRUE(outsider->hasDependency("right", true));
    EXPECT_FALSE(outsider->hasDependency("right", false));
    EXPECT_FALSE(outsider->load()) << "loading into the cycle fails instead of recursing";
}

TEST_F(ModuleRecordTest, LoadLaterModules)
{
    recordingModule("later");
    // The missing module comes first in the list to show that it does not stop the one after it.
    // Unlike a missing dependency, it is logged without failing the load, and the modules named
    // here run after the module's own script.
    const ModulePtr first = recordingModule("first", "  load-later: [ghost, later]\n");
    const LogMark log;
    EXPECT_TRUE(first->load());
    EXPECT_EQ(records(), "first,later");
    EXPECT_TRUE(g_modules.getModule("later")->isLoaded());
    EXPECT_TRUE(log.has(Fw::LogError, "Unable to find module 'ghost' required by 'first'"));
}

TEST_F(ModuleRecordTest, WildcardScriptsAndRepeatedEntries)
{
    write("wild/ui/b.lua", "record('b')");
    write("wild/ui/a.lua", "record('a')");
    write("wild/ui/deep/c.lua", "record('c')");
    write("wild/ui/notes.txt", "record('x')");
    write("wild/twice.lua", "record('twice')");
    // The wildcard goes into subfolders, takes Lua scripts but not notes.txt, and skips "ui/a"
    // because it is already listed. Entries written out by name are kept even when repeated:
    // "twice.lua" and "twice" both become "/wild/twice", and that script runs two times.
    const ModulePtr module = g_modules.discoverModule(writeModule("wild", "wild",
                                                                  "  scripts:\n"
                                                                  "    - ui/a\n"
                                                                  "    - ui/*\n"
                                                                  "    - twice.lua\n"
                                                                  "    - twice\n"));
    ASSERT_TRUE(module);
    EXPECT_EQ(module->getScripts(),
              (std::vector<std::string>{"/wild/ui/a", "/wild/ui/b", "/wild/ui/deep/c", "/wild/twice", "/wild/twice"}));
    EXPECT_TRUE(module->load());
    EXPECT_EQ(records(), "a,b,c,twice,twice");
}

TEST_F(ModuleRecordTest, SandboxKeepsTheModulesGlobalsAndStartsEmptyOnReload)
{
    // The counter starts from whatever BOXED already holds, so a sandbox that survived the reload
    // would show 2. The record of SHARED shows whether names missing in the sandbox are looked up
    // in the globals.
    write("box/main.lua", "BOXED = (BOXED or 0) + 1\nrecord(tostring(SHARED))");
    const ModulePtr module = g_modules.discoverModule(writeModule("box", "box",
                                                                  "  sandboxed: true\n"
                                                                  "  scripts: [main]\n"
                                                                  "  @onLoad: FROM_ONLOAD = BOXED\n"
                                                                  "  @onUnload: record('bye ' .. BOXED)\n"));
    ASSERT_TRUE(module);
    run("SHARED = 'global'");
    EXPECT_TRUE(module->load());
    EXPECT_EQ(records(), "global") << "reads fall through to the globals";
    EXPECT_TRUE(globalIsNil("BOXED")) << "writes stay in the sandbox";
    EXPECT_TRUE(globalIsNil("FROM_ONLOAD"));

    // Both values are 1 because the @onLoad code runs after the script and in the same sandbox,
    // where it finds BOXED. The last line checks that package.loaded holds the sandbox table
    // itself and not a copy.
    run("local box = g_modules.getModule('box')\n"
        "local sandbox = box:getSandbox()\n"
        "SEEN = sandbox.BOXED .. ' ' .. sandbox.FROM_ONLOAD\n"
        "SAME = package.loaded.box == sandbox\n");
    EXPECT_EQ(global("SEEN"), "1 1");
    EXPECT_EQ(global("SAME"), "true");

    EXPECT_TRUE(module->reload());
    // The unload code runs before the sandbox is emptied, so it still sees BOXED as 1; the script
    // then runs again and adds the last entry.
    EXPECT_EQ(records(), "global,bye 1,global");
    run("SEEN = g_modules.getModule('box'):getSandbox().BOXED");
    EXPECT_EQ(global("SEEN"), "1") << "a reload starts from an empty sandbox";

    module->unload();
    // next() returns nil for a table without entries. The sandbox can still be asked for after the
    // unload, but it is empty, and the module is no longer registered in package.loaded.
    run("EMPTY = next(g_modules.getModule('box'):getSandbox()) == nil\nGONE = package.loaded.box == nil");
    EXPECT_EQ(global("EMPTY"), "true");
    EXPECT_EQ(global("GONE"), "true");
}

TEST_F(ModuleRecordTest, FailingSandboxedScriptRestoresTheGlobalEnvironment)
{
    // The first script succeeds and the second fails, so the load breaks off while the sandbox is
    // in use and already holds a value.
    write("sbfail/a.lua", "INSIDE = true");
    write("sbfail/b.lua", "error('sandboxed failure')");
    const ModulePtr module = g_modules.discoverModule(writeModule("sbfail", "sbfail",
                                                                  "  sandboxed: true\n"
                                                                  "  scripts: [a, b]\n"));
    ASSERT_TRUE(module);
    const LogMark log;
    EXPECT_FALSE(module->load());
    EXPECT_TRUE(log.has(Fw::LogError, "Unable to load module 'sbfail': LUA ERROR:"));
    EXPECT_TRUE(log.has(Fw::LogError, "sandboxed failure"));
    run("AFTER = true\nLOADED = package.loaded.sbfail == nil");
    // The global table is fetched through its stored reference. If the sandbox were still in
    // place, both the write and a plain read of AFTER would go through it, and the mistake would
    // stay hidden.
    g_lua.getRef(g_lua.getGlobalEnvironmentRef());
    g_lua.getField(-1, "AFTER");
    EXPECT_TRUE(g_lua.toBoolean()) << "code run after the failure writes to the real globals";
    // Two values are on the stack, the global table and the field read from it; both must go so
    // that later code finds the stack as it was.
    g_lua.pop(2);
    EXPECT_EQ(global("LOADED"), "true");
    EXPECT_TRUE(globalIsNil("INSIDE"));
    EXPECT_FALSE(module->isLoaded());
}

TEST_F(ModuleRecordTest, LoadAndUnloadCode)
{
    const ModulePtr module = g_modules.discoverModule(writeModule("code", "code",
                                                                  "  @onLoad: |\n"
                                                                  "    record('loaded in ' .. currentSourcePathOf())\n"
                                                                  "    record(debug.getinfo(1, 'S').source)\n"
                                                                  "  @onUnload: error('unload trouble')\n"));
    // The function has to be bound before the load, because the @onLoad code calls it. It reports
    // the folder of the code being run, here "/code", which is what relative names in that code
    // start from.
    g_lua.bindScriptGlobalFunction("currentSourcePathOf", [] { return ScriptLoader::getCurrentSourcePath(); });
    ASSERT_TRUE(module);
    EXPECT_TRUE(module->load());
    // The second record is the chunk name that Lua uses in error texts. It consists of the
    // descriptor's path, a line number and the tag, so an error in inline code can be traced to
    // its place.
    EXPECT_EQ(records(), "loaded in /code,@/code/code.qxmod:3:[@onLoad]");

    const LogMark log;
    module->unload();
    EXPECT_FALSE(module->isLoaded()) << "a failing unload still unloads";
    // Laid out as a failed load is: the head, the script's text on the next line, then the traceback.
    const auto entries = log.entries();
    const auto failure = std::find_if(entries.begin(), entries.end(), [](const LogMessage& entry) {
        return entry.message.starts_with("Unable to unload module 'code': LUA ERROR:\n");
    });
    // Stops the test when the entry is missing, since the lines below read through the iterator.
    ASSERT_NE(failure, entries.end());
    EXPECT_EQ(failure->level, Fw::LogError);
    const std::string& text = failure->message;
    const size_t trouble = text.find("unload trouble\nstack traceback:\n\t");
    EXPECT_NE(trouble, std::string::npos) << text;
    // The first line break ends the head and the second must come right after "unload trouble", so
    // the script's text fills exactly one line before the traceback starts.
    EXPECT_EQ(text.find('\n', text.find('\n') + 1), trouble + std::string_view("unload trouble").size()) << text;
    // Looks for a backslash followed by the letter n, which would mean that the line breaks had
    // been escaped into the text instead of being kept.
    EXPECT_EQ(text.find("\\n"), std::string::npos) << text;
}

// Discovery accepts the descriptor, and the syntax error surfaces during load(), where it is
// logged with the tag of the faulty code and turned into a false result instead of an exception.
TEST_F(ModuleRecordTest, CompileErrorInLoadCodeFailsTheLoad)
{
    const ModulePtr module = g_modules.discoverModule(writeModule("badcode", "badcode", "  @onLoad: this is not lua\n"));
    ASSERT_TRUE(module);
    const LogMark log;
    EXPECT_FALSE(module->load());
    EXPECT_TRUE(log.has(Fw::LogError, "Unable to load module 'badcode': LUA ERROR: "));
    EXPECT_TRUE(log.has(Fw::LogError, "[@onLoad]"));
}

TEST_F(ModuleRecordTest, AModuleAskingForItselfWhileLoadingDoesNotRecurse)
{
    // The script asks for its own module while the outer load is still running. The inner call
    // returns false at once, so the script runs a single time, and the outer load still succeeds.
    write("selfish/main.lua", "record(tostring(g_modules.getModule('selfish'):load()))");
    const ModulePtr module = g_modules.discoverModule(writeModule("selfish", "selfish", "  scripts: [main]\n"));
    ASSERT_TRUE(module);
    EXPECT_TRUE(module->load());
    EXPECT_EQ(records(), "false");
    EXPECT_TRUE(module->isLoaded());
}

TEST_F(ModuleRecordTest, ScriptFaceOfModule)
{
    recordingModule("face", "  description: shown\n  autoload-priority: 12\n  reloadable: false\n");
    // The entries are evaluated from left to right, so isLoaded() gives false before the load()
    // between them and true after it. That is why the output reads "false true true" after the
    // priority 12.
    run("local m = g_modules.getModule('face')\n"
        "OUT = table.concat({m:getName(), m:getDescription(), m:getAuthor(), m:getWebsite(), m:getVersion(),\n"
        "  tostring(m:getAutoLoadPriority()), tostring(m:isLoaded()), tostring(m:load()), tostring(m:isLoaded()),\n"
        "  tostring(m:isReloadble()), tostring(m:canUnload()), tostring(m:canReload()), tostring(m:isSandboxed()),\n"
        "  tostring(m:isAutoLoad())}, ' ')\n"
        "m:unload()\n"
        "AFTER = tostring(m:isLoaded()) .. ' ' .. tostring(m:reload())\n"
        "CURRENT = tostring(g_modules.getCurrentModule())\n");
    EXPECT_EQ(global("OUT"), "face shown none none none 12 false true true false false false false false");
    // canUnload() answers false for this module, yet unload() takes effect when called directly,
    // so the two must not be treated as one rule. reload() on the module, now unloaded, returns
    // true.
    EXPECT_EQ(global("AFTER"), "false true") << "a module that is not reloadable still unloads on request";
    EXPECT_EQ(global("CURRENT"), "nil");
}

} // namespace
