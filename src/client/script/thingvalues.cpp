// Pushes of the thing-type records.
#include "client/script/thingvalues.h"

#include "client/client.h"
#include "script/luainterface.h"

namespace {

// Outfit keys that only exist while their game feature is on.
constexpr uint16_t kFeatureAddons = 44;
constexpr uint16_t kFeatureMounts = 12;
constexpr uint16_t kFeatureFamiliars = 123;
constexpr uint16_t kFeatureWingsAuras = 118;

// With no game object the answer is false, so the gated keys are left out instead of the call
// dereferencing null.
bool gameFeature(uint16_t feature)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(feature);
}

// Leaves the finished table on top of the stack and returns no count, unlike the pushScriptValue
// writers: the caller must store or pop it. The 8 only reserves room; with all four features on,
// the table holds 13 keys.
void pushRaceLook(const RaceLook& look)
{
    g_lua.createTable(0, 8);
    g_lua.pushNumber(look.type);
    g_lua.setField(-2, "type");
    g_lua.pushNumber(look.auxType);
    g_lua.setField(-2, "auxType");
    // With the feature off the key is absent, so a script reads nil and not 0.
    if (gameFeature(kFeatureAddons)) {
        g_lua.pushNumber(look.addons);
        g_lua.setField(-2, "addons");
    }
    g_lua.pushNumber(look.head);
    g_lua.setField(-2, "head");
    g_lua.pushNumber(look.body);
    g_lua.setField(-2, "body");
    g_lua.pushNumber(look.legs);
    g_lua.setField(-2, "legs");
    g_lua.pushNumber(look.feet);
    g_lua.setField(-2, "feet");
    // A race wears no mount, familiar, wings, aura, effect or shader.
    if (gameFeature(kFeatureMounts)) {
        g_lua.pushNumber(0);
        g_lua.setField(-2, "mount");
    }
    if (gameFeature(kFeatureFamiliars)) {
        g_lua.pushNumber(0);
        g_lua.setField(-2, "familiar");
    }
    if (gameFeature(kFeatureWingsAuras)) {
        // These three are numeric and share one loop; "shaders" is a text field and is set apart.
        // One feature brings all four keys.
        for (const char* key : {"wings", "effects", "auras"}) {
            g_lua.pushNumber(0);
            g_lua.setField(-2, key);
        }
        g_lua.pushString("");
        g_lua.setField(-2, "shaders");
    }
}

} // namespace

// Each push is followed by setField(-2, key), which takes the value off the top and stores it in
// the table beneath, so the table alone remains and 1 is the right count. restrictVocation goes
// out as a plain number; the appearances import fills it as a bit mask, where professions 1 and 3
// give 1 + 4 = 5.
int pushScriptValue(const MarketData& market)
{
    g_lua.createTable(0, 6);
    g_lua.pushNumber(market.category);
    g_lua.setField(-2, "category");
    g_lua.pushString(market.name);
    g_lua.setField(-2, "name");
    g_lua.pushNumber(market.requiredLevel);
    g_lua.setField(-2, "requiredLevel");
    g_lua.pushNumber(market.restrictVocation);
    g_lua.setField(-2, "restrictVocation");
    g_lua.pushNumber(market.showAs);
    g_lua.setField(-2, "showAs");
    g_lua.pushNumber(market.tradeAs);
    g_lua.setField(-2, "tradeAs");
    return 1;
}

// Writes a single offer. A list of them relies on this leaving exactly one value, since the
// generic list push stores one element per call.
int pushScriptValue(const NPCData& offer)
{
    g_lua.createTable(0, 6);
    g_lua.pushString(offer.name);
    g_lua.setField(-2, "name");
    g_lua.pushString(offer.location);
    g_lua.setField(-2, "location");
    g_lua.pushNumber(offer.salePrice);
    g_lua.setField(-2, "salePrice");
    g_lua.pushNumber(offer.buyPrice);
    g_lua.setField(-2, "buyPrice");
    g_lua.pushNumber(offer.currencyObjectTypeId);
    g_lua.setField(-2, "currencyObjectTypeId");
    g_lua.pushString(offer.currencyQuestFlagDisplayName);
    g_lua.setField(-2, "currencyQuestFlagDisplayName");
    return 1;
}

int pushScriptValue(const RaceType& race)
{
    g_lua.createTable(0, 6);
    g_lua.pushNumber(race.raceId);
    g_lua.setField(-2, "raceId");
    g_lua.pushString(race.name);
    g_lua.setField(-2, "name");
    // The look's table is left on top, just where a pushed number would be, so the setField that
    // follows stores it in the race table at -2.
    pushRaceLook(race.outfit);
    g_lua.setField(-2, "outfit");
    g_lua.pushNumber(race.category);
    g_lua.setField(-2, "category");
    // Category is pushed whatever this flag says, so a script must look at hasCategory before it
    // relies on the number.
    g_lua.pushBoolean(race.hasCategory);
    g_lua.setField(-2, "hasCategory");
    g_lua.pushBoolean(race.boss);
    g_lua.setField(-2, "boss");
    return 1;
}
