// Pushes of positions and outfits.
#include "client/script/worldvalues.h"

#include <cstdint>

#include "client/client.h"
#include "script/luainterface.h"

namespace {

// Game features that add outfit keys.
constexpr uint16_t kFeaturePlayerAddons = 44;
constexpr uint16_t kFeaturePlayerMounts = 12;
constexpr uint16_t kFeatureFamiliars = 123;
constexpr uint16_t kFeatureWingsAurasEffectsShaders = 118;

// Without a game object every feature counts as off, so an outfit pushed then carries only its
// ungated keys.
bool hasFeature(uint16_t feature)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(feature);
}

// Expects the table being filled on top of the stack: the pushed number moves it to -2, and
// setField removes the number again.
void setNumberField(const char* key, double value)
{
    g_lua.pushNumber(value);
    g_lua.setField(-2, key);
}

} // namespace

int pushScriptValue(const Position& position)
{
    // Nil still counts as one pushed value, so later arguments or results keep their places. The
    // Position reader accepts only tables, so this nil doesn't convert back.
    if (position.isInvalidMarker()) {
        g_lua.pushNil();
        return 1;
    }
    g_lua.createTable(0, 3);
    setNumberField("x", position.x);
    setNumberField("y", position.y);
    setNumberField("z", position.z);
    return 1;
}

int pushScriptValue(const Outfit& outfit)
{
    // The features are looked up before the table is made, and each result decides whether its
    // keys exist at all. A script can thus tell a missing feature (nil) from a value of 0.
    const bool addons = hasFeature(kFeaturePlayerAddons);
    const bool mounts = hasFeature(kFeaturePlayerMounts);
    const bool familiars = hasFeature(kFeatureFamiliars);
    const bool decorations = hasFeature(kFeatureWingsAurasEffectsShaders);
    // 13 is the full set: seven base keys counting addons, then mount, familiar, wings, effects,
    // auras and shaders.
    g_lua.createTable(0, 13);
    setNumberField("type", outfit.getId());
    setNumberField("auxType", outfit.getAuxId());
    if (addons)
        setNumberField("addons", outfit.getAddons());
    setNumberField("head", outfit.getHead());
    setNumberField("body", outfit.getBody());
    setNumberField("legs", outfit.getLegs());
    setNumberField("feet", outfit.getFeet());
    if (mounts)
        setNumberField("mount", outfit.getMount());
    if (familiars)
        setNumberField("familiar", outfit.getFamiliar());
    if (decorations) {
        setNumberField("wings", outfit.getWing());
        setNumberField("effects", outfit.getEffect());
        setNumberField("auras", outfit.getAura());
        // Text, so it can't go through setNumberField and is pushed and stored by hand.
        g_lua.pushString(outfit.getShader());
        g_lua.setField(-2, "shaders");
    }
    return 1;
}
