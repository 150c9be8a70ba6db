// Script interface of a missile in flight.
#include "client/bindings/clientbindings.h"

#include "client/script/worldreaders.h"
#include "client/world/effect.h"
#include "script/luainterface.h"

// Lets scripts make a missile, choose its type by id and give it a path.
void clientbindings::registerMissile()
{
    using T = Missile;
    g_lua.registerScriptClass<T, Thing>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return std::make_shared<Missile>(); });
    // Only the low 16 bits of the id are kept, so 65636 becomes 100.
    g_lua.bindScriptMethod<T>("setId", [](T* missile, uint32_t id) { missile->setId(static_cast<uint16_t>(id)); });
    g_lua.bindScriptMethod<T>("setPath", &T::setPath);
}
