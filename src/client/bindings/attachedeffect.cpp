// Script interface of an effect that scripts attach to a thing or a tile.
#include "client/bindings/clientbindings.h"

#include "client/script/worldreaders.h"
#include "client/world/attachedeffect.h"
#include "script/luainterface.h"

// Lets scripts build an attached effect, copy it and tune its looks, timing and placement. Most
// rows bind the native member as it is, so its signature decides what a script may pass. The
// lambdas fix the argument types on the script side instead, and then hand the values on to the
// native setter. The class sits directly on LuaObject, so it takes nothing from Thing.
void clientbindings::registerAttachedEffect()
{
    using T = AttachedEffect;
    g_lua.registerScriptClass<T, LuaObject>();
    // Bound as a static function because no effect exists yet to call it on.
    g_lua.bindScriptStaticFunction<T>("create", &AttachedEffect::create);
    g_lua.bindScriptMethod<T>("clone", &T::clone);
    g_lua.bindScriptMethod<T>("getId", &T::getId);
    g_lua.bindScriptMethod<T>("getSpeed", &T::getSpeed);
    g_lua.bindScriptMethod<T>("setOnTop", &T::setOnTop);
    g_lua.bindScriptMethod<T>("setSpeed", &T::setSpeed);
    g_lua.bindScriptMethod<T>("setDisableWalkAnimation", &T::setDisableWalkAnimation);
    g_lua.bindScriptMethod<T>("setOpacity", &T::setOpacity);
    // The parameter type limits what reaches the native setter to 0 to 65535.
    g_lua.bindScriptMethod<T>("setDuration", [](T* effect, uint16_t duration) { effect->setDuration(duration); });
    g_lua.bindScriptMethod<T>("getDuration", &T::getDuration);
    g_lua.bindScriptMethod<T>("setHideOwner", &T::setHideOwner);
    // Signed, so negative counts can pass; the range is -128 to 127.
    g_lua.bindScriptMethod<T>("setLoop", [](T* effect, int8_t loop) { effect->setLoop(loop); });
    g_lua.bindScriptMethod<T>("setPermanent", &T::setPermanent);
    g_lua.bindScriptMethod<T>("isPermanent", &T::isPermanent);
    g_lua.bindScriptMethod<T>("setTransform", &T::setTransform);
    g_lua.bindScriptMethod<T>("setOffset", &T::setOffset);
    // The direction is a plain byte here, not the Vsk::Direction that setDirection reads, and each
    // offset must fit -128 to 127.
    g_lua.bindScriptMethod<T>("setDirOffset", [](T* effect, uint8_t direction, int8_t x, int8_t y, bool onTop) {
        effect->setDirOffset(direction, x, y, onTop);
    });
    g_lua.bindScriptMethod<T>("setOnTopByDir", [](T* effect, uint8_t direction, bool onTop) { effect->setOnTopByDir(direction, onTop); });
    // The view does not own its characters, so the setter is given a string of its own.
    g_lua.bindScriptMethod<T>("setShader", [](T* effect, std::string_view name) { effect->setShader(std::string(name)); });
    g_lua.bindScriptMethod<T>("setSize", &T::setSize);
    g_lua.bindScriptMethod<T>("canDrawOnUI", &T::canDrawOnUI);
    g_lua.bindScriptMethod<T>("setCanDrawOnUI", &T::setCanDrawOnUI);
    g_lua.bindScriptMethod<T>("attachEffect", &T::attachEffect);
    g_lua.bindScriptMethod<T>("setDrawOrder", &T::setDrawOrder);
    g_lua.bindScriptMethod<T>("setLight", &T::setLight);
    g_lua.bindScriptMethod<T>("setBounce", &T::setBounce);
    g_lua.bindScriptMethod<T>("setPulse", &T::setPulse);
    g_lua.bindScriptMethod<T>("setFade", &T::setFade);
    g_lua.bindScriptMethod<T>("setFollowOwner", &T::setFollowOwner);
    g_lua.bindScriptMethod<T>("isFollowingOwner", &T::isFollowingOwner);
    // Read as a direction, so a refused value names that type.
    g_lua.bindScriptMethod<T>("setDirection",
                              [](T* effect, Vsk::Direction direction) { effect->setDirection(direction); });
    g_lua.bindScriptMethod<T>("getDirection", &T::getDirection);
    g_lua.bindScriptMethod<T>("move", &T::move);
}
