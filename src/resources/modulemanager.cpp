// The list of all modules: discovery, automatic loading by priority, unloading, reloading and the
// switch into live reload.
#include "resources/modulemanager.h"

#include <algorithm>

#include "core/eventdispatcher.h"
#include "core/exception.h"
#include "core/logger.h"
#include "markup/qxmldocument.h"
#include "resources/modulefilewatcher.h"
#include "resources/resourcemanager.h"

ModuleManager g_modules;

namespace {

// reloadModules unloads in passes: a module becomes free once every loaded module that depends on
// it has been unloaded, so each pass frees at least one more level of a dependency chain.
constexpr int kReloadPasses = 10;
constexpr std::string_view kRootDir = "/";

} // namespace

ModuleManager::ModuleManager() = default;
ModuleManager::~ModuleManager() = default;

void ModuleManager::discoverModules()
{
    m_autoLoadModules.clear();
    // The root is named explicitly: an empty name would be resolved against the running script.
    for (const std::string& dir : g_resources.listDirectoryFiles(std::string(kRootDir))) {
        const std::string dirPath = std::string(kRootDir) + dir;
        for (const std::string& file : g_resources.listDirectoryFiles(dirPath)) {
            if (!ResourceManager::isFileType(file, Module::kDescriptorType))
                continue;
            const ModulePtr module = discoverModule(dirPath + "/" + file);
            if (module && module->isAutoLoad())
                m_autoLoadModules.emplace(module->getAutoLoadPriority(), module);
        }
    }
}

ModulePtr ModuleManager::discoverModule(const std::string& moduleFile)
{
    ModulePtr module;
    try {
        const QXMLDocumentPtr document = QXMLDocument::parse(moduleFile);
        const QXMLNodePtr moduleNode = document->at("Module");
        const std::string name = moduleNode->at("name")->value<std::string>();

        module = getModule(name);
        const bool isNew = !module;
        if (isNew)
            module = std::make_shared<Module>(name);
        module->discover(moduleNode);
        if (isNew)
            m_modules.push_back(module);
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to discover module from file '{}': {}", moduleFile, e.what());
    }
    return module;
}

void ModuleManager::autoLoadModules(int32_t maxPriority)
{
    // A copy: a module's scripts may discover modules again, which rebuilds the original.
    const std::multimap<int32_t, ModulePtr> autoLoad = m_autoLoadModules;
    for (const auto& [priority, module] : autoLoad) {
        if (priority > maxPriority)
            break;
        module->load();
    }
}

void ModuleManager::ensureModuleLoaded(const std::string& moduleName)
{
    const ModulePtr module = getModule(moduleName);
    if (!module || !module->load())
        g_logger.fatal("Unable to load '{}' module", moduleName);
}

void ModuleManager::unloadModules()
{
    const std::deque<ModulePtr> modules = m_modules;
    for (const ModulePtr& module : modules)
        module->unload();
}

void ModuleManager::reloadModules()
{
    std::deque<ModulePtr> toLoad;
    for (int pass = 0; pass < kReloadPasses; ++pass) {
        const std::deque<ModulePtr> modules = m_modules;
        for (const ModulePtr& module : modules) {
            if (module->canUnload()) {
                module->unload();
                toLoad.push_front(module);
            }
        }
    }
    for (const ModulePtr& module : toLoad)
        module->load();
}

ModulePtr ModuleManager::getModule(const std::string& moduleName) const
{
    const auto it = std::find_if(m_modules.begin(), m_modules.end(),
                                 [&](const ModulePtr& module) { return module->getName() == moduleName; });
    return it != m_modules.end() ? *it : nullptr;
}

void ModuleManager::updateModuleLoadOrder(const ModulePtr& module)
{
    const auto it = std::find(m_modules.begin(), m_modules.end(), module);
    if (it != m_modules.end())
        m_modules.erase(it);
    if (module->isLoaded())
        m_modules.push_front(module);
    else
        m_modules.push_back(module);
}

void ModuleManager::enableAutoReload()
{
    if (m_reloadEnable)
        return;
    if (m_setWindowTitle)
        m_setWindowTitle((m_appName ? m_appName() : std::string()) + std::string(kLiveReloadTitleSuffix));
    m_reloadEnable = true;

    m_fileWatcher = std::make_shared<ModuleFileWatcher>(m_modules);
    // The event holds the watch list; it lives as long as g_dispatcher runs.
    m_reloadCycle = g_dispatcher.cycleEvent([this, watcher = m_fileWatcher] { watcher->startScan(m_taskRunner); },
                                            kAutoReloadIntervalMs);
}

void ModuleManager::checkForChangedFiles()
{
    if (m_fileWatcher)
        m_fileWatcher->startScan(m_taskRunner);
}

void ModuleManager::clear()
{
    m_modules.clear();
    m_autoLoadModules.clear();
    m_currentModule.reset();
}

void ModuleManager::resetAutoReloadForTesting()
{
    if (m_reloadCycle)
        m_reloadCycle->cancel();
    m_reloadCycle.reset();
    m_fileWatcher.reset();
    m_reloadEnable = false;
}
