// Script interface of the widget that shows a creature, or an outfit on a creature of its own.
#include "client/bindings/clientbindings.h"

#include "client/script/worldreaders.h"
#include "client/script/worldvalues.h"
#include "client/view/uicreature.h"
#include "script/luainterface.h"

// Registers the creature widget as a script class derived from UIWidget, then binds a factory and
// the widget's own methods. Those rows are plain member pointers, so arguments and results have
// the types UICreature declares.
void clientbindings::registerCreatureWidget()
{
    using T = UICreature;
    g_lua.registerScriptClass<T, UIWidget>();
    // Static because there is no widget to call on yet; the lambda returns what T::create gives.
    g_lua.bindScriptStaticFunction<T>("create", [] { return T::create(); });
    g_lua.bindScriptMethod<T>("setCreature", &T::setCreature);
    g_lua.bindScriptMethod<T>("setOutfit", &T::setOutfit);
    g_lua.bindScriptMethod<T>("setCreatureSize", &T::setCreatureSize);
    g_lua.bindScriptMethod<T>("getCreature", &T::getCreature);
    g_lua.bindScriptMethod<T>("getCreatureSize", &T::getCreatureSize);
    g_lua.bindScriptMethod<T>("getDirection", &T::getDirection);
    g_lua.bindScriptMethod<T>("setDirection", &T::setDirection);
    g_lua.bindScriptMethod<T>("setCenter", &T::setCenter);
    g_lua.bindScriptMethod<T>("isCentered", &T::isCentered);
}
