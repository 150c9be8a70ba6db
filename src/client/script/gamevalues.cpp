// Pushes of the session's records.
#include "client/script/gamevalues.h"

#include <string>

#include "client/client.h"
#include "client/script/worldvalues.h"
#include "client/world/item.h"
#include "script/luainterface.h"

namespace {

// Turns session records into Lua tables on the shared g_lua stack. The small field writers push
// one value and store it under a key of the table below it, and the pushScriptValue overloads
// build whole records from them. A writer must leave the stack as it found it, because
// setField(-2, key) and rawSeti take the top value and write to the table beneath. Each overload
// leaves one finished table and returns 1 for it. Keys written under a condition read as nil in
// scripts when it fails. Store pages also depend on the session's client version, which picks one
// of two offer layouts.
void setNumberField(const char* key, double value)
{
    // A double holds whole numbers exactly up to 2^53, so a 32-bit field passes unchanged and
    // unsigned: 4294967295 stays 4294967295.
    g_lua.pushNumber(value);
    g_lua.setField(-2, key);
}

// Counters the server sends as u32 that scripts read as signed 32-bit numbers (all ones is -1).
void setSignedField(const char* key, uint32_t value)
{
    // The cast keeps the 32 bits and reads them as signed: 4294967290 becomes -6, while values up
    // to 2147483647 stay as they are.
    g_lua.pushInteger(static_cast<int32_t>(value));
    g_lua.setField(-2, key);
}

void setStringField(const char* key, const std::string& value)
{
    g_lua.pushString(value);
    g_lua.setField(-2, key);
}

// Builds an array of {key, value} pairs and not one keyed table, so duplicate keys survive and the
// vector's order is kept. An empty vector still yields an empty table.
void setDescriptionsField(const char* key, const std::vector<DescriptionPair>& descriptions)
{
    g_lua.createTable(static_cast<int>(descriptions.size()), 0);
    int index = 0;
    for (const DescriptionPair& pair : descriptions) {
        // The stack now holds record, list and pair: the two string writers fill the pair, and
        // rawSeti then moves it into the list.
        g_lua.createTable(0, 2);
        setStringField("key", pair.key);
        setStringField("value", pair.value);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, key);
}

// Leaves its table on the stack for the caller, who either returns it as a result or stores it as
// a list entry. typeKey only changes the key that inspectionType goes out under.
void pushItemDetail(const ItemDetailData& data, const char* typeKey, bool withId)
{
    g_lua.createTable(0, 6);
    setNumberField(typeKey, data.inspectionType);
    if (withId) {
        g_lua.pushInteger(data.creatureId);
        g_lua.setField(-2, "creatureId");
    }
    setStringField("name", data.name);
    // An empty item goes out as nil, which leaves the key absent. The push must still put exactly
    // one value on the stack, or setField would take the wrong slot.
    pushScriptValue(data.item);
    g_lua.setField(-2, "item");
    pushScriptValue(data.imbuements);
    g_lua.setField(-2, "imbuements");
    setDescriptionsField("descriptions", data.descriptions);
}

// Levels are compared with a strict greater-than: at 1 neither group is written, at 2 charmValue
// to mitigation appear, and from 3 the combat table and the location join them.
constexpr int kCharmLevel = 1;
constexpr int kCombatLevel = 2;

} // namespace

int pushScriptValue(const UnjustifiedPoints& points)
{
    // Keys set in the order scripts list them.
    g_lua.createTable(0, 7);
    setNumberField("killsDay", points.killsDay);
    setNumberField("killsDayRemaining", points.killsDayRemaining);
    setNumberField("killsWeek", points.killsWeek);
    setNumberField("killsWeekRemaining", points.killsWeekRemaining);
    setNumberField("killsMonth", points.killsMonth);
    setNumberField("killsMonthRemaining", points.killsMonthRemaining);
    setNumberField("skullTime", points.skullTime);
    return 1;
}

int pushScriptValue(const NpcChatWindowData& data)
{
    g_lua.createTable(0, 2);
    g_lua.createTable(static_cast<int>(data.npcIds.size()), 0);
    int index = 0;
    for (const uint32_t id : data.npcIds) {
        // Pushed as an unsigned number, so an id above 2147483647 stays positive here.
        g_lua.pushNumber(id);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, "npcIds");
    g_lua.createTable(static_cast<int>(data.buttons.size()), 0);
    // Restarted so the buttons count from 1; with two npcIds the first button would otherwise land
    // at 3 and ipairs would stop before reaching it.
    index = 0;
    for (const NpcChatWindowButton& button : data.buttons) {
        g_lua.createTable(0, 2);
        setNumberField("id", button.id);
        g_lua.pushString(button.text);
        g_lua.setField(-2, "text");
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, "buttons");
    return 1;
}

// Scripts read these by position: 1 name, 2 status, 3 description, 4 iconId, 5 notifyLogin, 6
// groupIds. A new value belongs at the end, since inserting one would shift the later positions.
int pushScriptValue(const VipEntry& entry)
{
    g_lua.createTable(6, 0);
    int i = 0;
    pushScriptValue(entry.name);
    g_lua.rawSeti(++i);
    pushScriptValue(entry.status);
    g_lua.rawSeti(++i);
    pushScriptValue(entry.description);
    g_lua.rawSeti(++i);
    pushScriptValue(entry.iconId);
    g_lua.rawSeti(++i);
    pushScriptValue(entry.notifyLogin);
    g_lua.rawSeti(++i);
    pushScriptValue(entry.groupIds);
    g_lua.rawSeti(++i);
    return 1;
}

int pushScriptValue(const BestiaryMonsterData& data)
{
    // Sized for the fullest case: eleven plain fields, the loot, seven fields from level 2 and two
    // from level 3 make 21. It is only a preallocation hint, so lower levels just leave room
    // unused.
    g_lua.createTable(0, 21);
    setNumberField("id", data.id);
    setStringField("class", data.className);
    setNumberField("currentLevel", data.currentLevel);
    setNumberField("AnimusMasteryPoints", data.AnimusMasteryPoints);
    setNumberField("AnimusMasteryBonus", data.AnimusMasteryBonus);
    setSignedField("killCounter", data.killCounter);
    setNumberField("thirdDifficulty", data.thirdDifficulty);
    setNumberField("secondUnlock", data.secondUnlock);
    setNumberField("lastProgressKillCount", data.lastProgressKillCount);
    setNumberField("difficulty", data.difficulty);
    // Scripts look keys up letter by letter, so "ocorrence" here and "diffculty" in the loot
    // entries must keep their spelling unless the scripts change with them.
    setNumberField("ocorrence", data.ocorrence);

    g_lua.createTable(static_cast<int>(data.loot.size()), 0);
    int index = 0;
    for (const BestiaryLootEntry& entry : data.loot) {
        g_lua.createTable(0, 5);
        setNumberField("itemId", entry.itemId);
        setNumberField("diffculty", entry.diffculty);
        setNumberField("specialEvent", entry.specialEvent);
        setStringField("name", entry.name);
        setNumberField("amount", entry.amount);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, "loot");

    if (data.currentLevel > kCharmLevel) {
        setNumberField("charmValue", data.charmValue);
        setNumberField("attackMode", data.attackMode);
        setSignedField("maxHealth", data.maxHealth);
        setSignedField("experience", data.experience);
        setNumberField("speed", data.speed);
        setNumberField("armor", data.armor);
        setNumberField("mitigation", data.mitigation);
    }
    if (data.currentLevel > kCombatLevel) {
        g_lua.createTable(0, static_cast<int>(data.combat.size()));
        for (const auto& [element, value] : data.combat) {
            g_lua.pushInteger(value);
            // Lua arrays start at 1, so element 0 lands at index 1 and element 5 at 6. The index
            // comes from the element and not from a running count, so an element missing from the
            // data leaves a hole and the table's length cannot be relied on.
            g_lua.rawSeti(element + 1);
        }
        g_lua.setField(-2, "combat");
        setStringField("location", data.location);
    }
    return 1;
}

int pushScriptValue(const ItemDetailData& data)
{
    pushItemDetail(data, "inspectionType", true);
    return 1;
}

int pushScriptValue(const CharacterInspectionData& data)
{
    g_lua.createTable(0, 6);
    setNumberField("inspectionType", data.inspectionType);
    g_lua.pushInteger(data.creatureId);
    g_lua.setField(-2, "creatureId");
    g_lua.createTable(static_cast<int>(data.inventoryItems.size()), 0);
    int index = 0;
    for (const ItemDetailData& entry : data.inventoryItems) {
        // An equipment entry leaves out its own creatureId and puts its inspectionType under
        // "slot"; the creatureId of the inspection stands once in the outer table.
        pushItemDetail(entry, "slot", false);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, "inventoryItems");
    setStringField("playerName", data.playerName);
    pushScriptValue(data.outfit);
    g_lua.setField(-2, "outfit");
    setDescriptionsField("playerDescriptions", data.playerDescriptions);
    return 1;
}

namespace {

void setBooleanField(const char* key, bool value)
{
    g_lua.pushBoolean(value);
    g_lua.setField(-2, key);
}

// Goes through lua_Integer instead of double. The parameter is signed, so an unsigned amount above
// 2^63 - 1 would arrive negative.
void setIntegerField(const char* key, int64_t value)
{
    g_lua.pushInteger(static_cast<lua_Integer>(value));
    g_lua.setField(-2, key);
}

void setStringsField(const char* key, const std::vector<std::string>& strings)
{
    pushScriptValue(strings);
    g_lua.setField(-2, key);
}

// push must leave exactly one value per element, since rawSeti takes the top value and writes to
// the table below. As a template parameter it accepts a plain function such as pushBanner as well
// as a lambda that captures the layout flag. An empty vector gives an empty table, not nil.
template<typename T, typename Push>
void setArrayField(const char* key, const std::vector<T>& values, Push push)
{
    g_lua.createTable(static_cast<int>(values.size()), 0);
    int index = 0;
    for (const T& value : values) {
        push(value);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, key);
}

// The offer tables changed with the store of this client version; the version is the session's.
constexpr uint16_t kClientNewOfferTables = 1310;

// Without a game session this is false, so a page pushed then takes the older layout. The bound is
// inclusive: 1310 gives the new layout, 1309 the older one.
bool newOfferTables()
{
    const GameService* game = g_client.getGame();
    return game && game->getClientVersion() >= kClientNewOfferTables;
}

constexpr uint8_t kStoreStateWithDates = 2;

void pushSubOffer(const StoreSubOffer& sub, bool newLayout)
{
    g_lua.createTable(0, 14);
    setIntegerField("id", sub.id);
    setNumberField("count", sub.count);
    setIntegerField("price", sub.price);
    setNumberField("coinType", sub.coinType);
    setBooleanField("disabled", sub.disabled);
    // Both reason keys exist only on a disabled sub-offer, so scripts have to test "disabled"
    // before reading them.
    if (sub.disabled) {
        setNumberField("disabledReason", sub.disabledReason);
        setNumberField("reasonIdDisable", sub.reasonIdDisable);
    }
    setNumberField("state", sub.state);
    // In other states validUntil and basePrice are absent, not zero.
    if (sub.state == kStoreStateWithDates) {
        setIntegerField("validUntil", sub.validUntil);
        setIntegerField("basePrice", sub.basePrice);
    }
    // Only the older layout describes each sub-offer on its own; in the new one these four keys
    // are missing.
    if (!newLayout) {
        setStringField("name", sub.name);
        setStringField("description", sub.description);
        setStringsField("icons", sub.icons);
        setStringField("parent", sub.parent);
    }
}

// Keys and values are matched by position, so an array passed here must list head, body, legs and
// feet in that order; a swapped pair would exchange two values without any error.
void setLookFields(uint8_t head, uint8_t body, uint8_t legs, uint8_t feet, const char* const keys[4])
{
    setNumberField(keys[0], head);
    setNumberField(keys[1], body);
    setNumberField(keys[2], legs);
    setNumberField(keys[3], feet);
}

constexpr const char* kOutfitKeys[4] = {"outfitHead", "outfitBody", "outfitLegs", "outfitFeet"};
constexpr const char* kHomeLookKeys[4] = {"lookHead", "lookBody", "lookLegs", "lookFeet"};

void pushStoreOffer(const StoreOffer& offer, bool newLayout)
{
    g_lua.createTable(0, 24);
    setStringField("name", offer.name);
    setArrayField("subOffers", offer.subOffers, [newLayout](const StoreSubOffer& sub) { pushSubOffer(sub, newLayout); });
    // In the new layout id, price and the disabled state are found only in the sub-offers; the
    // older one also gives them on the offer itself.
    if (newLayout) {
        setBooleanField("configurable", offer.configurable);
    } else {
        setStringField("description", offer.description);
        setIntegerField("id", offer.id);
        setIntegerField("price", offer.price);
        setNumberField("state", offer.state);
        setIntegerField("stateNewUntil", offer.stateNewUntil);
        setIntegerField("basePrice", offer.basePrice);
        setBooleanField("disabled", offer.disabled);
        // This reason is written as text, whereas a sub-offer's reasonIdDisable is a number, so
        // scripts cannot treat the two alike.
        if (offer.disabled)
            setStringField("reasonIdDisable", offer.reasonIdDisable);
    }
    setNumberField("type", offer.type);
    // The type decides which detail keys exist; a type without a case gets only the common fields,
    // so scripts should branch on "type" first.
    switch (offer.type) {
        case StoreOfferIcon:
            setStringField("icon", offer.icon);
            break;
        case StoreOfferMount:
            setNumberField("mountId", offer.mountId);
            break;
        case StoreOfferOutfit:
            setNumberField("outfitId", offer.outfitId);
            setLookFields(offer.outfitHead, offer.outfitBody, offer.outfitLegs, offer.outfitFeet, kOutfitKeys);
            break;
        case StoreOfferItem:
            setNumberField("itemId", offer.itemId);
            break;
        case StoreOfferSexOutfit:
            setNumberField("sex", offer.sex);
            setNumberField("maleOutfitId", offer.maleOutfitId);
            setNumberField("femaleOutfitId", offer.femaleOutfitId);
            setLookFields(offer.outfitHead, offer.outfitBody, offer.outfitLegs, offer.outfitFeet, kOutfitKeys);
            break;
        default:
            break;
    }
    setNumberField("tryOnType", offer.tryOnType);
    setNumberField("collection", offer.collection);
    setNumberField("popularityScore", offer.popularityScore);
    setIntegerField("stateNewUntil", offer.stateNewUntil);
    setNumberField("productsCapacity", offer.productsCapacity);
}

void pushHomeOffer(const StoreHomeOffer& offer)
{
    g_lua.createTable(0, 17);
    setStringField("name", offer.name);
    setNumberField("unknownByte", offer.unknownByte);
    setIntegerField("id", offer.id);
    setNumberField("unknownU16", offer.unknownU16);
    setIntegerField("price", offer.price);
    setNumberField("coinType", offer.coinType);
    setNumberField("disabledReasonIndex", offer.disabledReasonIndex);
    setNumberField("unknownByte2", offer.unknownByte2);
    setNumberField("type", offer.type);
    switch (offer.type) {
        case StoreOfferIcon:
            setStringField("icon", offer.icon);
            break;
        case StoreOfferMount:
            setNumberField("mountClientId", offer.mountClientId);
            break;
        case StoreOfferItem:
            setNumberField("itemType", offer.itemType);
            break;
        case StoreOfferOutfit:
            setNumberField("sexId", offer.sexId);
            // The look values get a table of their own here, while a StoreOffer writes them flat.
            // It must be stored with setField before the common fields follow, or those would land
            // inside it.
            g_lua.createTable(0, 4);
            setLookFields(offer.lookHead, offer.lookBody, offer.lookLegs, offer.lookFeet, kHomeLookKeys);
            g_lua.setField(-2, "outfit");
            break;
        default:
            break;
    }
    setNumberField("tryOnType", offer.tryOnType);
    setNumberField("collection", offer.collection);
    setNumberField("popularityScore", offer.popularityScore);
    setIntegerField("stateNewUntil", offer.stateNewUntil);
    setNumberField("userConfiguration", offer.userConfiguration);
    setNumberField("productsCapacity", offer.productsCapacity);
}

void pushBanner(const StoreBanner& banner)
{
    g_lua.createTable(0, 5);
    setStringField("image", banner.image);
    setNumberField("bannerType", banner.bannerType);
    setIntegerField("offerId", banner.offerId);
    setNumberField("unknownByte1", banner.unknownByte1);
    setNumberField("unknownByte2", banner.unknownByte2);
}

} // namespace

int pushScriptValue(const StoreCategory& category)
{
    g_lua.createTable(0, 5);
    setStringField("name", category.name);
    // A top category has no "parent" key at all, so scripts test for nil and not for an empty
    // string.
    if (!category.parent.empty())
        setStringField("parent", category.parent);
    setNumberField("state", category.state);
    setStringsField("icons", category.icons);
    // The tree is one level deep: a sub-category never lists children of its own, whatever it holds.
    static const std::vector<StoreCategory> kNoChildren;
    // A category with a parent gets an empty array, which keeps the key loopable for scripts and
    // ends the recursion that runs through the lambda.
    setArrayField("subCategories", category.parent.empty() ? category.subCategories : kNoChildren,
                  [](const StoreCategory& child) { pushScriptValue(child); });
    return 1;
}

int pushScriptValue(const StoreData& data)
{
    // Read once so that all offers of the page share one layout.
    const bool newLayout = newOfferTables();
    const bool home = data.categoryName == StoreData::kHomePage;
    g_lua.createTable(0, 8);
    setStringField("categoryName", data.categoryName);
    setIntegerField("redirectId", data.redirectId);
    setStringsField("menuFilter", data.menuFilter);
    setStringsField("disableReasons", data.disableReasons);
    if (home) {
        // The Home page's offers: its home offers, or on a store before 1291 the products it carried.
        g_lua.createTable(static_cast<int>(data.homeOffers.size() + data.offers.size()), 0);
        // One running index joins both lists under "offers": 2 home offers and 3 products take
        // slots 1-2 and 3-5. The entries keep the form of their own list, so keys such as
        // "subOffers" exist only on the products.
        int index = 0;
        for (const StoreHomeOffer& offer : data.homeOffers) {
            pushHomeOffer(offer);
            g_lua.rawSeti(++index);
        }
        for (const StoreOffer& offer : data.offers) {
            pushStoreOffer(offer, newLayout);
            g_lua.rawSeti(++index);
        }
        g_lua.setField(-2, "offers");
        setArrayField("banners", data.banners, pushBanner);
        setNumberField("bannerDelay", data.bannerDelay);
    } else {
        setArrayField("offers", data.offers, [newLayout](const StoreOffer& offer) { pushStoreOffer(offer, newLayout); });
    }
    // On any other page the key is absent, which a script's truth test reads the same as false.
    if (data.categoryName == StoreData::kSearchPage)
        setBooleanField("tooManyResults", data.tooManyResults);
    return 1;
}
