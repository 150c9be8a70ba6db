// Script interface of a text that rises over a map position (damage, healing, experience).
#include "client/bindings/clientbindings.h"

#include "client/world/maptexts.h"
#include "script/luainterface.h"

void clientbindings::registerAnimatedText()
{
    using T = AnimatedText;
    g_lua.registerScriptClass<T, LuaObject>();
    g_lua.bindScriptMethod<T>("getText", &T::getText);
    g_lua.bindScriptMethod<T>("getOffset", &T::getOffset);
    g_lua.bindScriptMethod<T>("getColor", &T::getColor);
}
