// The module manager: discovery one level below the root, automatic loading by priority, the order of
// the module list, unloading and reloading, and live reload driven by file times.
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "modulefixture.h"
#include "resources/modulefilewatcher.h"

namespace {

using ModuleManagerTest = ModuleTest;

// The directory names and module names are crossed on purpose: if equal priorities were ordered by
// module name the result would be "a,b", so "b,a" proves that discovery order breaks the tie.
TEST_F(ModuleManagerTest, AutoLoadByPriorityThenDiscoveryOrder)
{
    // Directories are listed in sorted order: "d1" (module b) is discovered before "d2" (module a).
    write("d1/main.lua", "record('b')");
    writeModule("d1", "b", "  autoload: true\n  autoload-priority: 1000\n  scripts: [main]\n");
    write("d2/main.lua", "record('a')");
    writeModule("d2", "a", "  autoload: true\n  autoload-priority: 1000\n  scripts: [main]\n");
    write("d0/main.lua", "record('late')");
    // "d0" is discovered before the others, yet its priority of 1001 makes it load last, so
    // priority outranks discovery order.
    writeModule("d0", "late", "  autoload: true\n  autoload-priority: 1001\n  scripts: [main]\n");
    write("d3/main.lua", "record('manual')");
    writeModule("d3", "manual", "  scripts: [main]\n");

    g_modules.discoverModules();
    EXPECT_EQ(g_modules.getModules().size(), 4u);

    // The limit is inclusive: 999 lies below both priorities, 1000 takes in "b" and "a", and 5000
    // adds "late". The records pile up over the three calls, so a second run of an already loaded
    // module would show as a repeated name.
    g_modules.autoLoadModules(999);
    EXPECT_EQ(records(), "") << "a limit below every priority loads nothing";
    g_modules.autoLoadModules(1000);
    EXPECT_EQ(records(), "b,a");
    g_modules.autoLoadModules(5000);
    EXPECT_EQ(records(), "b,a,late") << "loaded modules return at once; modules without autoload stay";
    EXPECT_FALSE(g_modules.getModule("manual")->isLoaded());
}

TEST_F(ModuleManagerTest, DescriptorsAreFoundOneLevelBelowTheRootOnly)
{
    writeModule("", "atroot");
    writeModule("one", "levelone");
    // Together with "atroot" this brackets the accepted depth: a descriptor directly in the root
    // is too high and one two directories down is too deep.
    writeModule("one/two", "leveltwo");
    // The extension starts with the right one, so a test that matched just the beginning of the
    // extension would list "wrongtype".
    write("one/notes.qxmodx", "Module\n  name: wrongtype\n");
    g_modules.discoverModules();
    EXPECT_EQ(moduleOrder(), "levelone");
}

// Discovering the same descriptor again parses it into the existing module. List entries are added
// to those already there, so the one dependency "x" appears twice afterwards.
TEST_F(ModuleManagerTest, RediscoveryKeepsOneModuleAndAppendsItsLists)
{
    const std::string path = writeModule("again", "again", "  dependencies: [x]\n  description: first\n");
    const ModulePtr first = g_modules.discoverModule(path);
    const ModulePtr second = g_modules.discoverModule(path);
    EXPECT_EQ(first, second);
    EXPECT_EQ(g_modules.getModules().size(), 1u);
    EXPECT_EQ(second->getDependencies(), (std::vector<std::string>{"x", "x"}));
}

// A descriptor that cannot be used is logged and does not throw. Each case checks two things in
// the log: the line naming the file, and the reason reported by the parser.
TEST_F(ModuleManagerTest, UnreadableDescriptorsAreReported)
{
    const struct
    {
        const char* file;
        const char* text;
        const char* error;
    } cases[] = {
        {"bad/noname.qxmod", "Module\n  description: nameless\n", "child node with tag 'name' not found"},
        {"bad/nomodule.qxmod", "Other\n  name: x\n", "child node with tag 'Module' not found"},
        {"bad/badbool.qxmod", "Module\n  name: badbool\n  enabled: maybe\n", "failed to cast node value"},
    };
    for (const auto& c : cases) {
        write(c.file, c.text);
        const LogMark log;
        const ModulePtr module = g_modules.discoverModule(std::string("/") + c.file);
        EXPECT_TRUE(log.has(Fw::LogError, std::string("Unable to discover module from file '/") + c.file + "': "))
            << c.file;
        EXPECT_TRUE(log.has(Fw::LogError, c.error)) << c.file;
        // The outcome depends on how far parsing got: "badbool" fails after its name was read,
        // when a module already exists, while the other two fail before that. The string_view
        // makes this a comparison of text; two const char pointers would be compared by address.
        if (std::string_view(c.file) == "bad/badbool.qxmod")
            EXPECT_TRUE(module) << "the module created so far is returned";
        else
            EXPECT_FALSE(module) << c.file;
    }
    // A non-null result therefore does not mean that the module was registered: the "badbool"
    // module is handed to the caller but is absent from the list.
    EXPECT_EQ(g_modules.getModules().size(), 0u) << "a module whose descriptor failed is not listed";

    const LogMark log;
    EXPECT_FALSE(g_modules.discoverModule("/bad/missing.qxmod"));
    EXPECT_TRUE(log.has(Fw::LogError, "Unable to discover module from file '/bad/missing.qxmod': "));
}

// Loading moves a module to the front and unloading moves it to the back. From "x,a,b", loading a
// gives "a,x,b" and loading b gives "b,a,x"; unloading b then leaves "a,x,b".
TEST_F(ModuleManagerTest, LoadedModulesLeadTheListMostRecentFirst)
{
    recordingModule("x");
    const ModulePtr a = recordingModule("a");
    const ModulePtr b = recordingModule("b");
    EXPECT_EQ(moduleOrder(), "x,a,b");
    a->load();
    b->load();
    EXPECT_EQ(moduleOrder(), "b,a,x");
    b->unload();
    EXPECT_EQ(moduleOrder(), "a,x,b");

    // The same list is read through the script binding, which has to yield an array that ipairs
    // can walk in the same order, holding modules whose methods can be called.
    run("local names = {}\n"
        "for _, m in ipairs(g_modules.getModules()) do names[#names + 1] = m:getName() end\n"
        "NAMES = table.concat(names, ',')");
    EXPECT_EQ(global("NAMES"), "a,x,b");
}

TEST_F(ModuleManagerTest, ReloadModulesUnloadsDependentsFirstAndLoadsDependenciesFirst)
{
    // Builds one link of a dependency chain whose module records both its load and its unload, so
    // that a single string shows the order of the whole reload. An empty dependency leaves the
    // descriptor line out.
    const auto chainModule = [this](const std::string& name, const std::string& dependency) {
        write(name + "/main.lua", "record('load " + name + "')");
        return g_modules.discoverModule(writeModule(name, name,
                                                    "  scripts: [main]\n" +
                                                        (dependency.empty() ? "" : "  dependencies: [" + dependency + "]\n") +
                                                        "  @onUnload: record('unload " + name + "')\n"));
    };
    chainModule("a", "");
    chainModule("b", "a");
    const ModulePtr c = chainModule("c", "b");
    // This module would record "fixed" if its script ran again. The name is missing from the
    // expected records, which shows that a module marked as not reloadable is left alone and stays
    // loaded.
    recordingModule("fixed", "  reloadable: false\n")->load();
    // Loading c alone is enough, because it pulls in b and b pulls in a. Those first load records
    // are cleared afterwards so that the reload is seen by itself.
    ASSERT_TRUE(c->load());
    m_records.clear();

    // Unloading goes from c down to a, so no module loses a dependency while it is still loaded;
    // loading goes back up from a to c for the same reason.
    g_modules.reloadModules();
    EXPECT_EQ(records(), "unload c,unload b,unload a,load a,load b,load c");
    for (const char* name : {"a", "b", "c", "fixed"})
        EXPECT_TRUE(g_modules.getModule(name)->isLoaded()) << name;
}

// Loading p, q and r in turn puts the latest at the front of the list, and unloading follows that
// order, so a module goes before those loaded ahead of it.
TEST_F(ModuleManagerTest, UnloadModulesUnloadsMostRecentFirst)
{
    for (const char* name : {"p", "q", "r"}) {
        write(std::string(name) + "/main.lua", "");
        g_modules.discoverModule(writeModule(name, name, std::string("  @onUnload: record('") + name + "')\n"))->load();
    }
    g_modules.unloadModules();
    EXPECT_EQ(records(), "r,q,p");
}

TEST_F(ModuleManagerTest, EnsureModuleLoadedIsFatalForAnUnknownModule)
{
    recordingModule("present");
    g_modules.ensureModuleLoaded("present");
    EXPECT_TRUE(g_modules.getModule("present")->isLoaded());
    // GoogleTest runs this statement in a child process, so the exit does not end the test
    // program. The empty pattern accepts whatever is written to the error stream; just the exit
    // code is checked.
    EXPECT_EXIT(g_modules.ensureModuleLoaded("absent"), ::testing::ExitedWithCode(255), "");
}

// ---- Live reload ----

class LiveReloadTest : public ModuleTest
{
protected:
    static void SetUpTestSuite()
    {
        // The initialiser of a function-local static runs once per process, so the dispatcher is
        // not initialised again when the suite is set up a second time, for example in a repeated
        // run.
        static const bool initialised = [] {
            g_dispatcher.init();
            return true;
        }();
        (void)initialised;
    }

    void SetUp() override
    {
        ModuleTest::SetUp();
        g_modules.setAppNameProvider([] { return std::string("Veskar"); });
        g_modules.setWindowTitleSetter([this](const std::string& title) { m_titles.push_back(title); });
        // Events still queued from earlier tests run here, before the test body, so that they
        // cannot mix with the reloads the test is going to poll for.
        g_dispatcher.poll();
    }

    void TearDown() override
    {
        // The title setter holds a pointer to this fixture, while g_modules outlives it. Both
        // hooks must be cleared before the fixture is destroyed, or a later title change would
        // call into a dead object.
        g_modules.setAppNameProvider(nullptr);
        g_modules.setWindowTitleSetter(nullptr);
        ModuleTest::TearDown();
    }

    // Moves a file's time forward, as saving it in an editor would.
    void touch(const std::string& name, int seconds = 10)
    {
        // The new time is computed from the file's present one, so the step is a full ten seconds
        // even on file systems with coarse time stamps, and the test does not have to wait between
        // writing and touching.
        const auto file = m_workDir / name;
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(seconds));
    }

    // Titles in the order they were set; a repeated call shows up as a second entry.
    std::vector<std::string> m_titles;
};

TEST_F(LiveReloadTest, EnablingTwiceSetsTheTitleAndWatchesOnce)
{
    recordingModule("watched");
    recordingModule("fixed", "  reloadable: false\n");
    // The module's name differs from its directory. The watch looks for files under the module's
    // name, so neither this descriptor nor "elsewhere/code.lua" is found and the module gets a
    // warning in place of a watch.
    g_modules.discoverModule(writeModule("elsewhere", "misnamed"));
    write("elsewhere/code.lua", "");

    const LogMark log;
    g_modules.enableAutoReload();
    const auto watcher = g_modules.getFileWatcher();
    g_modules.enableAutoReload();
    EXPECT_TRUE(g_modules.isAutoReloadEnabled());
    EXPECT_EQ(m_titles, std::vector<std::string>{"Veskar (LIVE RELOAD ENABLED)"});
    EXPECT_EQ(g_modules.getFileWatcher(), watcher) << "the second call builds no second watch";

    ASSERT_TRUE(watcher);
    // One of three modules remains: "fixed" is skipped because it cannot reload, and "misnamed"
    // because no file was found for it.
    ASSERT_EQ(watcher->getWatchList().size(), 1u);
    const auto& watched = watcher->getWatchList().front();
    EXPECT_EQ(watched.module->getName(), "watched");
    // The descriptor is watched along with the script, so editing either of them can trigger a
    // reload.
    ASSERT_EQ(watched.files.size(), 2u);
    EXPECT_EQ(watched.files[0]->path, "/watched/main.lua");
    EXPECT_EQ(watched.files[1]->path, "/watched/watched.qxmod");
    // The file time is taken when the watch is built. It is the baseline for later scans; without
    // it the first scan would see unchanged files as changed.
    EXPECT_GT(watched.files[0]->time, 0);
    EXPECT_EQ(log.count(Fw::LogWarning, "ERROR: unable to find any file for module(misnamed)"), 1);
    EXPECT_FALSE(log.has(Fw::LogWarning, "module(fixed)")) << "modules that cannot reload are not watched";
}

TEST_F(LiveReloadTest, AChangedFileReloadsItsModuleOncePerScan)
{
    write("live/second.lua", "record('second')");
    // The descriptor ends up with two "scripts" lines, [main] and [second]. Their entries are
    // joined, so one load records "live,second".
    recordingModule("live", "  scripts: [second]\n")->load();
    recordingModule("other")->load();
    m_records.clear();

    g_modules.enableAutoReload();
    // No task runner is installed here, so the scan is done when the call returns. A reload would
    // then be waiting in the dispatcher, which is why a poll follows before the records are
    // checked.
    g_modules.checkForChangedFiles();
    g_dispatcher.poll();
    EXPECT_EQ(records(), "") << "nothing changed yet";

    touch("live/main.lua");
    touch("live/second.lua");
    const LogMark log;
    // The scan stops for this module at "main.lua", stores its new time and posts one reload.
    // "second.lua" keeps its old stored time, so the next scan still finds it, and the one after
    // that finds nothing.
    g_modules.checkForChangedFiles();
    g_dispatcher.poll();
    EXPECT_EQ(records(), "live,second") << "one reload for the first changed file";
    EXPECT_TRUE(log.has(Fw::LogInfo, "Reloading live"));

    g_modules.checkForChangedFiles();
    g_dispatcher.poll();
    EXPECT_EQ(records(), "live,second,live,second") << "the next scan finds the second file";

    g_modules.checkForChangedFiles();
    g_dispatcher.poll();
    EXPECT_EQ(records(), "live,second,live,second") << "stored times are not reported again";
    EXPECT_TRUE(g_modules.getModule("live")->isLoaded());
    EXPECT_TRUE(g_modules.getModule("other")->isLoaded());
}

TEST_F(LiveReloadTest, ScansRunOnTheTaskRunnerOneAtATime)
{
    recordingModule("pooled")->load();
    m_records.clear();

    std::vector<std::function<void()>> queued;
    // The runner keeps the tasks and does not start them, so the test decides when a scan runs and
    // on which thread.
    g_modules.setTaskRunner([&](std::function<void()> task) { queued.push_back(std::move(task)); });
    g_modules.enableAutoReload();
    touch("pooled/main.lua");

    // The first call marks the watcher as scanning when it hands over the task, before the task
    // has run. The second call sees that mark and queues nothing.
    g_modules.checkForChangedFiles();
    g_modules.checkForChangedFiles();
    ASSERT_EQ(queued.size(), 1u) << "no second scan while one is running";
    EXPECT_TRUE(g_modules.getFileWatcher()->isScanning());

    // The scan runs on a real second thread, and the join makes its results visible here. The
    // reload itself has to wait for the poll on the test's thread, because it runs scripts in the
    // shared script state.
    std::thread worker(queued.front());
    worker.join();
    EXPECT_FALSE(g_modules.getFileWatcher()->isScanning());
    EXPECT_EQ(records(), "") << "the worker only posts the reload";
    g_dispatcher.poll();
    EXPECT_EQ(records(), "pooled");

    queued.clear();
    g_modules.checkForChangedFiles();
    EXPECT_EQ(queued.size(), 1u) << "a new scan starts once the last one ended";
    // Running the task lets this scan end, so the watcher is not left in the scanning state when
    // the fixture is torn down.
    queued.front()();
}

TEST_F(LiveReloadTest, TheDispatcherCycleDrivesTheScans)
{
    recordingModule("cycled")->load();
    m_records.clear();
    g_modules.enableAutoReload();
    touch("cycled/main.lua");
    // The test does not call checkForChangedFiles itself: enabling live reload must have scheduled
    // the scans on the dispatcher. Each try moves the clock on and polls, until a poll leaves a
    // record.
    const bool reloaded = eventually([&] {
        g_clock.update();
        g_dispatcher.poll();
        return !m_records.empty();
    });
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(records(), "cycled");
}

} // namespace
