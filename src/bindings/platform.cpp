// Script interface of the platform services (g_platform): processes, files, the desktop opener,
// system figures and the device this client runs as.
#include <map>
#include <string>

#include "platform/platform.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

namespace {

// The device record as scripts read it: {type = ..., os = ...}.
std::map<std::string, int> deviceRecord()
{
    // One local copy is taken so that both fields of the record come from the same getDevice call.
    const Platform::Device device = g_platform.getDevice();
    // Scripts get plain numbers under the keys "type" and "os", not names. Both fields have to
    // stay implicitly convertible to int: a scoped enum in Platform::Device would stop this line
    // from compiling.
    return {{"type", device.type}, {"os", device.os}};
}

} // namespace

// The table is created first and filled afterwards, each row tying a script name to a member of
// the one g_platform object. getDevice is the exception, as its result is reshaped before scripts
// see it.
void frameworkbindings::registerPlatform()
{
    constexpr std::string_view t = "g_platform";
    // The address is taken once and handed to each row that binds a Platform member, so those
    // script calls share the state of this one object.
    Platform* const platform = &g_platform;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "spawnProcess", &Platform::spawnProcess, platform);
    g_lua.bindScriptSingletonMethod(t, "getProcessId", &Platform::getProcessId, platform);
    g_lua.bindScriptSingletonMethod(t, "isProcessRunning", &Platform::isProcessRunning, platform);
    g_lua.bindScriptSingletonMethod(t, "killProcess", &Platform::killProcess, platform);
    g_lua.bindScriptSingletonMethod(t, "copyFile", &Platform::copyFile, platform);
    g_lua.bindScriptSingletonMethod(t, "fileExists", &Platform::fileExists, platform);
    g_lua.bindScriptSingletonMethod(t, "removeFile", &Platform::removeFile, platform);
    g_lua.bindScriptSingletonMethod(t, "getTempPath", &Platform::getTempPath, platform);
    g_lua.bindScriptSingletonMethod(t, "getCPUName", &Platform::getCPUName, platform);
    g_lua.bindScriptSingletonMethod(t, "getOSName", &Platform::getOSName, platform);
    g_lua.bindScriptSingletonMethod(t, "openUrl", &Platform::openUrl, platform);
    g_lua.bindScriptSingletonMethod(t, "openDir", &Platform::openDir, platform);
    g_lua.bindScriptSingletonMethod(t, "getTotalSystemMemory", &Platform::getTotalSystemMemory, platform);
    g_lua.bindScriptSingletonMethod(t, "getMemoryUsage", &Platform::getMemoryUsage, platform);
    g_lua.bindScriptSingletonMethod(t, "getFileModificationTime", &Platform::getFileModificationTime, platform);
    // Bound to deviceRecord rather than to Platform::getDevice, so a script reads the result by
    // key, as in getDevice().os, and needs no script class for Platform::Device. A field added to
    // the native struct stays out of scripts until deviceRecord lists it too.
    g_lua.bindGlobalTableFunction(t, "getDevice", luabinder::bind_fun(&deviceRecord));
    g_lua.bindScriptSingletonMethod(t, "getDeviceShortName", &Platform::getDeviceShortName, platform);
    g_lua.bindScriptSingletonMethod(t, "getOsShortName", &Platform::getOsShortName, platform);
    g_lua.bindScriptSingletonMethod(t, "isDesktop", &Platform::isDesktop, platform);
    g_lua.bindScriptSingletonMethod(t, "isMobile", &Platform::isMobile, platform);
    g_lua.bindScriptSingletonMethod(t, "isBrowser", &Platform::isBrowser, platform);
    g_lua.bindScriptSingletonMethod(t, "isConsole", &Platform::isConsole, platform);
}
