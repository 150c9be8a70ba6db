// The parts of the event calls that do not depend on the argument types: stack room and the lookup
// of a global handler.
#include "script/luainterface.h"

#include "core/logger.h"

namespace {

// Beyond the arguments: the handler and its owner during the lookup, the handler copy of a table's
// walk and the traceback handler, and room for the value writers' nested tables.
constexpr int kEventBaseSlots = 4 + LUA_MINSTACK;

// owner[key] with metamethods, run under lua_pcall: (owner, key) -> value.
int indexedRead(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

// Replaces the owner on top by owner[field] read under protection; false (nothing left) when the
// read failed, which is logged.
bool protectedRead(lua_State* L, std::string_view field)
{
    lua_pushcfunction(L, &indexedRead);
    lua_insert(L, -2);
    lua_pushlstring(L, field.data(), field.size());
    if (lua_pcall(L, 2, 1, 0) != 0) {
        g_logger.logTraced(Fw::LogError, "Protected lua call failed: ", g_lua.popString());
        return false;
    }
    return true;
}

} // namespace

bool LuaInterface::reserveEventStack(int arguments)
{
    // A table of handlers holds a copy of every argument for each call besides the originals.
    return lua_checkstack(m_state, 2 * arguments + kEventBaseSlots) != 0;
}

bool LuaInterface::enterEvent(std::string_view owner, std::string_view field)
{
    if (m_eventDepth >= kMaxEventDepth) {
        g_logger.error("Lua exception: stack overflow: event {}:{} raised inside {} events that are still running, "
                       "it is dropped (a handler that calls back what raised it?)",
                       owner, field, m_eventDepth);
        return false;
    }
    ++m_eventDepth;
    return true;
}

lua_CFunction LuaInterface::getGlobalNativeFunction(std::string_view global, std::string_view field)
{
    const int top = getTop();
    lua_CFunction function = nullptr;
    if (pushGlobalHandler(global, field))
        function = lua_tocfunction(m_state, -1);
    setTop(top);
    return function;
}

lua_CFunction LuaInterface::getGlobalNativeFunction(GlobalFieldName& name)
{
    if (name.m_generation != m_generation) {
        pushString(name.m_global);
        name.m_globalRef = ref();
        pushString(name.m_field);
        name.m_fieldRef = ref();
        name.m_generation = m_generation;
    }
    const int top = getTop();
    lua_CFunction function = nullptr;
    if (pushGlobalHandler(name.m_global, name.m_field, name.m_globalRef, name.m_fieldRef))
        function = lua_tocfunction(m_state, -1);
    setTop(top);
    return function;
}

bool LuaInterface::pushGlobalHandler(std::string_view global, std::string_view field)
{
    return pushGlobalHandler(global, field, LUA_NOREF, LUA_NOREF);
}

bool LuaInterface::pushGlobalHandler(std::string_view global, std::string_view field, int globalRef, int fieldRef)
{
    lua_State* L = m_state;
    const auto pushName = [this](std::string_view text, int nameRef) {
        if (nameRef != LUA_NOREF)
            rawGeti(nameRef, LUA_REGISTRYINDEX);
        else
            pushString(text);
    };
    // A value a table holds itself is what any read of it gives: a metatable is consulted only for
    // the names the table lacks (where a strict-globals module on the globals table may raise).
    pushName(global, globalRef);
    rawGet(LUA_GLOBALSINDEX);
    if (lua_type(L, -1) == LUA_TNIL && lua_getmetatable(L, LUA_GLOBALSINDEX)) {
        pop(2);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        if (!protectedRead(L, global))
            return false;
    }

    switch (getType(-1)) {
    case LUA_TTABLE:
        // The common case, kept to as few calls as it takes: global, field, then one of them.
        pushName(field, fieldRef);
        rawGet(-2);
        if (lua_type(L, -1) != LUA_TNIL) {
            replace(-2);
            return true;
        }
        pop();
        if (!lua_getmetatable(L, -1)) {
            pop();
            return false;
        }
        pop();
        if (!protectedRead(L, field))
            return false;
        break;
    case LUA_TUSERDATA:
        if (!protectedRead(L, field))
            return false;
        break;
    default:
        // Nothing else holds fields (strings index the string library, which holds no handlers).
        pop();
        return false;
    }

    if (isNil()) {
        pop();
        return false;
    }
    return true;
}
