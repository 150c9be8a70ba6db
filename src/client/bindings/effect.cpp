// Script interface of a magic effect.
#include "client/bindings/clientbindings.h"

#include "client/world/effect.h"
#include "script/luainterface.h"

// Lets scripts create a magic effect, choose its id and mark it permanent.
void clientbindings::registerEffect()
{
    using T = Effect;
    g_lua.registerScriptClass<T, Thing>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return std::make_shared<Effect>(); });
    // The cast keeps the low 16 bits, so 65536 becomes 0 and 65537 becomes 1.
    g_lua.bindScriptMethod<T>("setId", [](T* effect, uint32_t id) { effect->setId(static_cast<uint16_t>(id)); });
    g_lua.bindScriptMethod<T>("setPermanent", &T::setPermanent);
    g_lua.bindScriptMethod<T>("isPermanent", &T::isPermanent);
}
