// Script interface of the logger (g_logger).
#include <string_view>

#include "core/logger.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

namespace {

// What a script logs is one line, as every message is: the logger escapes its control characters
// (texts from servers, names, speech, login errors), and the text the script holds is not touched.
void logLine(Fw::LogLevel level, std::string_view message) { g_logger.log(level, message); }

// The level shortcuts: Logger::debug and the others are overloaded, so each gets its fixed level here.
template<Fw::LogLevel Level>
void logAt(std::string_view message)
{
    logLine(Level, message);
}

} // namespace

void frameworkbindings::registerLogger()
{
    constexpr std::string_view t = "g_logger";
    Logger* const logger = &g_logger;
    g_lua.createGlobalTable(t);
    g_lua.bindGlobalTableFunction(t, "log", luabinder::bind_fun(&logLine));
    g_lua.bindScriptSingletonMethod(t, "fireOldMessages", &Logger::fireOldMessages, logger);
    g_lua.bindScriptSingletonMethod(t, "setLogFile", &Logger::setLogFile, logger);
    g_lua.bindGlobalTableFunction(t, "debug", luabinder::bind_fun(&logAt<Fw::LogDebug>));
    g_lua.bindGlobalTableFunction(t, "info", luabinder::bind_fun(&logAt<Fw::LogInfo>));
    g_lua.bindGlobalTableFunction(t, "warning", luabinder::bind_fun(&logAt<Fw::LogWarning>));
    g_lua.bindGlobalTableFunction(t, "error", luabinder::bind_fun(&logAt<Fw::LogError>));
    g_lua.bindGlobalTableFunction(t, "fatal", luabinder::bind_fun(&logAt<Fw::LogFatal>));
    g_lua.bindScriptSingletonMethod(t, "setOnLog", &Logger::setOnLog, logger);
    g_lua.bindScriptSingletonMethod(t, "setLevel", &Logger::setLevel, logger);
    g_lua.bindScriptSingletonMethod(t, "getLevel", &Logger::getLevel, logger);
}
