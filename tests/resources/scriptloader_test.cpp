// Script files through the virtual file system: paths relative to the running script, chunk names,
// compiled texts and expressions, require's searcher and the globals dofile, loadfile and dofiles.
#include <thread>

#include "scriptfixture.h"

namespace {

// Adds native functions that scripts can call, so that the source path, source location and file
// lookup are observed from inside a running chunk, where they depend on the call stack.
class ScriptLoaderTest : public ScriptVfsTest
{
protected:
    void SetUp() override
    {
        // This has to come first, because it creates the script state that the functions below are
        // bound to.
        ScriptVfsTest::SetUp();
        g_lua.bindScriptGlobalFunction("currentSourcePath", [] { return ScriptLoader::getCurrentSourcePath(); });
        g_lua.bindScriptGlobalFunction("sourceLocation", [](int level) { return ScriptLoader::getSourceLocation(level); });
        g_lua.bindScriptGlobalFunction("readRelative",
                                       [](const std::string& name) { return g_resources.readFileContents(name); });
    }
};

TEST_F(ScriptLoaderTest, RunScriptFileOfAMissingFileLogsAndFails)
{
    const LogMark log;
    EXPECT_FALSE(ScriptLoader::runScriptFile("nofile"));
    // The message holds both forms of the name: "nofile" as the caller gave it, and "/nofile.lua"
    // after resolving it and adding the extension.
    EXPECT_EQ(log.count(Fw::LogError, "Failed to load script 'nofile': unable to open file '/nofile.lua'"), 1);
}

// The script error does not reach the caller as an exception. It is logged once as a Lua exception
// and once more with the name of the script, and the call returns false.
TEST_F(ScriptLoaderTest, RunScriptFileReportsAScriptErrorTwice)
{
    write("broken.lua", "error('boom')");
    const LogMark log;
    EXPECT_FALSE(ScriptLoader::runScriptFile("broken.lua"));
    EXPECT_TRUE(log.has(Fw::LogError, "Lua exception: "));
    EXPECT_TRUE(log.has(Fw::LogError, "Failed to load script 'broken.lua': LUA ERROR:"));
    EXPECT_TRUE(log.has(Fw::LogError, "boom"));
}

TEST_F(ScriptLoaderTest, RootScriptHasItsPathAsChunkNameAndNoSourceDirectory)
{
    write("init.lua", "CHUNK = debug.getinfo(1, 'S').source\nDIR = currentSourcePath()");
    ASSERT_TRUE(ScriptLoader::runScriptFile("init.lua"));
    // The "@" is Lua's own mark for a chunk that comes from a file. The directory of "/init.lua"
    // is the empty string, not "/", so names joined to it do not start with two slashes.
    EXPECT_EQ(global("CHUNK"), "@/init.lua");
    EXPECT_EQ(global("DIR"), "");
    EXPECT_TRUE(g_lua.isInitialized());
}

TEST_F(ScriptLoaderTest, DofileResolvesAgainstTheRunningScriptsDirectory)
{
    // Three forms of name are tried from "/modules/game": "sibling" gains the extension,
    // "other.lua" keeps the one it has, and the leading slash of "/rootfile" bypasses the script's
    // directory.
    write("modules/game/main.lua", "DIR = currentSourcePath()\n"
                                   "dofile('sibling')\n"
                                   "dofile('other.lua')\n"
                                   "dofile('/rootfile')\n");
    write("modules/game/sibling.lua", "SIBLING = currentSourcePath()");
    write("modules/game/other.lua", "OTHER = debug.getinfo(1, 'S').source");
    write("rootfile.lua", "ROOT = debug.getinfo(1, 'S').source");
    // A decoy with the same name as the sibling script; running it would set WRONG.
    write("sibling.lua", "WRONG = true");

    ASSERT_TRUE(ScriptLoader::runScriptFile("modules/game/main"));
    EXPECT_EQ(global("DIR"), "/modules/game");
    EXPECT_EQ(global("SIBLING"), "/modules/game");
    EXPECT_EQ(global("OTHER"), "@/modules/game/other.lua");
    EXPECT_EQ(global("ROOT"), "@/rootfile.lua");
    EXPECT_TRUE(globalIsNil("WRONG")) << "a bare name must not be looked up at the root";
}

TEST_F(ScriptLoaderTest, DofileReturnsTheChunksResultsAndPassesScriptErrorsOn)
{
    // The trailing "..." expands to the chunk's arguments. As there are none, just two values come
    // back and the caller's third variable is nil.
    write("lib/values.lua", "return 1, 'two', ...");
    // Level 0 keeps Lua from putting the position in front of the message, so the caller can
    // compare the text exactly.
    write("lib/fails.lua", "error('inner failure', 0)");
    run("local a, b, c = dofile('values')\n"
        "A, B, C = a, b, tostring(c)\n"
        "OK, ERR = pcall(dofile, 'fails')\n",
        "/lib/caller.lua");
    EXPECT_EQ(global("A"), "1");
    EXPECT_EQ(global("B"), "two");
    EXPECT_EQ(global("C"), "nil") << "the chunk runs with no arguments";
    EXPECT_EQ(global("OK"), "false");
    EXPECT_EQ(global("ERR"), "inner failure") << "a script error travels on unchanged";
}

TEST_F(ScriptLoaderTest, MissingFilesForDofileAndLoadfile)
{
    // The two functions report the same failure differently: dofile raises an error, which pcall
    // catches, while loadfile returns nil and the message.
    run("OK, ERR = pcall(dofile, 'nothere')\n"
        "local f, msg = loadfile('nothere')\n"
        "F, MSG = tostring(f), msg\n"
        "OK2, ERR2 = pcall(dofile)\n",
        "/dir/caller.lua");
    EXPECT_EQ(global("OK"), "false");
    // rfind with start 0 finds the text just at the beginning, so this is a prefix test and leaves
    // open what follows the path.
    EXPECT_EQ(global("ERR").rfind("unable to open file '/dir/nothere.lua'", 0), 0u) << global("ERR");
    EXPECT_EQ(global("F"), "nil");
    EXPECT_EQ(global("MSG").rfind("unable to open file '/dir/nothere.lua'", 0), 0u) << global("MSG");
    EXPECT_EQ(global("ERR2").rfind("unable to open file '/dir/.lua'", 0), 0u)
        << "a missing path reads as the empty name: " << global("ERR2");
}

TEST_F(ScriptLoaderTest, LoadfileGivesTheChunkAndCompileErrorsAsText)
{
    write("code/square.lua", "local x = ... return x * x");
    write("code/bad.lua", "this is not lua");
    // loadfile compiles without running. The call f(7) passes 7 as "..." to the chunk, which gives
    // 49. A compile error comes back as nil and a text that names the file.
    run("local f = loadfile('square')\n"
        "SQUARE = f(7)\n"
        "local g, msg = loadfile('bad')\n"
        "G, MSG = tostring(g), msg\n",
        "/code/caller.lua");
    EXPECT_EQ(global("SQUARE"), "49");
    EXPECT_EQ(global("G"), "nil");
    EXPECT_NE(global("MSG").find("LUA ERROR: "), std::string::npos) << global("MSG");
    EXPECT_NE(global("MSG").find("/code/bad.lua"), std::string::npos) << global("MSG");
}

TEST_F(ScriptLoaderTest, RequireLoadsTheExactFileNameRelativeToTheRunningScript)
{
    write("mods/cfg.values.lua", "return { answer = 42, dir = currentSourcePath() }");
    // Lua's usual search turns the dot into a directory separator and would pick this file. The
    // searcher here must take "/mods/cfg.values.lua" instead.
    write("mods/cfg/values.lua", "return { answer = 'wrong' }");
    run("local t = require('cfg.values')\n"
        "ANSWER, DIR = t.answer, t.dir\n"
        "SAME = require('cfg.values') == t\n",
        "/mods/main.lua");
    EXPECT_EQ(global("ANSWER"), "42") << "dots are not turned into directory separators";
    EXPECT_EQ(global("DIR"), "/mods");
    // The second require returns the very same table, since Lua keeps the result under the
    // module's name and does not run the file again.
    EXPECT_EQ(global("SAME"), "true");
}

TEST_F(ScriptLoaderTest, RequireOfAMissingFileListsTheResourceManagersMessage)
{
    run("OK, ERR = pcall(require, 'nothere.mod')", "/mods/main.lua");
    EXPECT_EQ(global("OK"), "false");
    // Lua builds the error of require by joining the texts its searchers return, each starting
    // with a line break and a tab. The searcher must therefore return its message as a string, not
    // raise it.
    EXPECT_NE(global("ERR").find("\n\tunable to open file '/mods/nothere.mod.lua'"), std::string::npos)
        << global("ERR");
}

TEST_F(ScriptLoaderTest, DofilesRunsDirectoriesInListingOrder)
{
    // The files are written out of order, so the result cannot come from the order of creation.
    // Listed by name, the top directory gives a.lua, b.lua, sub, xb.lua, z.lua; with recursion,
    // "sub" is entered at its place, which yields "abcdXz".
    const std::pair<const char*, const char*> files[] = {
        {"scripts/b.lua", "ORDER = ORDER .. 'b'"},
        {"scripts/a.lua", "ORDER = ORDER .. 'a'"},
        {"scripts/sub/c.lua", "ORDER = ORDER .. 'c'"},
        {"scripts/sub/deep/d.lua", "ORDER = ORDER .. 'd'"},
        {"scripts/sub/note.txt", "ORDER = ORDER .. 'x'"},
        {"scripts/z.lua", "ORDER = ORDER .. 'z'"},
        {"scripts/xb.lua", "ORDER = ORDER .. 'X'"},
    };
    for (const auto& [name, code] : files)
        write(name, code);

    // The filter looks at file names, not at directories. "sub" contains a "b", yet c.lua and
    // d.lua below it do not run for 'b'; with 'c' the directory is still entered although its own
    // name does not match.
    const struct
    {
        const char* call;
        const char* order;
    } cases[] = {
        {"dofiles('/scripts', true)", "abcdXz"},
        {"dofiles('/scripts')", "abXz"},
        {"dofiles('/scripts', false, 'b')", "bX"},
        {"dofiles('/scripts', true, 'b')", "bX"},
        {"dofiles('scripts', true, 'c')", "c"},
    };
    for (const auto& c : cases) {
        // ORDER must be emptied before each call because the scripts append to it. The chunk
        // counts as "/test.lua", so the relative "scripts" of the last case means "/scripts".
        run(std::string("ORDER = ''\n") + c.call);
        EXPECT_EQ(global("ORDER"), c.order) << c.call;
    }
}

TEST_F(ScriptLoaderTest, DofilesPassesErrorsOnToItsCaller)
{
    write("bad/a.lua", "error('first fails', 0)");
    write("bad/b.lua", "REACHED = true");
    // a.lua comes first in the listing and fails, and its error ends the whole run, so b.lua is
    // not reached.
    run("OK, ERR = pcall(dofiles, '/bad')");
    EXPECT_EQ(global("OK"), "false");
    EXPECT_EQ(global("ERR"), "first fails");
    EXPECT_TRUE(globalIsNil("REACHED"));
}

TEST_F(ScriptLoaderTest, CompileFunctionForms)
{
    const struct
    {
        const char* text;
        const char* argument;
        const char* expected;
    } cases[] = {
        {"function(a) return a * 2 end", "21", "42"},
        {"return self", "7", "7"},
        {"return self .. '!'", "'hi'", "hi!"},
        {"local x = self return x + 1", "5", "6"},
        {"functional = self return functional", "8", "8"}, // a body, though it starts like the keyword
    };
    for (const auto& c : cases) {
        ScriptLoader::compileFunction(c.text, "@compiled");
        ASSERT_TRUE(g_lua.isFunction()) << c.text;
        // Taking the function off the stack into a global lets script code call it. The argument
        // is pasted in as Lua source, which is why the text case carries its own quotes.
        g_lua.setGlobal("F");
        run(std::string("RESULT = tostring(F(") + c.argument + "))");
        EXPECT_EQ(global("RESULT"), c.expected) << c.text;
        // The helper global used while compiling must be gone afterwards, or scripts would see it.
        EXPECT_TRUE(globalIsNil("__func")) << c.text;
    }

    // Empty text is not an error, but it still leaves one value, a nil, which the caller has to
    // pop.
    ScriptLoader::compileFunction("", "@compiled");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
}

TEST_F(ScriptLoaderTest, CompileFunctionLeavesOnlyTheFunction)
{
    // A text that also returns values must not leave them below the function.
    ScriptLoader::compileFunction("function() return 1 end return 2, 3", "@compiled");
    // The fixture starts with an empty stack, so a height of one means that the 2 and 3 were
    // dropped.
    EXPECT_EQ(g_lua.getTop(), 1);
    EXPECT_TRUE(g_lua.isFunction());
    g_lua.pop();
}

TEST_F(ScriptLoaderTest, CompileErrorsThrowAndLeaveTheStack)
{
    EXPECT_THROW(ScriptLoader::compileFunction("return +", "@broken"), LuaException);
    EXPECT_THROW(ScriptLoader::evalExpression("1 +", "@broken"), LuaException);
    // The caller gets an exception and no value, so a failed compilation must leave nothing
    // behind; the fixture also checks for an empty stack at the end of the test.
    EXPECT_EQ(g_lua.getTop(), 0);
    // That the call throws is checked above; this part looks at the text, which must contain the
    // chunk name so that the source of a bad expression can be found.
    try {
        ScriptLoader::evalExpression("1 +", "@where");
    } catch (const LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("where"), std::string::npos) << e.what();
    }
}

TEST_F(ScriptLoaderTest, EvalExpression)
{
    ScriptLoader::evalExpression("1 + 2", "@expr");
    EXPECT_EQ(g_lua.popValue<int>(), 3);
    run("BASE = 10");
    // Expressions see the script globals, so the BASE set by the chunk before gives 10 * 4 = 40.
    ScriptLoader::evalExpression("BASE * 4", "@expr");
    EXPECT_EQ(g_lua.popValue<int>(), 40);
    EXPECT_EQ(g_lua.getTop(), 0);
    EXPECT_TRUE(globalIsNil("__exp"));
    ScriptLoader::evalExpression("", "@expr");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    // This expression compiles and fails when it runs; such an error reaches the caller as the
    // same exception type as a compile error.
    EXPECT_THROW(ScriptLoader::evalExpression("error('no')", "@expr"), LuaException);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(ScriptLoaderTest, SourceLocation)
{
    EXPECT_EQ(ScriptLoader::getSourceLocation(100), ":0");
    run("\n\nWHERE = sourceLocation(1)", "/loc/here.lua");
    EXPECT_EQ(global("WHERE"), "/loc/here.lua:3");
}

TEST_F(ScriptLoaderTest, SourcePathFeedsTheResourceManager)
{
    write("data/info.txt", "payload");
    // No file "/data/reader.lua" is written: the chunk name alone supplies the directory "/data",
    // against which the resource manager resolves "info.txt".
    run("TEXT = readRelative('info.txt')", "/data/reader.lua");
    EXPECT_EQ(global("TEXT"), "payload");
}

TEST_F(ScriptLoaderTest, SourcePathIsRefusedOffTheScriptThread)
{
    // The starting text differs from the expected empty string, so the check cannot pass just
    // because the thread left the variable untouched.
    std::string fromOther = "unset";
    const auto ask = [&] {
        std::thread other([&] { fromOther = ScriptLoader::getCurrentSourcePath(); });
        other.join();
    };

    const LogMark log;
    // Names the test's own thread as the script thread, so the helper thread counts as a foreign
    // one and gets the warning along with an empty path.
    luaThreadId = stdext::getThreadId();
    ask();
    // Back to the state without a designated thread, which the second half needs and which other
    // tests expect to find.
    luaThreadId = -1;
    EXPECT_EQ(fromOther, "");
    EXPECT_EQ(log.count(Fw::LogWarning, "GetCurrentSourcePath is being called outside the context of the lua call."),
              1);

    fromOther = "unset";
    ask();
    EXPECT_EQ(fromOther, "") << "while no thread is designated, the state's own thread alone may walk it";
}

} // namespace
