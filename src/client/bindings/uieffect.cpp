// Script interface of the widget that shows one magic effect.
#include "client/bindings/clientbindings.h"

#include "client/view/uieffect.h"
#include "script/luainterface.h"

// Registers the effect widget as a script class on top of UIWidget, with a factory and direct
// member pointers to its methods. Scripts have separate setters for an effect id and for an
// effect, each bound to its own C++ method, and clearEffect is a third call of its own.
void clientbindings::registerEffectWidget()
{
    using T = UIEffect;
    g_lua.registerScriptClass<T, UIWidget>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return T::create(); });
    g_lua.bindScriptMethod<T>("setEffectId", &T::setEffectId);
    g_lua.bindScriptMethod<T>("setEffectVisible", &T::setEffectVisible);
    g_lua.bindScriptMethod<T>("setEffect", &T::setEffect);
    g_lua.bindScriptMethod<T>("setVirtual", &T::setVirtual);
    g_lua.bindScriptMethod<T>("clearEffect", &T::clearEffect);
    g_lua.bindScriptMethod<T>("getEffectId", &T::getEffectId);
    g_lua.bindScriptMethod<T>("getEffect", &T::getEffect);
    g_lua.bindScriptMethod<T>("isVirtual", &T::isVirtual);
    g_lua.bindScriptMethod<T>("isEffectVisible", &T::isEffectVisible);
}
