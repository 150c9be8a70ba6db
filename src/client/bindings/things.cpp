// Script interface of the thing-type catalogue (g_things) and of the class ThingType.
#include "client/bindings/clientbindings.h"

#include "client/script/thingvalues.h"
#include "client/things/thingtypemanager.h"
#include "script/luainterface.h"

// Gives scripts the catalogue of thing types and the types themselves. The catalogue is one global
// object behind a table: scripts have it load its data files, then look types up by id, attribute
// or proficiency. The types are objects of the class ThingType, whose rows answer for the
// particular type they are called on. Data thus flows from the load rows into the catalogue, and
// from there to scripts through the lookups, so a lookup made before loading has no file data to
// draw on.
void clientbindings::registerThings()
{
    constexpr std::string_view t = "g_things";
    // The rows keep using this pointer whenever a script calls them, so the object has to outlive
    // the script state.
    ThingTypeManager* const things = &g_things;
    g_lua.createGlobalTable(t);
    // There are several separate loaders, and these rows impose no order among them; the calling
    // script decides which to run and when.
    g_lua.bindScriptSingletonMethod(t, "loadAppearances", &ThingTypeManager::loadAppearances, things);
    g_lua.bindScriptSingletonMethod(t, "loadStaticData", &ThingTypeManager::loadStaticData, things);
    g_lua.bindScriptSingletonMethod(t, "resolveProficienciesFile", &ThingTypeManager::resolveProficienciesFile, things);
    g_lua.bindScriptSingletonMethod(t, "loadDat", &ThingTypeManager::loadDat, things);
    g_lua.bindScriptSingletonMethod(t, "loadQxml", &ThingTypeManager::loadQxml, things);
    // Speaks for the dat file by name; there is no matching query here for appearances, static
    // data or qxml.
    g_lua.bindScriptSingletonMethod(t, "isDatLoaded", &ThingTypeManager::isDatLoaded, things);
    g_lua.bindScriptSingletonMethod(t, "getDatSignature", &ThingTypeManager::getDatSignature, things);
    g_lua.bindScriptSingletonMethod(t, "getContentRevision", &ThingTypeManager::getContentRevision, things);
    // Asks for a single type, while getThingTypes and findThingTypeByAttr are the rows for
    // several.
    g_lua.bindScriptSingletonMethod(t, "getThingType", &ThingTypeManager::getThingType, things);
    g_lua.bindScriptSingletonMethod(t, "getThingTypes", &ThingTypeManager::getThingTypes, things);
    g_lua.bindScriptSingletonMethod(t, "findThingTypeByAttr", &ThingTypeManager::findThingTypeByAttr, things);
    g_lua.bindScriptSingletonMethod(t, "getProficiencyThings", &ThingTypeManager::getProficiencyThings, things);
    g_lua.bindScriptSingletonMethod(t, "getCyclopediaItemName", &ThingTypeManager::getCyclopediaItemName, things);
    g_lua.bindScriptSingletonMethod(t, "getRaceData", &ThingTypeManager::getRaceData, things);
    g_lua.bindScriptSingletonMethod(t, "getRacesByName", &ThingTypeManager::getRacesByName, things);
    g_lua.bindScriptSingletonMethod(t, "getProficienciesFile", &ThingTypeManager::getProficienciesFile, things);
}

// Binds the queries on one thing type. Nearly every row reads; setPathable is the only setter.
// Many names also appear in registerThing, where the question is put to a thing instead of its
// type, so a property added for scripts may need a row in each function.
void clientbindings::registerThingType()
{
    using T = ThingType;
    // The base is LuaObject, not Thing: a type is no thing, and Thing's rows such as getPosition
    // or getTile do not apply to it.
    g_lua.registerScriptClass<T, LuaObject>();
    // Makes a default-constructed type under shared ownership. The lambda does nothing else: it
    // neither loads data into the type nor enters it in the catalogue.
    g_lua.bindScriptStaticFunction<T>("create", [] { return std::make_shared<ThingType>(); });
    g_lua.bindScriptMethod<T>("getId", &T::getId);
    g_lua.bindScriptMethod<T>("getClothSlot", &T::getClothSlot);
    g_lua.bindScriptMethod<T>("getCategory", &T::getCategory);
    // Size and displacement can each be read whole or by part: getWidth and getHeight for the
    // size, getDisplacementX and getDisplacementY for the displacement.
    g_lua.bindScriptMethod<T>("getSize", &T::getSize);
    g_lua.bindScriptMethod<T>("getWidth", &T::getWidth);
    g_lua.bindScriptMethod<T>("getHeight", &T::getHeight);
    g_lua.bindScriptMethod<T>("getDisplacement", &T::getDisplacement);
    g_lua.bindScriptMethod<T>("getDisplacementX", &T::getDisplacementX);
    g_lua.bindScriptMethod<T>("getDisplacementY", &T::getDisplacementY);
    g_lua.bindScriptMethod<T>("getRealSize", &T::getRealSize);
    g_lua.bindScriptMethod<T>("getLayers", &T::getLayers);
    g_lua.bindScriptMethod<T>("getNumPatternX", &T::getNumPatternX);
    g_lua.bindScriptMethod<T>("getNumPatternY", &T::getNumPatternY);
    g_lua.bindScriptMethod<T>("getNumPatternZ", &T::getNumPatternZ);
    g_lua.bindScriptMethod<T>("getAnimationPhases", &T::getAnimationPhases);
    g_lua.bindScriptMethod<T>("getGroundSpeed", &T::getGroundSpeed);
    g_lua.bindScriptMethod<T>("getMaxTextLength", &T::getMaxTextLength);
    g_lua.bindScriptMethod<T>("getLight", &T::getLight);
    g_lua.bindScriptMethod<T>("getMinimapColor", &T::getMinimapColor);
    g_lua.bindScriptMethod<T>("getLensHelp", &T::getLensHelp);
    g_lua.bindScriptMethod<T>("getElevation", &T::getElevation);
    g_lua.bindScriptMethod<T>("isGround", &T::isGround);
    g_lua.bindScriptMethod<T>("isGroundBorder", &T::isGroundBorder);
    g_lua.bindScriptMethod<T>("isOnBottom", &T::isOnBottom);
    g_lua.bindScriptMethod<T>("isOnTop", &T::isOnTop);
    g_lua.bindScriptMethod<T>("isContainer", &T::isContainer);
    g_lua.bindScriptMethod<T>("isStackable", &T::isStackable);
    g_lua.bindScriptMethod<T>("isForceUse", &T::isForceUse);
    g_lua.bindScriptMethod<T>("isMultiUse", &T::isMultiUse);
    g_lua.bindScriptMethod<T>("isWritable", &T::isWritable);
    g_lua.bindScriptMethod<T>("isChargeable", &T::isChargeable);
    g_lua.bindScriptMethod<T>("isWritableOnce", &T::isWritableOnce);
    g_lua.bindScriptMethod<T>("isFluidContainer", &T::isFluidContainer);
    g_lua.bindScriptMethod<T>("isSplash", &T::isSplash);
    // registerThing has no row for this or for isNotPathable, so a script that holds a thing has
    // to ask its type. Both are negative questions: true means the way is barred.
    g_lua.bindScriptMethod<T>("isNotWalkable", &T::isNotWalkable);
    g_lua.bindScriptMethod<T>("isNotMoveable", &T::isNotMoveable);
    g_lua.bindScriptMethod<T>("blockProjectile", &T::blockProjectile);
    g_lua.bindScriptMethod<T>("isNotPathable", &T::isNotPathable);
    // Changes the type object itself, not one thing on the map, so the effect reaches whatever
    // consults this type afterwards.
    g_lua.bindScriptMethod<T>("setPathable", &T::setPathable);
    g_lua.bindScriptMethod<T>("isPickupable", &T::isPickupable);
    g_lua.bindScriptMethod<T>("isHangable", &T::isHangable);
    g_lua.bindScriptMethod<T>("isHookSouth", &T::isHookSouth);
    // registerThing binds isHookSouth but not this one.
    g_lua.bindScriptMethod<T>("isHookEast", &T::isHookEast);
    g_lua.bindScriptMethod<T>("isRotateable", &T::isRotateable);
    // The has-queries for light, displacement, elevation, minimap colour and lens help stand
    // beside getters for the values, so a script can ask whether a value is there before it reads
    // it.
    g_lua.bindScriptMethod<T>("hasLight", &T::hasLight);
    g_lua.bindScriptMethod<T>("isDontHide", &T::isDontHide);
    g_lua.bindScriptMethod<T>("isTranslucent", &T::isTranslucent);
    g_lua.bindScriptMethod<T>("hasDisplacement", &T::hasDisplacement);
    g_lua.bindScriptMethod<T>("hasElevation", &T::hasElevation);
    g_lua.bindScriptMethod<T>("hasFloorChange", &T::hasFloorChange);
    g_lua.bindScriptMethod<T>("isLyingCorpse", &T::isLyingCorpse);
    g_lua.bindScriptMethod<T>("isAnimateAlways", &T::isAnimateAlways);
    // Written with a capital M in the middle, whereas the getter is getMinimapColor; Lua treats
    // the two spellings as different names.
    g_lua.bindScriptMethod<T>("hasMiniMapColor", &T::hasMiniMapColor);
    g_lua.bindScriptMethod<T>("hasLensHelp", &T::hasLensHelp);
    g_lua.bindScriptMethod<T>("isFullGround", &T::isFullGround);
    g_lua.bindScriptMethod<T>("isIgnoreLook", &T::isIgnoreLook);
    g_lua.bindScriptMethod<T>("isCloth", &T::isCloth);
    g_lua.bindScriptMethod<T>("isMarketable", &T::isMarketable);
    // This row and the two after it are bound under the same names for Thing and Item, so a script
    // can ask a type, a thing or an item in the same way.
    g_lua.bindScriptMethod<T>("getMarketData", &T::getMarketData);
    g_lua.bindScriptMethod<T>("getNpcSaleData", &T::getNpcSaleData);
    g_lua.bindScriptMethod<T>("getMeanPrice", &T::getMeanPrice);
    g_lua.bindScriptMethod<T>("isUsable", &T::isUsable);
    g_lua.bindScriptMethod<T>("isWrapable", &T::isWrapable);
    g_lua.bindScriptMethod<T>("isUnwrapable", &T::isUnwrapable);
    g_lua.bindScriptMethod<T>("isTopEffect", &T::isTopEffect);
    g_lua.bindScriptMethod<T>("getSprites", &T::getSprites);
    g_lua.bindScriptMethod<T>("hasAttribute", &T::hasAttribute);
    g_lua.bindScriptMethod<T>("getClassification", &T::getClassification);
    g_lua.bindScriptMethod<T>("hasWearOut", &T::hasWearOut);
    g_lua.bindScriptMethod<T>("hasClockExpire", &T::hasClockExpire);
    g_lua.bindScriptMethod<T>("hasExpire", &T::hasExpire);
    g_lua.bindScriptMethod<T>("hasExpireStop", &T::hasExpireStop);
    g_lua.bindScriptMethod<T>("isPodium", &T::isPodium);
    g_lua.bindScriptMethod<T>("getDefaultAction", &T::getDefaultAction);
    g_lua.bindScriptMethod<T>("getName", &T::getName);
    g_lua.bindScriptMethod<T>("getDescription", &T::getDescription);
    g_lua.bindScriptMethod<T>("isAmmo", &T::isAmmo);
    g_lua.bindScriptMethod<T>("isDualWield", &T::isDualWield);
    // A script can test this before it reads the gem's quality and vocation ids through the next
    // two rows.
    g_lua.bindScriptMethod<T>("hasSkillWheelGem", &T::hasSkillWheelGem);
    g_lua.bindScriptMethod<T>("getSkillWheelGemQualityId", &T::getSkillWheelGemQualityId);
    g_lua.bindScriptMethod<T>("getSkillWheelGemVocationId", &T::getSkillWheelGemVocationId);
    g_lua.bindScriptMethod<T>("getCyclopediaType", &T::getCyclopediaType);
    g_lua.bindScriptMethod<T>("getProficiencyId", &T::getProficiencyId);
    g_lua.bindScriptMethod<T>("getWeaponType", &T::getWeaponType);
    g_lua.bindScriptMethod<T>("getMinimumLevel", &T::getMinimumLevel);
    g_lua.bindScriptMethod<T>("getImbueSlots", &T::getImbueSlots);
    g_lua.bindScriptMethod<T>("getRestrictVocation", &T::getRestrictVocation);
}
