// The colour marks scripts put on the map's items.
#include "client/world/item.h"
#include "client/world/map.h"

namespace {

// The item whose mark a script means: the item itself, or the top thing under a creature when that
// is an item.
Item* markedItem(const ThingPtr& thing)
{
    if (!thing)
        return nullptr;
    if (thing->isItem())
        return static_cast<Item*>(thing.get());
    if (!thing->isCreature())
        return nullptr;
    const TilePtr tile = thing->getTile();
    if (!tile)
        return nullptr;
    const ThingPtr top = tile->getTopThing();
    return top && top->isItem() ? static_cast<Item*>(top.get()) : nullptr;
}

} // namespace

void Map::colorizeThing(const ThingPtr& thing, const Color& color)
{
    if (Item* item = markedItem(thing))
        item->setColor(color);
}

void Map::removeThingColor(const ThingPtr& thing)
{
    if (Item* item = markedItem(thing))
        item->setColor(Color::white);
}
