// Script interface of an open container window.
#include "client/bindings/clientbindings.h"

#include "client/script/worldvalues.h"
#include "client/world/container.h"
#include "client/world/item.h"
#include "script/luainterface.h"

// Gives scripts a view of a container's items, slots, paging and state. No create function is
// bound here, so scripts obtain containers from elsewhere, for instance from getContainer and
// getContainers of g_game. The rows bind native members directly, and requests such as opening,
// closing or seeking are bound on g_game instead of on this class.
void clientbindings::registerContainer()
{
    using T = Container;
    g_lua.registerScriptClass<T, LuaObject>();
    g_lua.bindScriptMethod<T>("getItem", &T::getItem);
    g_lua.bindScriptMethod<T>("getItems", &T::getItems);
    g_lua.bindScriptMethod<T>("getItemsCount", &T::getItemsCount);
    g_lua.bindScriptMethod<T>("getSlotPosition", &T::getSlotPosition);
    g_lua.bindScriptMethod<T>("getName", &T::getName);
    g_lua.bindScriptMethod<T>("getId", &T::getId);
    g_lua.bindScriptMethod<T>("getCapacity", &T::getCapacity);
    g_lua.bindScriptMethod<T>("getContainerItem", &T::getContainerItem);
    g_lua.bindScriptMethod<T>("hasParent", &T::hasParent);
    g_lua.bindScriptMethod<T>("isClosed", &T::isClosed);
    g_lua.bindScriptMethod<T>("isUnlocked", &T::isUnlocked);
    g_lua.bindScriptMethod<T>("hasPages", &T::hasPages);
    g_lua.bindScriptMethod<T>("getSize", &T::getSize);
    g_lua.bindScriptMethod<T>("getFirstIndex", &T::getFirstIndex);
}
