// Live reload's watch: which files of which modules are watched, the scan that compares their times,
// and the reload it posts to the logic thread.
#include "resources/modulefilewatcher.h"

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"

std::atomic<bool> ModuleFileWatcher::s_scanning{false};

ModuleFileWatcher::ModuleFileWatcher(const std::deque<ModulePtr>& modules)
{
    for (const ModulePtr& module : modules) {
        if (!module->isReloadble())
            continue;
        WatchedModule watched{module, {}};
        // A module's files are those below the directory named like the module.
        for (const std::string& path : g_resources.listDirectoryFiles("/" + module->getName(), true, false, true)) {
            const int64_t time = fileTime(path);
            if (time > 0)
                watched.files.push_back(std::make_shared<FileInfo>(FileInfo{path, time}));
        }
        if (watched.files.empty()) {
            g_logger.warning("ERROR: unable to find any file for module(" + module->getName() + ")");
            continue;
        }
        m_watchList.push_back(std::move(watched));
    }
}

int64_t ModuleFileWatcher::fileTime(const std::string& path)
{
    return g_platform.getFileModificationTime(g_resources.getRealPath(path));
}

void ModuleFileWatcher::startScan(const TaskRunner& runner)
{
    if (s_scanning.exchange(true, std::memory_order_acq_rel))
        return;
    auto task = [watchList = m_watchList] {
        scan(watchList);
    };
    if (!runner) {
        task();
        return;
    }
    try {
        runner(std::move(task));
    } catch (...) {
        // A scan that never started must not keep every later one from starting.
        s_scanning.store(false, std::memory_order_release);
        throw;
    }
}

ModulePtr ModuleFileWatcher::scan(const WatchList& watchList)
{
    for (const WatchedModule& watched : watchList) {
        for (const FileInfoPtr& file : watched.files) {
            const int64_t time = fileTime(file->path);
            if (time <= file->time)
                continue;
            file->time = time;
            const ModulePtr module = watched.module;
            g_dispatcher.post([module] { reload(module); });
            s_scanning.store(false, std::memory_order_release);
            return module;
        }
    }
    s_scanning.store(false, std::memory_order_release);
    return nullptr;
}

void ModuleFileWatcher::reload(const ModulePtr& module)
{
    g_logger.info("Reloading " + module->getName());
    module->unload();
    module->load();
}
