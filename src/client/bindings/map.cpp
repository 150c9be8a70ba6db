// Script interface of the map (g_map): tiles and their stacks, creatures by id, texts, path searches
// and spectator questions.
#include "client/bindings/clientbindings.h"

#include "client/script/pathvalues.h"
#include "client/script/worldreaders.h"
#include "client/script/worldvalues.h"
#include "client/world/creature.h"
#include "client/world/map.h"
#include "client/world/maptexts.h"
#include "script/luainterface.h"

// Publishes the one global map to scripts as a table of functions. Every row carries the member's
// own name and the same Map pointer, so a script names no map and all calls act on shared state:
// what addThing puts in, getTile and the spectator queries can find. Since no row states its
// types, the arguments and results follow from the member's signature, and changing a signature in
// Map changes what scripts must pass.
void clientbindings::registerMap()
{
    // The same name goes to the table's creation and to every row, so the two cannot drift apart.
    constexpr std::string_view t = "g_map";
    Map* const map = &g_map;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "isLookPossible", &Map::isLookPossible, map);
    // Default arguments are not part of a member pointer's type, so a default declared in Map is
    // not visible through a row like this one.
    g_lua.bindScriptSingletonMethod(t, "addThing", &Map::addThing, map);
    g_lua.bindScriptSingletonMethod(t, "addStaticText", &Map::addStaticText, map);
    g_lua.bindScriptSingletonMethod(t, "addAnimatedText", &Map::addAnimatedText, map);
    g_lua.bindScriptSingletonMethod(t, "getThing", &Map::getThing, map);
    g_lua.bindScriptSingletonMethod(t, "removeThingByPos", &Map::removeThingByPos, map);
    g_lua.bindScriptSingletonMethod(t, "removeThing", &Map::removeThing, map);
    g_lua.bindScriptSingletonMethod(t, "removeThingColor", &Map::removeThingColor, map);
    g_lua.bindScriptSingletonMethod(t, "colorizeThing", &Map::colorizeThing, map);
    g_lua.bindScriptSingletonMethod(t, "clean", &Map::clean, map);
    g_lua.bindScriptSingletonMethod(t, "cleanTile", &Map::cleanTile, map);
    g_lua.bindScriptSingletonMethod(t, "cleanTexts", &Map::cleanTexts, map);
    g_lua.bindScriptSingletonMethod(t, "getTile", &Map::getTile, map);
    g_lua.bindScriptSingletonMethod(t, "getTiles", &Map::getTiles, map);
    g_lua.bindScriptSingletonMethod(t, "setCentralPosition", &Map::setCentralPosition, map);
    g_lua.bindScriptSingletonMethod(t, "getCentralPosition", &Map::getCentralPosition, map);
    g_lua.bindScriptSingletonMethod(t, "getCreatureById", &Map::getCreatureById, map);
    g_lua.bindScriptSingletonMethod(t, "removeCreatureById", &Map::removeCreatureById, map);
    g_lua.bindScriptSingletonMethod(t, "getSpectators", &Map::getSpectators, map);
    g_lua.bindScriptSingletonMethod(t, "getSpectatorsInRange", &Map::getSpectatorsInRange, map);
    // The variants have names of their own instead of being overloads; an overloaded name would
    // leave the member pointer ambiguous for a template that deduces its type.
    g_lua.bindScriptSingletonMethod(t, "getSpectatorsInRangeEx", &Map::getSpectatorsInRangeEx, map);
    g_lua.bindScriptSingletonMethod(t, "findPath", &Map::findPath, map);
    g_lua.bindScriptSingletonMethod(t, "createTile", &Map::createTile, map);
    g_lua.bindScriptSingletonMethod(t, "setWidth", &Map::setWidth, map);
    g_lua.bindScriptSingletonMethod(t, "setHeight", &Map::setHeight, map);
    g_lua.bindScriptSingletonMethod(t, "getSize", &Map::getSize, map);
    // Ghost mode is opened and closed by two separate calls, and these rows do not tie them
    // together: a script that begins it must also end it.
    g_lua.bindScriptSingletonMethod(t, "beginGhostMode", &Map::beginGhostMode, map);
    g_lua.bindScriptSingletonMethod(t, "endGhostMode", &Map::endGhostMode, map);
    g_lua.bindScriptSingletonMethod(t, "findItemsById", &Map::findItemsById, map);
    // The setter and its query have different names; the state is read back with
    // isDrawingFloatingEffects.
    g_lua.bindScriptSingletonMethod(t, "setFloatingEffect", &Map::setFloatingEffect, map);
    g_lua.bindScriptSingletonMethod(t, "isDrawingFloatingEffects", &Map::isDrawingFloatingEffects, map);
    g_lua.bindScriptSingletonMethod(t, "getMinimapColor", &Map::getMinimapColor, map);
    g_lua.bindScriptSingletonMethod(t, "isSightClear", &Map::isSightClear, map);
    g_lua.bindScriptSingletonMethod(t, "findEveryPath", &Map::findEveryPath, map);
    g_lua.bindScriptSingletonMethod(t, "getSpectatorsByPattern", &Map::getSpectatorsByPattern, map);
}
