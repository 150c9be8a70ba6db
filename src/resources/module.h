// One script module: a directory with a "qxmod" descriptor, scripts and resources. The record reads
// the descriptor, loads the dependencies, runs the scripts and the load code (optionally inside a
// sandbox environment) and later runs the unload code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/luaobject.h"
#include "markup/qxmlnode.h"

class LuaInterface;
class Module;
using ModulePtr = std::shared_ptr<Module>;

// Owned by the logic (Lua) thread: every member runs there. Held through shared pointers by the module
// manager and by scripts (script class Module).
class Module : public LuaObject
{
public:
    static constexpr int32_t kDefaultAutoLoadPriority = 9999;
    static constexpr std::string_view kDescriptorType = "qxmod";

    // Creates the sandbox table in g_lua's state, which must exist.
    explicit Module(std::string name);
    ~Module() override;

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Reads a descriptor's "Module" node; a later call for the same module appends to the lists.
    void discover(const QXMLNodePtr& moduleNode);

    // True when loaded, and also when skipped (disabled, or not meant for this device).
    bool load();
    void unload();
    bool reload();

    bool canUnload() const { return m_loaded && m_reloadable && !isDependent(); }
    bool canReload() const { return m_reloadable && !isDependent(); }
    // Some loaded module of the manager depends on this one.
    bool isDependent() const;
    // The name is among the dependencies (with recursive, also among those of known dependencies).
    bool hasDependency(const std::string& name, bool recursive = false) const;

    bool isEnabled() const { return m_enabled; }
    bool isLoaded() const { return m_loaded; }
    bool isReloadble() const { return m_reloadable; }
    bool isSandboxed() const { return m_sandboxed; }
    bool isAutoLoad() const { return m_autoLoad; }
    int32_t getAutoLoadPriority() const { return m_autoLoadPriority; }

    const std::string& getName() const { return m_name; }
    const std::string& getDescription() const { return m_description; }
    const std::string& getAuthor() const { return m_author; }
    const std::string& getWebsite() const { return m_website; }
    const std::string& getVersion() const { return m_version; }
    const std::vector<std::string>& getDependencies() const { return m_dependencies; }
    const std::vector<std::string>& getScripts() const { return m_scripts; }
    const std::vector<std::string>& getLoadLaterModules() const { return m_loadLaterModules; }
    // (device type, operating system) pairs of Platform; 0 stands for any.
    const std::vector<std::pair<int32_t, int32_t>>& getDevices() const { return m_devices; }

    // Pushes the sandbox table (a raw script method: one result).
    int getSandbox(LuaInterface* lua);

private:
    // Chunk name and code of "@onLoad" / "@onUnload"; both empty when the descriptor has none.
    using CodeChunk = std::pair<std::string, std::string>;

    // The sandbox exists in the running state (not in a state closed since the module was made).
    bool hasSandbox() const;
    bool matchesRunningDevice() const;
    void loadDependencies();
    void runScripts();
    // Compiles and runs load or unload code (with the sandbox as environment when sandboxed).
    void runCode(const CodeChunk& code);
    void setPackageLoaded(bool loaded);
    void clearSandbox();
    void addScript(const std::string& path);
    static CodeChunk readCode(const QXMLNodePtr& moduleNode, std::string_view tag);
    bool hasDependencyVisited(const std::string& name, std::vector<const Module*>& visited) const;

    bool m_enabled = true;
    bool m_loaded = false;
    // Set while load runs, so that a load asked for from inside it cannot recurse without end.
    bool m_loading = false;
    bool m_autoLoad = false;
    bool m_reloadable = false;
    bool m_sandboxed = false;
    int32_t m_autoLoadPriority = 0;
    int m_sandboxEnv = -1;
    uint32_t m_sandboxGeneration = 0;
    CodeChunk m_loadCode;
    CodeChunk m_unloadCode;
    std::string m_name;
    std::string m_description;
    std::string m_author;
    std::string m_website;
    std::string m_version;
    std::vector<std::string> m_dependencies;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_loadLaterModules;
    std::vector<std::pair<int32_t, int32_t>> m_devices;
};
