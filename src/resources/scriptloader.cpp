// Script files of the virtual file system: resolving, reading and compiling them, the running script's
// directory, and the loaders scripts call (require's searcher, dofile, loadfile, dofiles).
#include "resources/scriptloader.h"

#include <atomic>
#include <cctype>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/thread.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"

namespace {

constexpr std::string_view kScriptType = "lua";
constexpr std::string_view kScriptExtension = ".lua";
constexpr std::string_view kFunctionKeyword = "function";
constexpr const char* kFunctionGlobal = "__func";
constexpr const char* kExpressionGlobal = "__exp";
constexpr std::string_view kOffThreadWarning =
    "GetCurrentSourcePath is being called outside the context of the lua call.";
// What require collects of each searcher that found nothing: a line of its own, indented.
constexpr std::string_view kSearcherReasonPrefix = "\n\t";

// The thread that installed the loaders: it owns the state while no Lua thread is designated.
std::atomic<int16_t> g_installThreadId{-1};

bool isOnScriptThread()
{
    const int16_t designated = luaThreadId.load(std::memory_order_relaxed);
    const int16_t owner = designated >= 0 ? designated : g_installThreadId.load(std::memory_order_relaxed);
    return owner < 0 || owner == stdext::getThreadId();
}

// The text is a whole function definition: it starts with the keyword itself, not with a longer name
// such as "functions".
bool startsWithFunctionKeyword(std::string_view text)
{
    if (!text.starts_with(kFunctionKeyword))
        return false;
    if (text.size() == kFunctionKeyword.size())
        return true;
    const unsigned char next = static_cast<unsigned char>(text[kFunctionKeyword.size()]);
    return !(std::isalnum(next) || next == '_');
}

// Compiles code under a chunk name and leaves the chunk; a compile error throws with the compiler's
// message.
void compileChunk(std::string_view code, const std::string& chunkName)
{
    lua_State* L = g_lua.getState();
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0)
        throw LuaException(g_lua.popString(), 0);
}

// Runs code that assigns a global, then leaves that global's value and clears it.
void runAndTakeGlobal(const std::string& code, const std::string& chunkName, const char* global)
{
    compileChunk(code, chunkName);
    // The code's own results (a text may end in a return) are dropped: only the value is left.
    g_lua.protectedCall(0, 0);
    g_lua.getGlobal(global);
    g_lua.pushNil();
    g_lua.setGlobal(global);
}

// Raises a script error whose value is the text, from a native function called by a script.
[[noreturn]] void raiseScriptError(const std::string& text)
{
    lua_State* L = g_lua.getState();
    lua_pushlstring(L, text.data(), text.size());
    lua_error(L);
    __builtin_unreachable();
}

// Argument `index` as text when it was passed; "" otherwise (also for values that are not text).
std::string optionalText(LuaInterface* lua, int index)
{
    return lua->getTop() >= index ? std::string(lua->toStringView(index)) : std::string();
}

// Loads a file for a script caller: a loading failure becomes a script error with its text.
void loadForScript(const std::string& path)
{
    std::string error;
    try {
        ScriptLoader::loadScriptFile(path);
        return;
    } catch (const stdext::exception& e) {
        error = e.what();
    }
    // Raised outside the handler, so that the exception object is gone before the stack unwinds.
    raiseScriptError(error);
}

} // namespace

void ScriptLoader::install()
{
    g_installThreadId.store(stdext::getThreadId(), std::memory_order_relaxed);

    g_lua.getGlobal("package");
    if (g_lua.isTable()) {
        g_lua.getField(-1, "loaders");
        if (g_lua.isTable()) {
            g_lua.pushNativeFunction(&ScriptLoader::moduleFileLoader);
            g_lua.rawSeti(kModuleLoaderIndex);
        }
        g_lua.pop();
    }
    g_lua.pop();

    g_lua.pushNativeFunction(&ScriptLoader::dofile);
    g_lua.setGlobal("dofile");
    g_lua.pushNativeFunction(&ScriptLoader::loadfile);
    g_lua.setGlobal("loadfile");
    g_lua.pushNativeFunction(&ScriptLoader::dofiles);
    g_lua.setGlobal("dofiles");

    installSourcePath();
}

void ScriptLoader::installSourcePath()
{
    g_resources.setSourcePathProvider([] { return ScriptLoader::getCurrentSourcePath(); });
}

bool ScriptLoader::runScriptFile(const std::string& fileName)
{
    try {
        loadScriptFile(fileName);
        g_lua.protectedCall(0, 0);
        return true;
    } catch (const stdext::exception& e) {
        g_logger.logTraced(Fw::LogError, fmt::format("Failed to load script '{}': ", fileName), e.what());
        return false;
    }
}

void ScriptLoader::loadScriptFile(const std::string& fileName)
{
    std::string path = fileName.starts_with('/') ? fileName : getCurrentSourcePath() + "/" + fileName;
    path = ResourceManager::guessFilePath(path, kScriptType);
    const std::string contents = g_resources.readFileContents(path);
    compileChunk(contents, "@" + path);
}

void ScriptLoader::compileFunction(std::string_view text, const std::string& chunkName)
{
    if (text.empty()) {
        g_lua.pushNil();
        return;
    }
    const std::string code = startsWithFunctionKeyword(text)
                                 ? fmt::format("{} = {}", kFunctionGlobal, text)
                                 : fmt::format("{} = function(self)\n{}\nend", kFunctionGlobal, text);
    runAndTakeGlobal(code, chunkName, kFunctionGlobal);
}

void ScriptLoader::evalExpression(std::string_view expression, const std::string& chunkName)
{
    if (expression.empty()) {
        g_lua.pushNil();
        return;
    }
    runAndTakeGlobal(fmt::format("{} = ({})", kExpressionGlobal, expression), chunkName, kExpressionGlobal);
}

std::string ScriptLoader::getCurrentSourcePath()
{
    std::string path;
    if (!g_lua.isInitialized())
        return path;
    if (!isOnScriptThread()) {
        g_logger.warning(kOffThreadWarning);
        return path;
    }

    lua_State* L = g_lua.getState();
    for (int level = 0;; ++level) {
        lua_Debug ar;
        if (lua_getstack(L, level, &ar))
            lua_getinfo(L, "f", &ar);
        else
            lua_pushnil(L);

        if (lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
            lua_getinfo(L, ">Sn", &ar);
            const std::string_view source = ar.source ? ar.source : "";
            if (source.starts_with('@')) {
                std::string_view file = source.substr(1);
                const size_t slash = file.rfind('/');
                if (slash != std::string_view::npos)
                    file = file.substr(0, slash);
                const size_t colon = file.rfind(':');
                if (colon != std::string_view::npos)
                    file = file.substr(0, colon);
                path = file;
            }
            break;
        }
        const bool end = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (end)
            break;
    }
    return path;
}

std::string ScriptLoader::getSourceLocation(int level)
{
    lua_State* L = g_lua.getState();
    lua_Debug ar;
    if (!L || !lua_getstack(L, level, &ar))
        return ":0";
    lua_getinfo(L, "Sl", &ar);
    return fmt::format("{}:{}", ar.short_src, ar.currentline);
}

void ScriptLoader::runDirectoryScripts(const std::string& directory, bool recursive, const std::string& filter)
{
    for (const std::string& entry : g_resources.listDirectoryFiles(directory)) {
        const std::string path = directory + "/" + entry;
        if (recursive && (path == ResourceManager::kDownloadsDir || g_resources.directoryExists(path))) {
            runDirectoryScripts(path, recursive, filter);
            continue;
        }
        if (!entry.ends_with(kScriptExtension) || (!filter.empty() && entry.find(filter) == std::string::npos))
            continue;
        loadForScript(path);
        lua_call(g_lua.getState(), 0, 0);
    }
}

int ScriptLoader::moduleFileLoader(LuaInterface* lua)
{
    const std::string name = optionalText(lua, 1);
    lua->setTop(0);
    try {
        loadScriptFile(name);
    } catch (const stdext::exception& e) {
        lua->pushString(fmt::format("{}{}", kSearcherReasonPrefix, e.what()));
    }
    return 1;
}

int ScriptLoader::dofile(LuaInterface* lua)
{
    const std::string path = optionalText(lua, 1);
    lua->setTop(0);
    loadForScript(path);
    lua_call(lua->getState(), 0, LUA_MULTRET);
    return lua->getTop();
}

int ScriptLoader::loadfile(LuaInterface* lua)
{
    const std::string path = optionalText(lua, 1);
    lua->setTop(0);
    try {
        loadScriptFile(path);
        return 1;
    } catch (const stdext::exception& e) {
        lua->pushNil();
        lua->pushString(e.what());
        return 2;
    }
}

int ScriptLoader::dofiles(LuaInterface* lua)
{
    const int count = lua->getTop();
    const std::string directory = optionalText(lua, 1);
    const bool recursive = count >= 2 && lua->toBoolean(2);
    const std::string filter = optionalText(lua, 3);
    lua->setTop(0);
    runDirectoryScripts(directory, recursive, filter);
    return 0;
}
