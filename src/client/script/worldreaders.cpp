// Readers of positions, lights and outfits from script tables.
#include "client/script/worldreaders.h"

#include <cstdint>
#include <string>

#include "client/client.h"
#include "client/script/outfitfeatures.h"
#include "script/luainterface.h"

namespace {

// A field by the engine's integer conversion, through metatables.
lua_Integer integerField(int table, const char* key)
{
    // The value is pushed, read at the top and popped again, so the stack is as high afterwards as
    // before and field reads can follow one another freely.
    g_lua.getField(table, key);
    const lua_Integer value = g_lua.toInteger(-1);
    g_lua.pop();
    return value;
}

// The text of a string or number field; empty for anything else.
std::string textField(int table, const char* key)
{
    // The text is copied into a std::string before the pop, because a view into a Lua string is
    // only good while the value is still held. The type is checked first so that tables, booleans
    // and nil give no text.
    g_lua.getField(table, key);
    const int type = g_lua.getType(-1);
    std::string text = type == LUA_TSTRING || type == LUA_TNUMBER ? std::string(g_lua.toStringView(-1)) : std::string();
    g_lua.pop();
    return text;
}

} // namespace

bool luavalue_cast(int index, Position& position)
{
    // Returning before the first write leaves the caller's position untouched when the value is
    // not a table.
    if (!g_lua.isTable(index))
        return false;
    // Fixes the table's place once, so a negative index keeps naming the same slot while field
    // values come and go above it.
    const int table = luabinder::absoluteIndex(index);
    position.x = static_cast<int32_t>(integerField(table, "x"));
    position.y = static_cast<int32_t>(integerField(table, "y"));
    // Keeps the low 8 bits only: 263 is stored as 7 and -1 as 255. Nothing is clamped or rejected.
    position.z = static_cast<uint8_t>(integerField(table, "z"));
    return true;
}

bool luavalue_cast(int index, Light& light)
{
    if (!g_lua.isTable(index))
        return false;
    const int table = luabinder::absoluteIndex(index);
    // Narrowed, not clamped: a color of 256 becomes 0.
    light.color = static_cast<uint8_t>(integerField(table, "color"));
    light.intensity = static_cast<uint8_t>(integerField(table, "intensity"));
    return true;
}

// Reads back the keys that the Outfit writer in worldvalues.cpp produces. Ungated fields are
// always overwritten, so a key missing from the table sets 0 and doesn't keep the old value. A
// part whose feature is off is not touched and keeps what the outfit held on entry.
bool luavalue_cast(int index, Outfit& outfit)
{
    if (!g_lua.isTable(index))
        return false;
    const int table = luabinder::absoluteIndex(index);
    outfit.setId(static_cast<uint16_t>(integerField(table, "type")));
    outfit.setAuxId(static_cast<uint16_t>(integerField(table, "auxType")));
    if (outfitfeatures::has(outfitfeatures::kPlayerAddons))
        outfit.setAddons(static_cast<uint8_t>(integerField(table, "addons")));
    outfit.setHead(static_cast<uint8_t>(integerField(table, "head")));
    outfit.setBody(static_cast<uint8_t>(integerField(table, "body")));
    outfit.setLegs(static_cast<uint8_t>(integerField(table, "legs")));
    outfit.setFeet(static_cast<uint8_t>(integerField(table, "feet")));
    if (outfitfeatures::has(outfitfeatures::kPlayerMounts))
        outfit.setMount(static_cast<uint16_t>(integerField(table, "mount")));
    if (outfitfeatures::has(outfitfeatures::kFamiliars))
        outfit.setFamiliar(static_cast<uint16_t>(integerField(table, "familiar")));
    // One feature guards all four decorations; the keys are plural although each setter takes a
    // single value.
    if (outfitfeatures::has(outfitfeatures::kWingsAurasEffectsShaders)) {
        outfit.setWing(static_cast<uint16_t>(integerField(table, "wings")));
        outfit.setEffect(static_cast<uint16_t>(integerField(table, "effects")));
        outfit.setAura(static_cast<uint16_t>(integerField(table, "auras")));
        outfit.setShader(textField(table, "shaders"));
    }
    return true;
}
