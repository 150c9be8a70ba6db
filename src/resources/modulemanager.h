// The module manager (g_modules): discovers module descriptors, keeps the list of all modules, loads
// the automatic ones by priority, unloads and reloads, and offers live reload for development.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/scheduledevent.h"
#include "resources/module.h"

class ModuleFileWatcher;

// Owned by the logic (Lua) thread: every member runs there. Live reload's file scans alone run on a
// thread-pool worker (see ModuleFileWatcher) and reach the modules only through g_dispatcher.
class ModuleManager
{
public:
    // Hands a task to the thread pool. Without one the scans run on the calling (logic) thread.
    using TaskRunner = std::function<void(std::function<void()>)>;
    // The application's name, which leads the window title while live reload is on.
    using AppNameProvider = std::function<std::string()>;
    // Sets the window title (the platform window's setTitle).
    using WindowTitleSetter = std::function<void(const std::string& title)>;

    static constexpr int32_t kAutoReloadIntervalMs = 500;
    static constexpr std::string_view kLiveReloadTitleSuffix = " (LIVE RELOAD ENABLED)";

    ModuleManager();
    ~ModuleManager();
    ModuleManager(const ModuleManager&) = delete;
    ModuleManager& operator=(const ModuleManager&) = delete;

    // Seams filled once at start-up by the application.
    void setTaskRunner(TaskRunner runner) { m_taskRunner = std::move(runner); }
    void setAppNameProvider(AppNameProvider provider) { m_appName = std::move(provider); }
    void setWindowTitleSetter(WindowTitleSetter setter) { m_setWindowTitle = std::move(setter); }

    // Descriptors one level below the virtual root ("/D/F.qxmod").
    void discoverModules();
    // Loads the automatic modules with a priority up to the limit, lowest first.
    void autoLoadModules(int32_t maxPriority);
    // The module a descriptor names (refreshed or new); null when the descriptor could not be read
    // far enough to name it.
    ModulePtr discoverModule(const std::string& moduleFile);
    // Fatal when the module is unknown or fails to load.
    void ensureModuleLoaded(const std::string& moduleName);
    void unloadModules();
    void reloadModules();

    ModulePtr getModule(const std::string& moduleName) const;
    std::deque<ModulePtr> getModules() const { return m_modules; }
    ModulePtr getCurrentModule() const { return m_currentModule; }
    void setCurrentModule(ModulePtr module) { m_currentModule = std::move(module); }

    // Loaded modules at the front (most recently loaded first), unloaded ones at the back.
    void updateModuleLoadOrder(const ModulePtr& module);

    // Live reload: watches the files of every reloadable module and reloads a module shortly after one
    // of its files changed. Once on, it stays on.
    void enableAutoReload();
    bool isAutoReloadEnabled() const { return m_reloadEnable; }
    // What the live-reload cycle does every interval: starts one scan unless one is running.
    void checkForChangedFiles();
    // The live-reload watch, or null while live reload is off.
    const std::shared_ptr<ModuleFileWatcher>& getFileWatcher() const { return m_fileWatcher; }

    // Shut-down, after unloadModules: empties the module list and the automatic modules.
    void clear();
    // Ends live reload (its cycle event is cancelled) so that a later test may enable it again. Never
    // called by the program.
    void resetAutoReloadForTesting();

private:
    std::deque<ModulePtr> m_modules;
    std::multimap<int32_t, ModulePtr> m_autoLoadModules;
    ModulePtr m_currentModule;
    bool m_reloadEnable = false;

    TaskRunner m_taskRunner;
    AppNameProvider m_appName;
    WindowTitleSetter m_setWindowTitle;
    std::shared_ptr<ModuleFileWatcher> m_fileWatcher;
    // The live-reload cycle on g_dispatcher; its callback holds the watcher.
    ScheduledEventPtr m_reloadCycle;
};

extern ModuleManager g_modules;
