// Script interface of the widget that shows one missile.
#include "client/bindings/clientbindings.h"

#include "client/view/uieffect.h"
#include "script/luainterface.h"

// Registers the missile widget as a script class on top of UIWidget, with a factory and direct
// member pointers to its methods. Its rows follow the same pattern as the effect widget's, and the
// C++ class comes from the same header, but the two are separate script classes with no shared
// rows.
void clientbindings::registerMissileWidget()
{
    using T = UIMissile;
    g_lua.registerScriptClass<T, UIWidget>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return T::create(); });
    g_lua.bindScriptMethod<T>("setMissileId", &T::setMissileId);
    g_lua.bindScriptMethod<T>("setMissileVisible", &T::setMissileVisible);
    g_lua.bindScriptMethod<T>("setMissile", &T::setMissile);
    g_lua.bindScriptMethod<T>("setVirtual", &T::setVirtual);
    g_lua.bindScriptMethod<T>("clearMissile", &T::clearMissile);
    g_lua.bindScriptMethod<T>("getMissileId", &T::getMissileId);
    g_lua.bindScriptMethod<T>("getMissile", &T::getMissile);
    g_lua.bindScriptMethod<T>("isVirtual", &T::isVirtual);
    g_lua.bindScriptMethod<T>("isMissileVisible", &T::isMissileVisible);
    // The direction pair has no counterpart among the effect widget's rows.
    g_lua.bindScriptMethod<T>("setDirection", &T::setDirection);
    g_lua.bindScriptMethod<T>("getDirection", &T::getDirection);
}
