// Script interface of the widget that shows one item with its count, charges or duration.
#include "client/bindings/clientbindings.h"

#include "client/view/uiitem.h"
#include "script/luainterface.h"

// Registers the item widget as a script class on top of UIWidget, with a factory and direct member
// pointers to its methods. Two setter names lead to one C++ method, while the getters stay
// separate, so the names scripts see do not match the C++ methods one to one.
void clientbindings::registerItemWidget()
{
    using T = UIItem;
    g_lua.registerScriptClass<T, UIWidget>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return T::create(); });
    g_lua.bindScriptMethod<T>("setItemId", &T::setItemId);
    g_lua.bindScriptMethod<T>("setItemCount", &T::setItemCount);
    // One value is both: a stackable's count and anything else's subtype.
    g_lua.bindScriptMethod<T>("setItemSubType", &T::setItemCount);
    // Showing the item and showing its count, charges or duration are separate switches, each with
    // its own method.
    g_lua.bindScriptMethod<T>("setItemVisible", &T::setItemVisible);
    g_lua.bindScriptMethod<T>("setItem", &T::setItem);
    g_lua.bindScriptMethod<T>("setVirtual", &T::setVirtual);
    g_lua.bindScriptMethod<T>("setShowCount", &T::setShowCount);
    g_lua.bindScriptMethod<T>("setShowDuration", &T::setShowDuration);
    g_lua.bindScriptMethod<T>("setShowCharges", &T::setShowCharges);
    g_lua.bindScriptMethod<T>("setDisplayCount", &T::setDisplayCount);
    g_lua.bindScriptMethod<T>("clearItem", &T::clearItem);
    g_lua.bindScriptMethod<T>("getItemId", &T::getItemId);
    g_lua.bindScriptMethod<T>("getItemCount", &T::getItemCount);
    // Unlike the setters, the three count and subtype getters each call a different method, so
    // they must not be merged on the strength of the shared setter.
    g_lua.bindScriptMethod<T>("getItemSubType", &T::getItemSubType);
    g_lua.bindScriptMethod<T>("getItemCountOrSubType", &T::getItemCountOrSubType);
    g_lua.bindScriptMethod<T>("getItem", &T::getItem);
    g_lua.bindScriptMethod<T>("isVirtual", &T::isVirtual);
    g_lua.bindScriptMethod<T>("isItemVisible", &T::isItemVisible);
    g_lua.bindScriptMethod<T>("setFlipDirection", &T::setFlipDirection);
    g_lua.bindScriptMethod<T>("getFlipDirection", &T::getFlipDirection);
}
