// The script state the client binding benchmarks run in: the dispatcher, one Lua state holding the
// framework's and the client's names, and the hand-written baselines as globals beside them. Declare
// it as the first member of a benchmark's fixture so that it is torn down after everything that
// still holds script objects.
#pragma once

#include <initializer_list>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/graphicalapplication.h"
#include "client/client.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "script/luainterface.h"

namespace scriptloops {

class ClientScriptState
{
public:
    using Baseline = std::pair<const char*, lua_CFunction>;

    explicit ClientScriptState(std::initializer_list<Baseline> baselines)
    {
        g_logger.setLevel(Fw::LogFatal);
        LuaInterface::designateLuaThread(-1);
        g_dispatcher.init(1);
        g_lua.init();
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
        for (const auto& [name, function] : baselines) {
            lua_pushcfunction(g_lua.getState(), function);
            g_lua.setGlobal(name);
        }
    }

    ~ClientScriptState()
    {
        g_lua.terminate();
        g_dispatcher.shutdown();
    }

    ClientScriptState(const ClientScriptState&) = delete;
    ClientScriptState& operator=(const ClientScriptState&) = delete;
};

// What a hand-written binding does with a list of objects: a sequence table of them, each pushed as
// the given script class.
template<typename T>
void pushObjectList(lua_State* L, const std::vector<std::shared_ptr<T>>& objects, const std::type_info& as)
{
    lua_createtable(L, static_cast<int>(objects.size()), 0);
    int index = 1;
    for (const auto& object : objects) {
        g_lua.pushScriptObject(object, as);
        lua_rawseti(L, -2, index++);
    }
}

} // namespace scriptloops
