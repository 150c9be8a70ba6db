// How script files of the virtual file system reach the script state: finding, reading and compiling
// them relative to the running script, compiling short texts taken from markup, and the script-facing
// loaders (require's file searcher and the globals dofile, loadfile and dofiles).
#pragma once

#include <string>
#include <string_view>

class LuaInterface;

// Works on g_lua; every member runs on the Lua thread (or on the main thread while none is
// designated), like the state itself. getCurrentSourcePath alone may be called from any thread: off
// the Lua thread it refuses with a warning, because the resource manager asks for it from wherever it
// resolves a name.
class ScriptLoader
{
public:
    // Index in package.loaders taken by the virtual file system's searcher.
    static constexpr int kModuleLoaderIndex = 5;

    // Installs the loaders into the state g_lua just created: the searcher, dofile, loadfile and
    // dofiles. Call once after every g_lua.init(). Also installs the running script's directory as
    // g_resources' source path (see installSourcePath).
    static void install();
    // Makes g_resources resolve relative names against the running script's directory. Harmless to
    // repeat; independent of any state, so it may be done once at start-up.
    static void installSourcePath();

    // Loads and runs a script file; false (after logging) on any failure.
    static bool runScriptFile(const std::string& fileName);
    // Compiles a script file and leaves its chunk on the stack. Throws LuaException on a compile error
    // and the resource manager's exception when the file cannot be read.
    static void loadScriptFile(const std::string& fileName);
    // Leaves the function a text defines (a whole "function ..." or the body of a function of self),
    // or nil for empty text. Throws LuaException.
    static void compileFunction(std::string_view text, const std::string& chunkName);
    // Leaves the value of an expression, or nil for empty text. Throws LuaException.
    static void evalExpression(std::string_view expression, const std::string& chunkName);
    // Directory of the script running now; "" when there is none or when called off the Lua thread.
    static std::string getCurrentSourcePath();
    // "source:line" of the script function at a call level; ":0" when the level does not exist.
    static std::string getSourceLocation(int level);
    // Runs every ".lua" file of a directory in listing order (optionally below it too, optionally
    // only names containing a filter), each unprotected. Only from a native function that a script
    // called (as dofiles does): loading failures and script errors are raised to that script.
    static void runDirectoryScripts(const std::string& directory, bool recursive, const std::string& filter);

    // The script-facing entry points: native functions working on the script thread that called them.
    static int moduleFileLoader(LuaInterface* lua);
    static int dofile(LuaInterface* lua);
    static int loadfile(LuaInterface* lua);
    static int dofiles(LuaInterface* lua);
};
