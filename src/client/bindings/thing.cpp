// Script interface of everything that stands on a tile or in a container.
#include "client/bindings/clientbindings.h"

#include "client/script/thingvalues.h"
#include "client/script/worldreaders.h"
#include "client/script/worldvalues.h"
#include "client/world/container.h"
#include "client/world/thing.h"
#include "client/world/tile.h"
#include "script/luainterface.h"

// Registers Thing, the script base for items and missiles, so rows bound here serve those classes
// as well. Scripts use the kind tests to learn what they hold, the property queries to decide what
// can be done with it, and a few setters to change its id, position, marking, scale or animation.
// Members are passed directly where their signature suits a script, and lambdas convert ids and
// text or fix the argument list. No create row is bound, because things are made through the
// concrete classes.
void clientbindings::registerThing()
{
    using T = Thing;
    g_lua.registerScriptClass<T, AttachableObject>();
    // The script's number is wider than an id: the cast keeps the low 16 bits, so 65537 becomes 1.
    g_lua.bindScriptMethod<T>("setId", [](T* thing, uint32_t id) { thing->setId(static_cast<uint16_t>(id)); });
    // The explicit copy is needed because a string_view does not turn into a std::string by
    // itself.
    g_lua.bindScriptMethod<T>("setShader", [](T* thing, std::string_view name) { thing->setShader(std::string(name)); });
    // The stack position is read and dropped: no kind of thing uses it.
    g_lua.bindScriptMethod<T>("setPosition", [](T* thing, const Position& position, uint8_t /*stackPos*/) { thing->setPosition(position); });
    // The colour is given as text, not as a number; setHighlight takes its colour the same way.
    g_lua.bindScriptMethod<T>("setMarked", [](T* thing, std::string_view color) { thing->setMarked(std::string(color)); });
    g_lua.bindScriptMethod<T>("setAnimate", &T::setAnimate);
    g_lua.bindScriptMethod<T>("isMarked", &T::isMarked);
    g_lua.bindScriptMethod<T>("getId", &T::getId);
    g_lua.bindScriptMethod<T>("getTile", &T::getTile);
    g_lua.bindScriptMethod<T>("getPosition", &T::getPosition);
    g_lua.bindScriptMethod<T>("getStackPos", &T::getStackPos);
    g_lua.bindScriptMethod<T>("getMarketData", &T::getMarketData);
    g_lua.bindScriptMethod<T>("getNpcSaleData", &T::getNpcSaleData);
    g_lua.bindScriptMethod<T>("getMeanPrice", &T::getMeanPrice);
    g_lua.bindScriptMethod<T>("getStackPriority", &T::getStackPriority);
    g_lua.bindScriptMethod<T>("getParentContainer", &T::getParentContainer);
    // The kind tests can overlap: a local player is also a player and a creature by class, so a
    // script should test the narrowest kind first.
    g_lua.bindScriptMethod<T>("isItem", &T::isItem);
    g_lua.bindScriptMethod<T>("isMonster", &T::isMonster);
    g_lua.bindScriptMethod<T>("isNpc", &T::isNpc);
    g_lua.bindScriptMethod<T>("isCreature", &T::isCreature);
    g_lua.bindScriptMethod<T>("isEffect", &T::isEffect);
    g_lua.bindScriptMethod<T>("isMissile", &T::isMissile);
    g_lua.bindScriptMethod<T>("isPlayer", &T::isPlayer);
    g_lua.bindScriptMethod<T>("isLocalPlayer", &T::isLocalPlayer);
    g_lua.bindScriptMethod<T>("isGround", &T::isGround);
    g_lua.bindScriptMethod<T>("isGroundBorder", &T::isGroundBorder);
    g_lua.bindScriptMethod<T>("isOnBottom", &T::isOnBottom);
    g_lua.bindScriptMethod<T>("isOnTop", &T::isOnTop);
    // Asks about the thing itself, whereas getParentContainer above asks what holds it.
    g_lua.bindScriptMethod<T>("isContainer", &T::isContainer);
    g_lua.bindScriptMethod<T>("isForceUse", &T::isForceUse);
    g_lua.bindScriptMethod<T>("isMultiUse", &T::isMultiUse);
    g_lua.bindScriptMethod<T>("isRotateable", &T::isRotateable);
    g_lua.bindScriptMethod<T>("isNotMoveable", &T::isNotMoveable);
    g_lua.bindScriptMethod<T>("isPickupable", &T::isPickupable);
    g_lua.bindScriptMethod<T>("isIgnoreLook", &T::isIgnoreLook);
    // Also bound in the Item table by registerItem, so a rename has to be made in both places.
    g_lua.bindScriptMethod<T>("isStackable", &T::isStackable);
    g_lua.bindScriptMethod<T>("isHookSouth", &T::isHookSouth);
    g_lua.bindScriptMethod<T>("isTranslucent", &T::isTranslucent);
    g_lua.bindScriptMethod<T>("isFullGround", &T::isFullGround);
    g_lua.bindScriptMethod<T>("isMarketable", &T::isMarketable);
    g_lua.bindScriptMethod<T>("isUsable", &T::isUsable);
    g_lua.bindScriptMethod<T>("isWrapable", &T::isWrapable);
    g_lua.bindScriptMethod<T>("isUnwrapable", &T::isUnwrapable);
    g_lua.bindScriptMethod<T>("isTopEffect", &T::isTopEffect);
    g_lua.bindScriptMethod<T>("isLyingCorpse", &T::isLyingCorpse);
    g_lua.bindScriptMethod<T>("getDefaultAction", &T::getDefaultAction);
    g_lua.bindScriptMethod<T>("getClassification", &T::getClassification);
    g_lua.bindScriptMethod<T>("getCyclopediaType", &T::getCyclopediaType);
    g_lua.bindScriptMethod<T>("getProficiencyId", &T::getProficiencyId);
    g_lua.bindScriptMethod<T>("setHighlight", [](T* thing, std::string_view color) { thing->setHighlight(std::string(color)); });
    g_lua.bindScriptMethod<T>("isHighlighted", &T::isHighlighted);
    g_lua.bindScriptMethod<T>("getExactSize", &T::getExactSize);
    g_lua.bindScriptMethod<T>("getScaleFactor", &T::getScaleFactor);
    // Passes both arguments every time, so no default in the C++ declaration comes into play. The
    // duration is a uint16_t and cannot exceed 65535.
    g_lua.bindScriptMethod<T>("setScaleFactor", [](T* thing, float scale, uint16_t duration) { thing->setScaleFactor(scale, duration); });
    g_lua.bindScriptMethod<T>("canAnimate", &T::canAnimate);
    g_lua.bindScriptMethod<T>("isAmmo", &T::isAmmo);
    g_lua.bindScriptMethod<T>("hasExpireStop", &T::hasExpireStop);
    // Spelled with a small o, unlike hasWearOut for Item and ThingType; a script must use the
    // spelling of the class it calls.
    g_lua.bindScriptMethod<T>("hasWearout", &T::hasWearout);
}
