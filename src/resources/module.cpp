// A script module: its descriptor, its dependencies, and loading and unloading its scripts and code,
// optionally inside the module's sandbox.
#include "resources/module.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "core/exception.h"
#include "core/logger.h"
#include "core/stringutils.h"
#include "core/time.h"
#include "platform/platform.h"
#include "resources/modulemanager.h"
#include "resources/resourcemanager.h"
#include "resources/scriptloader.h"
#include "script/luainterface.h"

namespace {

// Passed on through data() as a C string, which works because the view covers a whole literal and
// so ends in a null.
constexpr std::string_view kNone = "none";
constexpr std::string_view kScriptExtension = ".lua";
constexpr std::string_view kWildcard = "*";
constexpr double kSecondsPerMillisecond = 0.001;

// The values of a list key's children, in order (null children skipped).
std::vector<std::string> listValues(const QXMLNodePtr& moduleNode, std::string_view tag)
{
    std::vector<std::string> values;
    // A missing key gives an empty list, so optional keys need no check in discover.
    if (const QXMLNodePtr list = moduleNode->get(tag))
        for (const QXMLNodePtr& child : list->children())
            values.push_back(child->value<std::string>());
    return values;
}

std::string withoutExtension(const std::string& path)
{
    return std::filesystem::path(path).replace_extension().generic_string();
}

} // namespace

Module::Module(std::string name) : m_name(std::move(name))
{
    if (!g_lua.isInitialized())
        return;
    // Reads fall through to the globals; writes stay in the sandbox.
    g_lua.newTable();
    // This second table is the metatable. Its __index is set to the globals, it is attached to the
    // first table, and ref then takes that table off the stack, leaving the stack as it was.
    g_lua.newTable();
    g_lua.getRef(g_lua.getGlobalEnvironmentRef());
    g_lua.setField(-2, "__index");
    g_lua.setMetatable(-2);
    m_sandboxEnv = g_lua.ref();
    // A reference number means something only in the Lua state that issued it, so the state's
    // generation is kept with it for hasSandbox and the destructor.
    m_sandboxGeneration = g_lua.getGeneration();
}

Module::~Module()
{
    g_lua.releaseReference(m_sandboxEnv, m_sandboxGeneration);
}

// Fills the module from its descriptor, with defaults for absent keys. The list fields are
// appended to, not cleared, so this is meant to run once per module.
void Module::discover(const QXMLNodePtr& moduleNode)
{
    m_description = moduleNode->valueAt("description", kNone.data());
    m_author = moduleNode->valueAt("author", kNone.data());
    m_website = moduleNode->valueAt("website", kNone.data());
    m_version = moduleNode->valueAt("version", kNone.data());
    m_enabled = moduleNode->valueAt<bool>("enabled", true);
    m_autoLoad = moduleNode->valueAt<bool>("autoload", false);
    m_reloadable = moduleNode->valueAt<bool>("reloadable", true);
    m_sandboxed = moduleNode->valueAt<bool>("sandboxed", false);
    m_autoLoadPriority = moduleNode->valueAt<int32_t>("autoload-priority", kDefaultAutoLoadPriority);

    for (const std::string& device : listValues(moduleNode, "devices")) {
        const std::vector<std::string> parts = stdext::splitString(device, ":");
        if (parts.empty())
            continue;
        const int32_t type = Platform::getDeviceTypeByName(parts[0]);
        // An entry is "type" or "type:os"; without the second part the system is left unknown,
        // which matchesRunningDevice takes as any system.
        const int32_t os = parts.size() > 1 ? Platform::getOsByName(parts[1]) : Platform::OsUnknown;
        m_devices.emplace_back(type, os);
    }

    for (std::string& dependency : listValues(moduleNode, "dependencies"))
        m_dependencies.push_back(std::move(dependency));

    if (const QXMLNodePtr scripts = moduleNode->get("scripts"))
        for (const QXMLNodePtr& child : scripts->children()) {
            // Script paths are relative to the file that holds the scripts node. Normalising turns
            // "/a/b/../c.lua" into "/a/c.lua", so that one file has one spelling when addScript
            // looks for duplicates.
            const std::string resolved = stdext::resolvePath(child->value<std::string>(), scripts->source());
            addScript(withoutExtension(std::filesystem::path(resolved).lexically_normal().generic_string()));
        }

    for (std::string& name : listValues(moduleNode, "load-later"))
        m_loadLaterModules.push_back(std::move(name));

    if (CodeChunk code = readCode(moduleNode, "@onLoad"); !code.first.empty())
        m_loadCode = std::move(code);
    if (CodeChunk code = readCode(moduleNode, "@onUnload"); !code.first.empty())
        m_unloadCode = std::move(code);
}

void Module::addScript(const std::string& path)
{
    if (!path.ends_with(kWildcard)) {
        m_scripts.push_back(path);
        return;
    }
    std::string directory = path.substr(0, path.size() - kWildcard.size());
    if (directory.ends_with('/'))
        directory.pop_back();
    for (const std::string& file : g_resources.listDirectoryFiles(directory, true, false, true)) {
        if (!file.ends_with(kScriptExtension))
            continue;
        std::string script = file.substr(0, file.size() - kScriptExtension.size());
        // A script named explicitly before the wildcard keeps its earlier place and is not added
        // again, which lets a descriptor fix what runs first.
        if (std::find(m_scripts.begin(), m_scripts.end(), script) == m_scripts.end())
            m_scripts.push_back(std::move(script));
    }
}

Module::CodeChunk Module::readCode(const QXMLNodePtr& moduleNode, std::string_view tag)
{
    const QXMLNodePtr node = moduleNode->get(tag);
    if (!node)
        return {};
    // The leading "@" makes Lua treat the chunk name as a file name in its messages, so errors
    // point at the descriptor and tag. The name is never empty for an existing node, so an empty
    // name marks absent code.
    return {fmt::format("@{}:[{}]", node->source(), node->tag()), node->value<std::string>()};
}

// True means that nothing went wrong, not that the scripts ran: a disabled module or one for
// another device also returns true. Callers that need to know must ask isLoaded.
bool Module::load()
{
    if (m_loaded || !m_enabled)
        return true;
    if (!matchesRunningDevice())
        return true;

    const auto self = std::static_pointer_cast<Module>(shared_from_this());
    if (m_loading) {
        // A script of this module (or of a dependency) asked for it again while it loads.
        g_logger.error("Unable to load module '{}': {}", m_name, "it is already being loaded");
        return false;
    }

    const int64_t start = stdext::millis();
    // Loads nest through dependencies and load-later modules, so the module that was current
    // before is put back on both the success and the failure path.
    const ModulePtr previous = g_modules.getCurrentModule();
    g_modules.setCurrentModule(self);
    m_loading = true;
    try {
        // Registered before any script runs, so a require of this module's name during loading
        // finds the entry.
        setPackageLoaded(true);
        // Must come before useEnvironment: a sandboxed dependency ends its own load by switching
        // back to the global environment, which would undo this module's switch.
        loadDependencies();
        if (m_sandboxed) {
            if (!hasSandbox())
                throw stdext::exception("its sandbox belongs to a script state that was closed");
            g_lua.useEnvironment(m_sandboxEnv);
        }
        runScripts();
        runCode(m_loadCode);
        if (m_sandboxed)
            g_lua.useGlobalEnvironment();
        m_loading = false;
        m_loaded = true;
        g_logger.debug("Loaded module '{}' ({:.2f}s)", m_name,
                       static_cast<double>(stdext::millis() - start) * kSecondsPerMillisecond);
    } catch (const stdext::exception& e) {
        m_loading = false;
        if (m_sandboxed)
            g_lua.useGlobalEnvironment();
        // Removes the entry made above, so a later require does not take the failed module for a
        // loaded one.
        setPackageLoaded(false);
        g_logger.logTraced(Fw::LogError, fmt::format("Unable to load module '{}': ", m_name), e.what());
        g_modules.setCurrentModule(previous);
        return false;
    }

    // Called after m_loaded has changed, here and in unload, so the manager sees the new state.
    g_modules.updateModuleLoadOrder(self);

    // These start only once this module counts as loaded, so they may depend on it without meeting
    // the m_loading check. If one fails, this module stays loaded.
    for (const std::string& name : m_loadLaterModules) {
        const ModulePtr module = g_modules.getModule(name);
        if (!module)
            g_logger.error("Unable to find module '{}' required by '{}'", name, m_name);
        else if (!module->isLoaded())
            module->load();
    }

    g_modules.setCurrentModule(previous);
    return true;
}

bool Module::matchesRunningDevice() const
{
    if (m_devices.empty())
        return true;
    const Platform::Device device = g_platform.getDevice();
    // Each half of an entry matches on its own, with unknown as a wildcard: a known type with an
    // unknown system fits that type on every system.
    return std::any_of(m_devices.begin(), m_devices.end(), [&](const std::pair<int32_t, int32_t>& entry) {
        return (entry.first == device.type || entry.first == Platform::DeviceUnknown) &&
               (entry.second == device.os || entry.second == Platform::OsUnknown);
    });
}

void Module::loadDependencies()
{
    for (const std::string& name : m_dependencies) {
        if (name == m_name)
            throw stdext::exception("cannot depend on itself");
        const ModulePtr dependency = g_modules.getModule(name);
        if (!dependency)
            throw stdext::exception("dependency '{}' was not found", name);
        // Finds cycles before the dependency starts: if A needs B, B needs C and C needs A,
        // loading A stops here with a clear message. Dependencies loaded in earlier rounds stay
        // loaded.
        if (dependency->hasDependency(m_name, true))
            throw stdext::exception("dependency '{}' is recursively depending on itself", name);
        if (!dependency->isLoaded() && !dependency->load())
            throw stdext::exception("dependency '{}' has failed to load", name);
    }
}

void Module::runScripts()
{
    for (const std::string& script : m_scripts) {
        // The compiled script is left on the Lua stack, and the call runs it without arguments or
        // results. An exception ends the loop, so the remaining scripts do not run.
        ScriptLoader::loadScriptFile(script);
        g_lua.protectedCall(0, 0);
    }
}

void Module::runCode(const CodeChunk& code)
{
    if (code.first.empty())
        return;
    lua_State* L = g_lua.getState();
    // On failure Lua leaves the error message on the stack, and popString both reads and removes
    // it.
    if (luaL_loadbuffer(L, code.second.data(), code.second.size(), code.first.c_str()) != 0)
        throw LuaException(g_lua.popString(), 0);
    if (m_sandboxed && hasSandbox()) {
        // The environment table is pushed above the compiled function, hence index -2; lua_setfenv
        // pops the table, leaving the function on top for the call.
        g_lua.getRef(m_sandboxEnv);
        lua_setfenv(L, -2);
    }
    g_lua.protectedCall(0, 0);
}

void Module::setPackageLoaded(bool loaded)
{
    // Through the real globals, whatever environment the running thread has at the moment.
    g_lua.getRef(g_lua.getGlobalEnvironmentRef());
    g_lua.getField(-1, "package");
    if (g_lua.isTable()) {
        g_lua.getField(-1, "loaded");
        if (g_lua.isTable()) {
            // The environment is stored even for a module that is not sandboxed; whatever its
            // scripts define as globals is still reachable through __index. Storing nil removes
            // the entry.
            if (loaded && hasSandbox())
                g_lua.getRef(m_sandboxEnv);
            else
                g_lua.pushNil();
            g_lua.setField(-2, m_name);
        }
        g_lua.pop();
    }
    // Drops package and the globals table. getField pushes a value even when the field is nil, so
    // the count holds on every path.
    g_lua.pop(2);
}

bool Module::hasSandbox() const
{
    // The generation test matters after Lua was closed and started again: the old number could
    // then refer to an unrelated object.
    return m_sandboxEnv >= 0 && g_lua.isInitialized() && g_lua.getGeneration() == m_sandboxGeneration;
}

void Module::clearSandbox()
{
    if (!hasSandbox())
        return;
    g_lua.getRef(m_sandboxEnv);
    g_lua.pushNil();
    // Each round starts with table, key, value. The value is dropped and the key copied, so rawSet
    // uses up the copy and the original stays for next. Lua allows clearing existing fields during
    // a traversal.
    while (g_lua.next(-2)) {
        g_lua.pop();
        g_lua.pushValue(-1);
        g_lua.pushNil();
        g_lua.rawSet(-4);
    }
    g_lua.pop();
}

void Module::unload()
{
    if (!m_loaded)
        return;
    try {
        if (m_sandboxed && hasSandbox())
            g_lua.useEnvironment(m_sandboxEnv);
        // Runs before clearSandbox because the handler may use the module's own variables. If it
        // throws, the error is logged and the unload still completes.
        runCode(m_unloadCode);
        if (m_sandboxed)
            g_lua.useGlobalEnvironment();
    } catch (const stdext::exception& e) {
        if (m_sandboxed)
            g_lua.useGlobalEnvironment();
        g_logger.logTraced(Fw::LogError, fmt::format("Unable to unload module '{}': ", m_name), e.what());
    }
    // Empties the table but keeps it and its metatable, so a reload reuses the same environment
    // without old values.
    clearSandbox();
    setPackageLoaded(false);
    m_loaded = false;
    g_modules.updateModuleLoadOrder(std::static_pointer_cast<Module>(shared_from_this()));
}

bool Module::reload()
{
    // Does nothing for a module that is not loaded, so reload then amounts to a plain load.
    unload();
    return load();
}

bool Module::isDependent() const
{
    // Counts only loaded modules that name this one directly; indirect dependents and load-later
    // lists are not considered.
    for (const ModulePtr& module : g_modules.getModules())
        if (module->isLoaded() &&
            std::find(module->m_dependencies.begin(), module->m_dependencies.end(), m_name) !=
                module->m_dependencies.end())
            return true;
    return false;
}

bool Module::hasDependency(const std::string& name, bool recursive) const
{
    if (std::find(m_dependencies.begin(), m_dependencies.end(), name) != m_dependencies.end())
        return true;
    if (!recursive)
        return false;
    // Starts with this module, so a chain leading back here is not walked again. For A needing B
    // and B needing C, asking A for C finds it in B's list.
    std::vector<const Module*> visited{this};
    return hasDependencyVisited(name, visited);
}

bool Module::hasDependencyVisited(const std::string& name, std::vector<const Module*>& visited) const
{
    // Each module is asked once, so a cycle among other modules ends the walk instead of looping.
    for (const std::string& dependencyName : m_dependencies) {
        const ModulePtr dependency = g_modules.getModule(dependencyName);
        if (!dependency || std::find(visited.begin(), visited.end(), dependency.get()) != visited.end())
            continue;
        visited.push_back(dependency.get());
        if (std::find(dependency->m_dependencies.begin(), dependency->m_dependencies.end(), name) !=
                dependency->m_dependencies.end() ||
            dependency->hasDependencyVisited(name, visited))
            return true;
    }
    return false;
}

int Module::getSandbox(LuaInterface* lua)
{
    if (hasSandbox())
        lua->getRef(m_sandboxEnv);
    else
        lua->pushNil();
    // The number of values left on the stack for Lua: one on both paths, the environment or nil.
    return 1;
}
