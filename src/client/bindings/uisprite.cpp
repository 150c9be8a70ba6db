// Script interface of the widget that shows one sprite image.
#include "client/bindings/clientbindings.h"

#include "client/view/uisprite.h"
#include "script/luainterface.h"

// Registers the sprite widget as a script class on top of UIWidget, with a factory and direct
// member pointers, so ids and colours reach UISprite without any check or conversion written here.
void clientbindings::registerSpriteWidget()
{
    using T = UISprite;
    g_lua.registerScriptClass<T, UIWidget>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return T::create(); });
    g_lua.bindScriptMethod<T>("setSpriteId", &T::setSpriteId);
    g_lua.bindScriptMethod<T>("clearSprite", &T::clearSprite);
    g_lua.bindScriptMethod<T>("getSpriteId", &T::getSpriteId);
    g_lua.bindScriptMethod<T>("setSpriteColor", &T::setSpriteColor);
    g_lua.bindScriptMethod<T>("hasSprite", &T::hasSprite);
}
