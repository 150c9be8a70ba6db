// Script interface of the user's own character.
#include "client/bindings/clientbindings.h"

#include "client/script/worldreaders.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "script/luainterface.h"

// Registers LocalPlayer as a script class derived from Player and adds the rows that belong to the
// user's own character. The setters and getters let scripts write and read its state, such as
// health, mana, skills, capacity and inventory, and the walking rows lock, start, stop and query
// movement. No create row is bound, so scripts must be handed the object from elsewhere. All rows
// work on the object the script calls them on, unlike the tables built around one global object.
void clientbindings::registerLocalPlayer()
{
    using T = LocalPlayer;
    // The second type names the base, whose script rows a LocalPlayer answers as well as its own.
    g_lua.registerScriptClass<T, Player>();
    // unlockWalk, lockWalk and isWalkLocked work on one lock. Nothing in these rows pairs a lock
    // with its unlock, so a script that locks has to see to the release itself.
    g_lua.bindScriptMethod<T>("unlockWalk", &T::unlockWalk);
    g_lua.bindScriptMethod<T>("lockWalk", &T::lockWalk);
    g_lua.bindScriptMethod<T>("isWalkLocked", &T::isWalkLocked);
    g_lua.bindScriptMethod<T>("canWalk", &T::canWalk);
    g_lua.bindScriptMethod<T>("setStates", &T::setStates);
    // The only skill setter here, set against three getters for level, base level and percent.
    g_lua.bindScriptMethod<T>("setSkill", &T::setSkill);
    // There is no setMaxHealth row, although getMaxHealth is bound below; the same holds for mana
    // and the mana shield.
    g_lua.bindScriptMethod<T>("setHealth", &T::setHealth);
    g_lua.bindScriptMethod<T>("setTotalCapacity", &T::setTotalCapacity);
    g_lua.bindScriptMethod<T>("setFreeCapacity", &T::setFreeCapacity);
    g_lua.bindScriptMethod<T>("setExperience", &T::setExperience);
    g_lua.bindScriptMethod<T>("setLevel", &T::setLevel);
    g_lua.bindScriptMethod<T>("setMana", &T::setMana);
    g_lua.bindScriptMethod<T>("setManaShield", &T::setManaShield);
    g_lua.bindScriptMethod<T>("setMagicLevel", &T::setMagicLevel);
    g_lua.bindScriptMethod<T>("setSoul", &T::setSoul);
    g_lua.bindScriptMethod<T>("setStamina", &T::setStamina);
    g_lua.bindScriptMethod<T>("setKnown", &T::setKnown);
    g_lua.bindScriptMethod<T>("setInventoryItem", &T::setInventoryItem);
    g_lua.bindScriptMethod<T>("getStates", &T::getStates);
    g_lua.bindScriptMethod<T>("getSkillLevel", &T::getSkillLevel);
    g_lua.bindScriptMethod<T>("getSkillBaseLevel", &T::getSkillBaseLevel);
    g_lua.bindScriptMethod<T>("getSkillLevelPercent", &T::getSkillLevelPercent);
    // When a member is inherited, &T::name has the type of the class that declares it, not of T.
    // The explicit <T> is what files the row under LocalPlayer.
    g_lua.bindScriptMethod<T>("getHealth", &T::getHealth);
    g_lua.bindScriptMethod<T>("getMaxHealth", &T::getMaxHealth);
    g_lua.bindScriptMethod<T>("getFreeCapacity", &T::getFreeCapacity);
    g_lua.bindScriptMethod<T>("getExperience", &T::getExperience);
    g_lua.bindScriptMethod<T>("getLevel", &T::getLevel);
    g_lua.bindScriptMethod<T>("getLevelPercent", &T::getLevelPercent);
    g_lua.bindScriptMethod<T>("getMana", &T::getMana);
    g_lua.bindScriptMethod<T>("getMaxMana", &T::getMaxMana);
    g_lua.bindScriptMethod<T>("getManaShield", &T::getManaShield);
    g_lua.bindScriptMethod<T>("getMaxManaShield", &T::getMaxManaShield);
    g_lua.bindScriptMethod<T>("getMagicLevel", &T::getMagicLevel);
    g_lua.bindScriptMethod<T>("getMagicLevelPercent", &T::getMagicLevelPercent);
    g_lua.bindScriptMethod<T>("getSoul", &T::getSoul);
    g_lua.bindScriptMethod<T>("getStamina", &T::getStamina);
    // This table has no setter for the training, boost and regeneration times, so through these
    // rows a script can only read them.
    g_lua.bindScriptMethod<T>("getOfflineTrainingTime", &T::getOfflineTrainingTime);
    g_lua.bindScriptMethod<T>("getStoreExpBoostTime", &T::getStoreExpBoostTime);
    g_lua.bindScriptMethod<T>("getRegenerationTime", &T::getRegenerationTime);
    g_lua.bindScriptMethod<T>("getBaseMagicLevel", &T::getBaseMagicLevel);
    g_lua.bindScriptMethod<T>("getTotalCapacity", &T::getTotalCapacity);
    g_lua.bindScriptMethod<T>("getBaseCapacity", &T::getBaseCapacity);
    g_lua.bindScriptMethod<T>("getInventoryItem", &T::getInventoryItem);
    g_lua.bindScriptMethod<T>("hasEquippedItemId", &T::hasEquippedItemId);
    g_lua.bindScriptMethod<T>("getInventoryCount", &T::getInventoryCount);
    // The player's own vocation, not the creature vocation: the object is read as a Player.
    g_lua.bindClassTableFunction<T>("getVocation", luabinder::bind_method<Player>(&Player::getVocation));
    g_lua.bindScriptMethod<T>("getBlessings", &T::getBlessings);
    g_lua.bindScriptMethod<T>("isPremium", &T::isPremium);
    g_lua.bindScriptMethod<T>("isKnown", &T::isKnown);
    // The lambda has no return statement, so a script gets no value back from preWalk. The
    // direction arrives as a number from 0 to 255 and is passed on as it is.
    g_lua.bindScriptMethod<T>("preWalk", [](T* player, uint8_t direction) { player->preWalk(direction); });
    g_lua.bindScriptMethod<T>("hasSight", &T::hasSight);
    g_lua.bindScriptMethod<T>("isAutoWalking", &T::isAutoWalking);
    g_lua.bindScriptMethod<T>("stopAutoWalk", &T::stopAutoWalk);
    g_lua.bindScriptMethod<T>("isServerWalking", &T::isServerWalking);
    g_lua.bindScriptMethod<T>("isPreWalking", &T::isPreWalking);
    g_lua.bindScriptMethod<T>("isSupplyStashAvailable", &T::isSupplyStashAvailable);
    g_lua.bindScriptMethod<T>("autoWalk", &T::autoWalk);
    g_lua.bindScriptMethod<T>("getResourceBalance", &T::getResourceBalance);
    g_lua.bindScriptMethod<T>("setResourceBalance", &T::setResourceBalance);
    g_lua.bindScriptMethod<T>("getTotalMoney", &T::getTotalMoney);
    g_lua.bindScriptMethod<T>("getHarmony", &T::getHarmony);
    g_lua.bindScriptMethod<T>("isSerene", &T::isSerene);
}
