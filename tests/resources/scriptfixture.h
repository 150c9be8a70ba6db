// A real script state over a real virtual file system for one test: g_resources mounted on a fresh
// work directory, g_lua with the script loaders and the module bindings installed, and g_modules empty.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/logger.h"
#include "platform/tempdir.h"
#include "resources/modulemanager.h"
#include "resources/resourcemanager.h"
#include "resources/scriptloader.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"
#include "support/logmark.h"

class ScriptVfsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        luaThreadId = -1;
        g_logger.setLuaThreadId(-1);
        m_workDir = m_tmp.mkdir("work");
        m_tmp.write("work/init.lua", "-- start");
        g_resources.init("resources_tests");
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(m_workDir);
        const bool found = g_resources.discoverWorkDir("init.lua");
        std::filesystem::current_path(previous);
        ASSERT_TRUE(found);

        g_lua.init();
        ScriptLoader::install();
        frameworkbindings::registerModules();
        frameworkbindings::registerModule();
        g_modules.clear();
    }

    void TearDown() override
    {
        g_modules.unloadModules();
        g_modules.clear();
        g_modules.resetAutoReloadForTesting();
        g_modules.setTaskRunner(nullptr);
        EXPECT_EQ(g_lua.getTop(), 0) << "the test left values on the script stack";
        g_lua.terminate();
        g_resources.terminate();
    }

    // Writes a file below the work directory (the virtual root).
    std::filesystem::path write(std::string_view name, std::string_view contents) const
    {
        return m_tmp.write("work/" + std::string(name), contents);
    }

    // Runs script text as if it were the file at chunkPath (which sets its source directory).
    void run(std::string_view code, const std::string& chunkPath = "/test.lua")
    {
        lua_State* L = g_lua.getState();
        ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), ("@" + chunkPath).c_str()), 0) << g_lua.popString();
        g_lua.protectedCall(0, 0);
    }

    // A global as text: strings and numbers as they are, booleans as "true"/"false", "" otherwise.
    std::string global(const char* name)
    {
        g_lua.getGlobal(name);
        if (g_lua.isBoolean()) {
            const bool value = g_lua.toBoolean();
            g_lua.pop();
            return value ? "true" : "false";
        }
        return g_lua.popString();
    }
    bool globalIsNil(const char* name)
    {
        g_lua.getGlobal(name);
        const bool nil = g_lua.isNil();
        g_lua.pop();
        return nil;
    }

    TempDir m_tmp;
    std::filesystem::path m_workDir;
};
