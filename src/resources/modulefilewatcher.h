// The watch of live reload: the files of each reloadable module with the modification time last seen,
// scanned on a worker thread; a module whose file changed is reloaded on the logic thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resources/module.h"

// A watched file: its full virtual path and the modification time the last scan saw. Shared between
// the watch list and every scan's copy, so that each scan sees what the previous one stored.
struct FileInfo
{
    std::string path;
    int64_t time = 0;
};
using FileInfoPtr = std::shared_ptr<FileInfo>;

// Built and started on the logic thread. A scan runs on one worker at a time (the scanning flag) and
// touches only the FileInfo times; it reaches modules by posting to g_dispatcher.
class ModuleFileWatcher
{
public:
    struct WatchedModule
    {
        ModulePtr module;
        std::vector<FileInfoPtr> files;
    };
    using WatchList = std::vector<WatchedModule>;
    using TaskRunner = std::function<void(std::function<void()>)>;

    // Watches every reloadable module that has at least one file with a known time below
    // "/" + its name; the others are reported with a warning.
    explicit ModuleFileWatcher(const std::deque<ModulePtr>& modules);

    const WatchList& getWatchList() const { return m_watchList; }

    // Starts one scan through the runner (at once when there is none) unless a scan is running.
    void startScan(const TaskRunner& runner);
    bool isScanning() const { return s_scanning.load(std::memory_order_acquire); }

    // One scan: at the first file whose time moved forward, stores it and posts the module's reload;
    // at most one reload per scan. Returns the module posted for reload, or null.
    static ModulePtr scan(const WatchList& watchList);

    // Modification time of the real file behind a virtual path; 0 when unknown.
    static int64_t fileTime(const std::string& path);

private:
    static void reload(const ModulePtr& module);

    WatchList m_watchList;
    // Process-wide: at most one scan at a time. Set on the logic thread, cleared by the scan.
    static std::atomic<bool> s_scanning;
};
