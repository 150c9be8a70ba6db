// Script interface of an item; eight of its rows call members of Thing, so any thing answers them.
#include "client/bindings/clientbindings.h"

#include "client/script/thingvalues.h"
#include "client/world/item.h"
#include "script/luainterface.h"

// Gives scripts the Item class: a static create that makes an item from an id, then methods that
// run on an existing item. Rows go in by two routes. bindScriptMethod reads the script object as
// an Item, while the local helper onThing files the row under Item but reads the object as a
// Thing.
void clientbindings::registerItem()
{
    using T = Item;
    // Stored in the Item table, with the object read as a Thing.
    const auto onThing = [](std::string_view name, auto member) {
        // The table and the object's class are chosen separately here: the row is stored for Item,
        // the call is made on a Thing. A call through a member pointer still dispatches virtually,
        // so an override in Item is reached when the member is virtual.
        g_lua.bindClassTableFunction<Item>(name, luabinder::bind_method<Thing>(member));
    };
    g_lua.registerScriptClass<T, Thing>();
    // The cast keeps the low 16 bits of the id: 3031 stays 3031, 65636 becomes 100 and -1 becomes
    // 65535.
    g_lua.bindScriptStaticFunction<T>("create", [](int32_t id) { return Item::create(static_cast<uint16_t>(id)); });
    g_lua.bindScriptMethod<T>("clone", &T::clone);
    g_lua.bindScriptMethod<T>("setCount", &T::setCount);
    g_lua.bindScriptMethod<T>("setTooltip", &T::setTooltip);
    g_lua.bindScriptMethod<T>("setTier", &T::setTier);
    g_lua.bindScriptMethod<T>("getCount", &T::getCount);
    g_lua.bindScriptMethod<T>("getSubType", &T::getSubType);
    g_lua.bindScriptMethod<T>("getCountOrSubType", &T::getCountOrSubType);
    onThing("getId", &Thing::getId);
    g_lua.bindScriptMethod<T>("getTooltip", &T::getTooltip);
    g_lua.bindScriptMethod<T>("getDurationTime", &T::getDurationTime);
    g_lua.bindScriptMethod<T>("getTier", &T::getTier);
    g_lua.bindScriptMethod<T>("getCharges", &T::getCharges);
    onThing("isStackable", &Thing::isStackable);
    onThing("isMarketable", &Thing::isMarketable);
    // registerThing has no row of this name, nor one for isDualWield.
    onThing("isFluidContainer", &Thing::isFluidContainer);
    onThing("getMarketData", &Thing::getMarketData);
    onThing("getNpcSaleData", &Thing::getNpcSaleData);
    onThing("getMeanPrice", &Thing::getMeanPrice);
    g_lua.bindScriptMethod<T>("getClothSlot", &T::getClothSlot);
    // Lua names are case-sensitive: this is hasWearOut, while the row in registerThing is spelled
    // hasWearout.
    g_lua.bindScriptMethod<T>("hasWearOut", &T::hasWearOut);
    g_lua.bindScriptMethod<T>("hasClockExpire", &T::hasClockExpire);
    g_lua.bindScriptMethod<T>("hasExpire", &T::hasExpire);
    g_lua.bindScriptMethod<T>("hasExpireStop", &T::hasExpireStop);
    g_lua.bindScriptMethod<T>("getCyclopediaType", &T::getCyclopediaType);
    g_lua.bindScriptMethod<T>("getProficiencyId", &T::getProficiencyId);
    g_lua.bindScriptMethod<T>("getWeaponType", &T::getWeaponType);
    g_lua.bindScriptMethod<T>("getMinimumLevel", &T::getMinimumLevel);
    g_lua.bindScriptMethod<T>("getImbueSlots", &T::getImbueSlots);
    g_lua.bindScriptMethod<T>("getRestrictVocation", &T::getRestrictVocation);
    onThing("isDualWield", &Thing::isDualWield);
}
