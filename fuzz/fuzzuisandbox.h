// The widget system on a script state fit for fuzzing, shared by the targets that feed it styles: the
// state cannot run commands, read files or loop forever, whatever the "!", "@" and "&" keys hold.
//
// Between inputs nothing may stay behind: a widget held only by the script state lives in LuaJIT's own
// memory, which the leak checker does not search, so every widget a script made is destroyed, the
// globals the input added are dropped and the state is collected.
#pragma once

#include <lua.hpp>

#include <cstdlib>

#include "bindings/frameworkbindings.h"
#include "bindings/uibindings.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"

namespace fuzzui {

constexpr int kInstructionBudget = 1'000'000;

inline void outOfBudget(lua_State* L, lua_Debug*) { luaL_error(L, "instruction budget exhausted"); }

// Every widget made through a script class's create or a g_ui creation function is recorded; the
// globals present now are the ones every input starts from. Returns the function that, once an input
// is done, destroys the recorded widgets and drops the globals the input added.
inline constexpr const char* kBookkeeping = R"(
    local made = {}
    local function record(widget)
        if type(widget) == 'userdata' then made[widget] = true end
        return widget
    end
    for name, class in pairs(_G) do
        if type(name) == 'string' and name:sub(1, 2) == 'UI' and type(class) == 'table' and
           type(class.create) == 'function' then
            local create = class.create
            class.create = function(...) return record(create(...)) end
        end
    end
    for _, name in ipairs({'createWidget', 'createWidgetFromQXML', 'loadUI', 'loadUIFromString', 'displayUI'}) do
        local original = g_ui[name]
        g_ui[name] = function(...) return record(original(...)) end
    end
    local initial = {}
    for name in pairs(_G) do initial[name] = true end
    local pairs, type, pcall, collectgarbage, next = pairs, type, pcall, collectgarbage, next
    return function()
        for widget in pairs(made) do
            pcall(function() if not widget:isDestroyed() then widget:destroy() end end)
        end
        for widget in pairs(made) do made[widget] = nil end
        for name in pairs(_G) do
            if not initial[name] then _G[name] = nil end
        end
        collectgarbage()
        collectgarbage()
    end
)";

inline int g_cleanUpRef = LUA_NOREF;

inline void tearDown()
{
    if (g_ui.getRootWidget())
        g_ui.getRootWidget()->destroyChildren();
    g_ui.clearStyles();
    g_dispatcher.poll();
    g_ui.terminate();
    g_dispatcher.poll();
    g_dispatcher.shutdown();
    g_lua.terminate();
    g_resources.terminate();
}

// The file layer gets no search path, so every image and icon lookup fails.
inline void setUp(const char* resourcesName)
{
    g_logger.setLevel(Fw::LogFatal);
    g_resources.init(resourcesName);
    g_lua.init();
    lua_State* L = g_lua.getState();
    // The JIT would run compiled loops without the count hook.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    for (const char* name : {"os", "io", "package", "debug", "ffi", "jit", "dofile", "loadfile", "require"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    g_dispatcher.init(1);
    frameworkbindings::registerEvent();
    uibindings::registerUIManager();
    uibindings::registerWidgets();
    uibindings::registerQrCode();
    uibindings::registerParticles();
    g_ui.init();
    if (luaL_loadstring(L, kBookkeeping) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        std::abort();
    g_cleanUpRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // Before the static objects go, so the widgets of the root do not outlive the script state.
    std::atexit(tearDown);
}

// A fresh budget for every input.
inline void startInput() { lua_sethook(g_lua.getState(), outOfBudget, LUA_MASKCOUNT, kInstructionBudget); }

inline void cleanUp()
{
    lua_State* L = g_lua.getState();
    lua_sethook(L, nullptr, 0, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_cleanUpRef);
    if (lua_pcall(L, 0, 0, 0) != 0)
        lua_pop(L, 1);
}

} // namespace fuzzui
