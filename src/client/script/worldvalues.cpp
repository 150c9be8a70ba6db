// Pushes of positions and outfits.
#include "client/script/worldvalues.h"

#include <cstdint>

#include "client/client.h"
#include "client/script/outfitfeatures.h"
#include "script/luainterface.h"

namespace {

void setNumberField(const char* key, double value)
{
    g_lua.pushNumber(value);
    g_lua.setField(-2, key);
}

} // namespace

int pushScriptValue(const Position& position)
{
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
    const bool addons = outfitfeatures::has(outfitfeatures::kPlayerAddons);
    const bool mounts = outfitfeatures::has(outfitfeatures::kPlayerMounts);
    const bool familiars = outfitfeatures::has(outfitfeatures::kFamiliars);
    const bool decorations = outfitfeatures::has(outfitfeatures::kWingsAurasEffectsShaders);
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
        g_lua.pushString(outfit.getShader());
        g_lua.setField(-2, "shaders");
    }
    return 1;
}
