// Script interface of a paper doll, the extra layer drawn over a creature's outfit.
#include "client/bindings/clientbindings.h"

#include "client/script/worldreaders.h"
#include "client/world/paperdoll.h"
#include "script/luainterface.h"

// Registers the Paperdoll class so that scripts can adjust a doll's placement, colours, addons and
// mount settings. It has no create row: a script gets a doll from the registry's getById or by
// cloning one it already holds. Direct rows pass the member itself, and lambdas stand where an
// argument or result is converted first. Take care with hasAddon, whose result is a number: in Lua
// 0 counts as true, so a script must compare it with 0 or 1.
void clientbindings::registerPaperdoll()
{
    using T = Paperdoll;
    g_lua.registerScriptClass<T, LuaObject>();
    g_lua.bindScriptMethod<T>("clone", &T::clone);
    g_lua.bindScriptMethod<T>("getId", &T::getId);
    g_lua.bindScriptMethod<T>("getSpeed", &T::getSpeed);
    g_lua.bindScriptMethod<T>("setOnTop", &T::setOnTop);
    g_lua.bindScriptMethod<T>("setSpeed", &T::setSpeed);
    g_lua.bindScriptMethod<T>("setOpacity", &T::setOpacity);
    g_lua.bindScriptMethod<T>("setOffset", &T::setOffset);
    // x and y are int8_t, so an offset lies between -128 and 127. For example (1, -8, 4, true)
    // sets -8 and 4 for direction 1 with onTop on.
    g_lua.bindScriptMethod<T>("setDirOffset", [](T* doll, uint8_t direction, int8_t x, int8_t y, bool onTop) {
        doll->setDirOffset(direction, x, y, onTop);
    });
    g_lua.bindScriptMethod<T>("setOnTopByDir", [](T* doll, uint8_t direction, bool onTop) { doll->setOnTopByDir(direction, onTop); });
    // std::string has no implicit conversion from a string_view, so the copy is spelled out. It
    // also gives the doll a string independent of the script's memory.
    g_lua.bindScriptMethod<T>("setShader", [](T* doll, std::string_view name) { doll->setShader(std::string(name)); });
    g_lua.bindScriptMethod<T>("setSizeFactor", &T::setSizeFactor);
    g_lua.bindScriptMethod<T>("setPriority", &T::setPriority);
    g_lua.bindScriptMethod<T>("canDrawOnUI", &T::canDrawOnUI);
    g_lua.bindScriptMethod<T>("setCanDrawOnUI", &T::setCanDrawOnUI);
    g_lua.bindScriptMethod<T>("setOnlyAddon", &T::setOnlyAddon);
    g_lua.bindScriptMethod<T>("setAddons", &T::setAddons);
    // A number, 1 or 0, as scripts have always compared it.
    g_lua.bindScriptMethod<T>("hasAddon", [](T* doll, uint32_t addons) { return static_cast<uint32_t>(doll->hasAddon(addons)); });
    // Unlike setAddons, this row and removeAddon are named for a single addon.
    g_lua.bindScriptMethod<T>("setAddon", &T::setAddon);
    g_lua.bindScriptMethod<T>("removeAddon", &T::removeAddon);
    g_lua.bindScriptMethod<T>("reset", &T::reset);
    g_lua.bindScriptMethod<T>("setColor", &T::setColor);
    g_lua.bindScriptMethod<T>("setHeadColor", &T::setHeadColor);
    g_lua.bindScriptMethod<T>("setBodyColor", &T::setBodyColor);
    g_lua.bindScriptMethod<T>("setLegsColor", &T::setLegsColor);
    g_lua.bindScriptMethod<T>("setFeetColor", &T::setFeetColor);
    g_lua.bindScriptMethod<T>("getHeadColor", &T::getHeadColor);
    g_lua.bindScriptMethod<T>("getBodyColor", &T::getBodyColor);
    g_lua.bindScriptMethod<T>("getLegsColor", &T::getLegsColor);
    g_lua.bindScriptMethod<T>("getFeetColor", &T::getFeetColor);
    g_lua.bindScriptMethod<T>("setColorByOutfit", &T::setColorByOutfit);
    g_lua.bindScriptMethod<T>("setMountOffset", &T::setMountOffset);
    // The mount has its own per-direction order, set apart from the one setOnTopByDir writes.
    g_lua.bindScriptMethod<T>("setMountOnTopByDir", [](T* doll, uint8_t direction, bool onTop) { doll->setMountOnTopByDir(direction, onTop); });
    // Takes the same arguments in the same order as setDirOffset, for the mounted case.
    g_lua.bindScriptMethod<T>("setMountDirOffset", [](T* doll, uint8_t direction, int8_t x, int8_t y, bool onTop) {
        doll->setMountDirOffset(direction, x, y, onTop);
    });
    g_lua.bindScriptMethod<T>("setUseMountPattern", &T::setUseMountPattern);
    g_lua.bindScriptMethod<T>("setShowOnMount", &T::setShowOnMount);
}
