// Script interface of a map tile: its stack of things, its selection, text, countdown and fill.
#include "client/bindings/clientbindings.h"

#include "client/script/worldvalues.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/tile.h"
#include "script/luainterface.h"

// Registers the tile class with the script engine and attaches C++ methods to it under the names
// scripts call. Apart from the two cover tests, which go through lambdas, the rows hand over
// member pointers, so a script call runs the Tile method itself and a changed signature there
// changes the script interface too. The names are string literals: renaming a C++ method leaves
// scripts alone, while editing a literal breaks the scripts that use it. No create function is
// bound, so nothing here lets a script make a tile.
void clientbindings::registerTile()
{
    using T = Tile;
    // The object the script calls on arrives as the first parameter. The floor is a signed byte,
    // so it can hold -128 to 127.
    const auto isCovered = [](T* tile, int8_t firstFloor) { return tile->isCovered(firstFloor); };
    // The floor is unsigned here, 0 to 255, unlike in isCovered. The lambda gives resetCache no
    // default, and its value reaches Tile unchanged.
    const auto isCompletelyCovered = [](T* tile, uint8_t firstFloor, bool resetCache) {
        return tile->isCompletelyCovered(firstFloor, resetCache);
    };
    g_lua.registerScriptClass<T, AttachableObject>();
    g_lua.bindScriptMethod<T>("clean", &T::clean);
    g_lua.bindScriptMethod<T>("addThing", &T::addThing);
    g_lua.bindScriptMethod<T>("getThing", &T::getThing);
    g_lua.bindScriptMethod<T>("getThings", &T::getThings);
    g_lua.bindScriptMethod<T>("getItems", &T::getItems);
    g_lua.bindScriptMethod<T>("getThingStackPos", &T::getThingStackPos);
    g_lua.bindScriptMethod<T>("getThingCount", &T::getThingCount);
    g_lua.bindScriptMethod<T>("getTopThing", &T::getTopThing);
    g_lua.bindScriptMethod<T>("removeThing", &T::removeThing);
    g_lua.bindScriptMethod<T>("getTopLookThing", &T::getTopLookThing);
    g_lua.bindScriptMethod<T>("getTopUseThing", &T::getTopUseThing);
    g_lua.bindScriptMethod<T>("getTopCreature", &T::getTopCreature);
    g_lua.bindScriptMethod<T>("getTopMoveThing", &T::getTopMoveThing);
    g_lua.bindScriptMethod<T>("getTopMultiUseThing", &T::getTopMultiUseThing);
    g_lua.bindScriptMethod<T>("getPosition", &T::getPosition);
    g_lua.bindScriptMethod<T>("getCreatures", &T::getCreatures);
    g_lua.bindScriptMethod<T>("getGround", &T::getGround);
    g_lua.bindScriptMethod<T>("isWalkable", &T::isWalkable);
    g_lua.bindScriptMethod<T>("hasElevation", &T::hasElevation);
    g_lua.bindScriptMethod<T>("hasFloorChange", &T::hasFloorChange);
    g_lua.bindScriptMethod<T>("isCovered", isCovered);
    g_lua.bindScriptMethod<T>("isCompletelyCovered", isCompletelyCovered);
    g_lua.bindScriptMethod<T>("isFullGround", &T::isFullGround);
    g_lua.bindScriptMethod<T>("isFullyOpaque", &T::isFullyOpaque);
    g_lua.bindScriptMethod<T>("isLookPossible", &T::isLookPossible);
    g_lua.bindScriptMethod<T>("isEmpty", &T::isEmpty);
    g_lua.bindScriptMethod<T>("isClickable", &T::isClickable);
    g_lua.bindScriptMethod<T>("isPathable", &T::isPathable);
    g_lua.bindScriptMethod<T>("hasCreatures", &T::hasCreatures);
    g_lua.bindScriptMethod<T>("select", &T::select);
    g_lua.bindScriptMethod<T>("unselect", &T::unselect);
    g_lua.bindScriptMethod<T>("isSelected", &T::isSelected);
    // Stored a second time under the same names: the later binding replaces the earlier one.
    g_lua.bindScriptMethod<T>("isCovered", isCovered);
    // This row and the earlier one share one lambda, so replacing changes nothing for scripts. An
    // edit to the first row alone would have no effect, because this one wins.
    g_lua.bindScriptMethod<T>("isCompletelyCovered", isCompletelyCovered);
    g_lua.bindScriptMethod<T>("setText", &T::setText);
    g_lua.bindScriptMethod<T>("getText", &T::getText);
    g_lua.bindScriptMethod<T>("setTimer", &T::setTimer);
    g_lua.bindScriptMethod<T>("getTimer", &T::getTimer);
    g_lua.bindScriptMethod<T>("setFill", &T::setFill);
    g_lua.bindScriptMethod<T>("canShoot", &T::canShoot);
}
