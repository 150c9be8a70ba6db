// Tile storage, adds and removes, the central position and the unaware sweep.
#include "client/world/map.h"

#include <algorithm>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/world/attachedwidgets.h"
#include "client/world/minimap.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "graphics/painter.h"
#include "platform/keys.h"
#include "script/luainterface.h"

// Has no floors until init or setFloorCount has run; until then tile lookups fail the floor check
// and answer with the empty tile.
Map g_map;

namespace {

// Game features that change the unaware sweep: off entirely, or over four times the range.
constexpr uint16_t kFeatureKeepUnawareTiles = 72;
constexpr uint16_t kFeatureWideAwareSweep = 125;
constexpr int kMaxCoord = 0xFFFF;

bool feature(uint16_t id)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(id);
}

int maxZ() { return g_gameConfig.getMapMaxZ(); }

// Lookups return a reference to a slot, so a miss needs a lasting empty pointer to refer to.
const TilePtr kNoTile;

} // namespace

bool TileBlock::isEmpty() const
{
    return std::all_of(m_tiles.begin(), m_tiles.end(), [](const TilePtr& t) { return !t; });
}

void Map::init()
{
    // The remembered block is a raw pointer into the floors and has to be forgotten together with
    // them.
    m_floors.clear();
    m_lastBlock = {};
    m_spareTile.reset();
    // Floors are numbered from 0 to max-z inclusive, hence one more than max-z. The range reset
    // that follows ends in a sweep, which also looks at creatures still known from before.
    m_floors.resize(static_cast<size_t>(maxZ()) + 1);
    resetAwareRange();
}

bool Map::isOnMap(const Position& pos)
{
    return pos.x >= 0 && pos.x < kMaxCoord && pos.y >= 0 && pos.y < kMaxCoord && pos.z <= maxZ();
}

// A row has 2048 blocks, so the cast to 16 bits keeps just the row modulo 32. Position (100, 200)
// is row 6, column 3 and gives 12291; (100, 1224) is row 38 and gives 77827, cut to the same
// 12291. Whoever looks up by key therefore has to compare blockRow as well.
uint16_t Map::blockKey(const Position& pos)
{
    return static_cast<uint16_t>((pos.y / TileBlock::kSize) * 2048 + pos.x / TileBlock::kSize);
}

// Writes nothing, not even m_lastBlock, so that map-view tasks can look up tiles on several
// threads. A block under the right key but of another row counts as missing.
TileBlock* Map::findBlock(const Position& pos)
{
    if (!isOnMap(pos) || pos.z >= m_floors.size())
        return nullptr;
    auto& blocks = m_floors[pos.z].blocks;
    auto it = blocks.find(blockKey(pos));
    if (it == blocks.end() || it->second->blockRow() != pos.y / TileBlock::kSize)
        return nullptr;
    return it->second.get();
}

TileBlock* Map::findBlockToChange(const Position& pos)
{
    if (!isOnMap(pos) || pos.z >= m_floors.size())
        return nullptr;
    TileBlock* block = storedBlock(pos.z, blockKey(pos));
    if (!block || block->blockRow() != pos.y / TileBlock::kSize)
        return nullptr;
    return block;
}

// Finds by floor and key alone: the caller must have checked that the floor exists and must
// compare the row itself. A miss leaves the remembered block as it was.
TileBlock* Map::storedBlock(uint8_t z, uint16_t key)
{
    if (m_lastBlock.block && m_lastBlock.z == z && m_lastBlock.key == key)
        return m_lastBlock.block;
    auto& blocks = m_floors[z].blocks;
    auto it = blocks.find(key);
    if (it == blocks.end())
        return nullptr;
    m_lastBlock = {it->second.get(), key, z};
    return m_lastBlock.block;
}

// Expects a position already checked against the map and the floor count, as it indexes m_floors
// directly.
TileBlock* Map::ensureBlock(const Position& pos)
{
    const uint16_t key = blockKey(pos);
    const int row = pos.y / TileBlock::kSize;
    if (TileBlock* stored = storedBlock(pos.z, key); stored && stored->blockRow() == row)
        return stored;
    auto& block = m_floors[pos.z].blocks[key];
    if (block && block->blockRow() != row) {
        // Another band's tiles: their things must not take this position.
        m_lastBlock = {};
        // The old block is taken out and a new one put in its slot before any tile is cleaned, so
        // a handler run by a clean finds the new row there and not tiles that are about to go. The
        // local pointer keeps the old tiles alive until the loop is done.
        std::unique_ptr<TileBlock> old = std::move(block);
        block = std::make_unique<TileBlock>(row);
        for (const TilePtr& tile : old->tiles())
            if (tile)
                tile->clean();
        // The cleans may have run handlers that added blocks, and the table moved its entries.
        return ensureBlock(pos);
    }
    if (!block)
        block = std::make_unique<TileBlock>(row);
    // The raw pointer stays good when the table grows, because the table moves the owning pointers
    // and not the blocks.
    m_lastBlock = {block.get(), key, pos.z};
    return block.get();
}

// The reference points into the block's slot. Copy the pointer before calling anything that may
// run handlers, since they can empty the slot or remove the block.
const TilePtr& Map::getTile(const Position& pos)
{
    TileBlock* block = findBlock(pos);
    if (!block)
        return kNoTile;
    return block->slot(pos);
}

const TilePtr& Map::getOrCreateTile(const Position& pos)
{
    if (!isOnMap(pos) || pos.z >= m_floors.size())
        return kNoTile;
    TilePtr& tile = ensureBlock(pos)->slot(pos);
    if (!tile) {
        tile = newTile(pos);
        Tile::noteChange();
    }
    return tile;
}

TilePtr Map::newTile(const Position& pos)
{
    // The spare is reused just for its own position. Moving it out leaves m_spareTile empty, so it
    // cannot be handed out twice.
    if (m_spareTile && m_spareTile->getPosition() == pos)
        return std::move(m_spareTile);
    return std::make_shared<Tile>(pos);
}

// Unlike getOrCreateTile, this puts a new tile in the slot even when one is there; the replaced
// tile is not cleaned here.
const TilePtr& Map::createTile(const Position& pos)
{
    if (!isOnMap(pos) || pos.z >= m_floors.size())
        return kNoTile;
    TilePtr& tile = ensureBlock(pos)->slot(pos);
    tile = newTile(pos);
    Tile::noteChange();
    return tile;
}

// Returns copies of the pointers, which stay valid if the map changes. Within a floor the blocks
// come in the hash table's order, so the result is not sorted by position.
std::vector<TilePtr> Map::getTiles(int floor)
{
    std::vector<TilePtr> result;
    if (floor > maxZ())
        return result;
    const int first = floor < 0 ? 0 : floor;
    const int last = floor < 0 ? maxZ() : floor;
    for (int z = first; z <= last && z < static_cast<int>(m_floors.size()); ++z)
        for (const auto& [key, block] : m_floors[z].blocks)
            for (const TilePtr& tile : block->tiles())
                if (tile)
                    result.push_back(tile);
    return result;
}

ThingPtr Map::getThing(const Position& pos, int stackPos)
{
    const TilePtr& tile = getTile(pos);
    return tile ? tile->getThing(stackPos) : nullptr;
}

absl::flat_hash_map<Position, ThingPtr, PositionHash> Map::findItemsById(uint16_t id, uint32_t maximum)
{
    absl::flat_hash_map<Position, ThingPtr, PositionHash> found;
    uint32_t count = 0;
    for (int z = 0; z <= maxZ() && z < static_cast<int>(m_floors.size()); ++z)
        for (const auto& [key, block] : m_floors[z].blocks)
            for (const TilePtr& tile : block->tiles()) {
                if (!tile || tile->isEmpty())
                    continue;
                for (const ThingPtr& item : tile->getItems()) {
                    if (item->getId() != id)
                        continue;
                    // The first match of a tile is kept and later ones just add to the count. The
                    // break ends the search of this tile alone: with a maximum of 1 and two tiles
                    // holding two matches each, both tiles are still reported.
                    found.try_emplace(tile->getPosition(), item);
                    if (++count >= maximum)
                        break;
                }
            }
    return found;
}

void Map::beginGhostMode(float opacity)
{
    g_renderDispatcher.post([opacity] {
        // Tested when the event runs, as the painter may not exist at that time.
        if (g_painter)
            g_painter->setOpacity(opacity);
    });
}

const std::vector<ThingPtr>& Map::getFloorMissiles(uint8_t z) const
{
    static const std::vector<ThingPtr> none;
    return z < m_floors.size() ? m_floors[z].missiles : none;
}

void Map::addThing(const ThingPtr& thing, const Position& pos, int stackPos)
{
    if (!thing || (thing->isItem() && thing->getId() == 0))
        return;
    // Missiles belong to a floor and not to a tile, so their position is set and onAppear called
    // here. Other things are handed to their tile.
    if (thing->isMissile()) {
        if (pos.z >= m_floors.size())
            return;
        m_floors[pos.z].missiles.push_back(thing);
        thing->setPosition(pos);
        thing->onAppear();
        return;
    }
    // Copied: a handler run by the tile may reshape this floor's blocks.
    const TilePtr tile = getOrCreateTile(pos);
    if (!tile)
        return;
    // With floating effects turned off, an effect needs ground under it to be shown.
    if (!m_floatingEffects && thing->isEffect() && !tile->getGround())
        return;
    tile->addThing(thing, stackPos);
    if (thing->isItem())
        g_minimap.updateTile(pos, tile);
}

bool Map::removeThing(const ThingPtr& thing)
{
    if (!thing)
        return false;
    if (thing->isMissile()) {
        // A missile is searched on the floor of its current position, so that floor has to match
        // the list it was added to.
        const uint8_t z = thing->getPosition().z;
        if (z >= m_floors.size())
            return false;
        auto& missiles = m_floors[z].missiles;
        auto it = std::find(missiles.begin(), missiles.end(), thing);
        if (it == missiles.end())
            return false;
        missiles.erase(it);
        return true;
    }
    // A copy, so the tile outlives handlers that may drop it from the map; it is needed again for
    // the minimap below.
    const TilePtr tile = getTile(thing->getPosition());
    if (!tile || !tile->removeThing(thing))
        return false;
    // An opaque thing may have hidden what lies beneath it, so the views must work out their
    // coverage again.
    if (const ThingType* type = thing->getThingType(); type && type->getOpaque() == 1)
        for (const auto& view : m_mapViews)
            view->resetCoverageCache();
    if (thing->isItem())
        g_minimap.updateTile(tile->getPosition(), tile);
    return true;
}

bool Map::removeThingByPos(const Position& pos, int stackPos)
{
    const TilePtr& tile = getTile(pos);
    if (!tile)
        return false;
    // Held by its own pointer, because the removal takes it off the tile's stack.
    const ThingPtr thing = tile->getThing(stackPos);
    return thing && removeThing(thing);
}

void Map::refreshViewsForWalkingTile(const Tile* tile)
{
    for (const auto& view : m_mapViews) {
        view->onTileCleaned(tile);
        view->setRefreshVisibleTiles();
    }
}

void Map::forgetTileInViews(const Tile* tile)
{
    for (const auto& view : m_mapViews) {
        view->onTileCleaned(tile);
        view->requestVisibleTilesCacheUpdate();
    }
}

// Empties a tile and frees its slot if nothing is left on it. The plain texts go through the draw
// dispatcher, so they disappear later than the things; the position is captured by value for that
// reason.
void Map::cleanTile(const Position& pos)
{
    g_mapDrawDispatcher.post([this, pos] {
        dropPlainStaticTexts([&pos](const StaticText& text) { return text.getPosition() == pos; });
    });
    TileBlock* block = findBlockToChange(pos);
    if (!block)
        return;
    TilePtr& slot = block->slot(pos);
    // Without a tile the minimap is still told that the position is empty.
    if (!slot) {
        g_minimap.updateTile(pos, nullptr);
        return;
    }
    // Keeps the tile alive after its slot is reset, for the views and the recycling below.
    TilePtr tile = slot;
    tile->clean();
    // The clean may have run handlers that reshaped the blocks: look the slot up again.
    bool dropped = false;
    // A tile that still has a walking creature or an effect keeps its slot, even when its stack is
    // empty.
    if (tile->isEmpty() && tile->getWalkingCreatures().empty() && tile->getEffects().empty() &&
        tile->getAttachedEffects().empty()) {
        // The pointers are compared because a handler may have put another tile at this position,
        // which must stay.
        if (TileBlock* again = findBlockToChange(pos); again && again->slot(pos) == tile) {
            again->slot(pos).reset();
            Tile::noteChange();
            dropped = true;
        }
    }
    forgetTileInViews(tile.get());
    // Held by nobody else, the dropped tile cannot be told from a new one once recycled.
    if (dropped && tile->recycle())
        m_spareTile = std::move(tile);
}

void Map::addCreature(const CreaturePtr& creature)
{
    // A creature with the same id replaces the one known before.
    if (creature)
        m_knownCreatures[creature->getId()] = creature;
}

CreaturePtr Map::getCreatureById(uint32_t id) const
{
    auto it = m_knownCreatures.find(id);
    return it == m_knownCreatures.end() ? nullptr : it->second;
}

void Map::removeCreatureById(uint32_t id)
{
    if (id != 0)
        m_knownCreatures.erase(id);
}

void Map::setCentralPosition(const Position& pos)
{
    if (pos == m_centralPosition)
        return;
    // Set before the sweep, which measures distances from the new centre.
    m_centralPosition = pos;
    removeUnawareThings();
    // The server moved the centre without moving the player's thing (a teleport the walk did not
    // follow): the player is put where the centre is, once the protocol handler has finished.
    g_dispatcher.post([this] { forcePlayerPosition(); });
    for (const auto& view : m_mapViews)
        view->requestVisibleTilesCacheUpdate();
}

void Map::forcePlayerPosition()
{
    const CreaturePtr player = m_localPlayer;
    if (!player)
        return;
    // If the walk prediction already leads to the new centre, the confirmation will bring the
    // player there and nothing is forced.
    if (player->getLastPrewalkingPosition() == m_centralPosition)
        return;
    // A player still standing on its tile's stack is left where it is; the forced move is for one
    // that the map no longer holds.
    if (const TilePtr& tile = getTile(player->getPosition()); tile && tile->getThingStackPos(player) >= 0)
        return;
    // The order matters: onDisappear has to see the old position and onAppear the new one.
    player->onDisappear();
    player->setPosition(m_centralPosition);
    player->onAppear();
    g_logger.debug("Forced player position update");
}

void Map::setAwareRange(const AwareRange& range)
{
    m_awareRange = range;
    removeUnawareThings();
}

void Map::resetAwareRange()
{
    const Size& viewport = g_gameConfig.getMapViewPort();
    // Right and bottom reach one tile further than left and top: a viewport of 8 × 6 gives 8, 6, 9
    // and 7, which is 18 columns by 14 rows with the centre included.
    setAwareRange({viewport.width(), viewport.height(), viewport.width() + 1, viewport.height() + 1});
}

void Map::awareFloorWindow(int& first, int& last) const
{
    const uint8_t c = m_centralPosition.z;
    const uint8_t sea = g_gameConfig.getMapSeaFloor();
    const uint8_t range = g_gameConfig.getMapAwareUndergroundFloorRange();
    // Down to the sea floor, every floor from 0 to the sea floor is kept. Below it the window
    // moves with the centre: with a range of 2 and max-z 15, centre 10 keeps 8 to 12 and centre 14
    // keeps 12 to 15.
    if (c <= sea) {
        first = 0;
        last = sea;
    } else {
        first = static_cast<uint8_t>(c - range);
        last = std::min<int>(static_cast<uint8_t>(c + range), maxZ());
    }
}

bool Map::isAwareOfPosition(const Position& pos, const AwareRange& range) const
{
    // The floor window applies to the map's own range. Another range, such as the wide one of the
    // sweep, is judged by its horizontal distance alone.
    if (range == m_awareRange) {
        int first = 0;
        int last = 0;
        awareFloorWindow(first, last);
        if (pos.z < first || pos.z > last)
            return false;
    }
    int x = pos.x;
    int y = pos.y;
    int z = pos.z;
    const int centreZ = m_centralPosition.z;
    // Moves the position to the central floor, one tile diagonally for each floor, and compares it
    // there. With the centre on floor 7, (100, 100, 5) is judged as (98, 98) and (100, 100, 9) as
    // (102, 102). A position that leaves the map on the way counts as not aware.
    while (z != centreZ) {
        const int step = z < centreZ ? -1 : 1;
        const int nx = x + step;
        const int ny = y + step;
        const int nz = z - step;
        if (nx < 0 || nx > kMaxCoord || ny < 0 || ny > kMaxCoord || nz < 0 || nz > maxZ())
            return false;
        x = nx;
        y = ny;
        z = nz;
    }
    return x >= m_centralPosition.x - range.left && x <= m_centralPosition.x + range.right &&
           y >= m_centralPosition.y - range.top && y <= m_centralPosition.y + range.bottom;
}

void Map::removeUnawareThings()
{
    // Snapshots: a removal handler may call back into the map and rehash what is walked here.
    std::vector<CreaturePtr> creatures;
    creatures.reserve(m_knownCreatures.size());
    for (const auto& [id, creature] : m_knownCreatures)
        creatures.push_back(creature);
    // Creatures are judged by the map's own range even when tiles get the wider one. They are
    // taken off their tiles but stay in m_knownCreatures, so a lookup by id still finds them.
    for (const CreaturePtr& creature : creatures)
        if (!isAwareOfPosition(creature->getPosition()))
            removeThing(creature);

    // Awareness is tested when the event runs, so against the centre and range valid by then.
    g_mapDrawDispatcher.post([this] {
        dropPlainStaticTexts([this](const StaticText& text) { return !isAwareOfPosition(text.getPosition()); });
    });

    // Just the tile sweep is skipped; creatures and texts have been dealt with above.
    if (feature(kFeatureKeepUnawareTiles))
        return;
    AwareRange range = m_awareRange;
    if (feature(kFeatureWideAwareSweep))
        range = {range.left * 4, range.top * 4, range.right * 4, range.bottom * 4};
    for (size_t z = 0; z < m_floors.size(); ++z) {
        // The keys are copied and each is looked up again, because cleaning a tile can run
        // handlers that add or remove blocks while the loop runs.
        std::vector<uint16_t> keys;
        for (const auto& [key, block] : m_floors[z].blocks)
            keys.push_back(key);
        for (uint16_t key : keys) {
            auto it = m_floors[z].blocks.find(key);
            if (it == m_floors[z].blocks.end())
                continue;
            std::vector<TilePtr> unaware;
            for (const TilePtr& tile : it->second->tiles())
                if (tile && !isAwareOfPosition(tile->getPosition(), range))
                    unaware.push_back(tile);
            for (const TilePtr& tile : unaware) {
                if (!tile->isEmpty())
                    tile->clean();
                // After the clean the block may be gone or the slot may hold another tile; the
                // slot is emptied just when it still holds the tile that was swept.
                if (TileBlock* block = findBlock(tile->getPosition());
                    block && block->slot(tile->getPosition()) == tile) {
                    block->slot(tile->getPosition()).reset();
                    Tile::noteChange();
                }
                forgetTileInViews(tile.get());
            }
            // The earlier iterator may no longer be valid after the cleans, so the block is found
            // afresh before it is judged empty. The remembered pointer is dropped before the
            // erase, as it might point to this very block.
            it = m_floors[z].blocks.find(key);
            if (it != m_floors[z].blocks.end() && it->second->isEmpty()) {
                m_lastBlock = {};
                m_floors[z].blocks.erase(it);
            }
        }
    }
}

// Drops the session's creatures, tiles, missiles and texts; despite the name the tile blocks go
// too. The views stop following first, so none tracks a creature during its removal.
void Map::cleanDynamicThings()
{
    for (const auto& view : m_mapViews)
        view->stopFollowingCreature();
    std::vector<CreaturePtr> creatures;
    for (const auto& [id, creature] : m_knownCreatures)
        creatures.push_back(creature);
    // Runs over a copy because the handlers may change the table of known creatures. Each creature
    // is taken off its tile before it leaves the world.
    for (const CreaturePtr& creature : creatures) {
        creature->setWidgetInformation(nullptr);
        removeThing(creature);
        creature->leaveWorld();
    }
    m_knownCreatures.clear();
    // The session's widgets go with it, also those of owners that something still holds.
    g_attachedWidgets.clear();
    for (Floor& floor : m_floors) {
        floor.missiles.clear();
        floor.blocks.clear();
    }
    m_lastBlock = {};
    cleanTexts();
    // The session's widgets and creatures that scripts no longer reach are freed now, not at some
    // later collection.
    g_lua.collectGarbage();
}

void Map::cleanTexts()
{
    m_staticTexts.clear();
    m_animatedTexts.clear();
}

template <class Drop>
void Map::dropPlainStaticTexts(Drop drop)
{
    std::erase_if(m_staticTexts, [&drop](const StaticTextPtr& text) { return text->getMessageMode() == 0 && drop(*text); });
}

void Map::addStaticText(const StaticTextPtr& text, const Position& pos)
{
    if (!text || !g_app.isDrawingTexts())
        return;
    g_mapDrawDispatcher.post([this, text, pos] { placeStaticText(text, pos); });
}

void Map::placeStaticText(const StaticTextPtr& text, const Position& pos)
{
    // A text that another one at the same position accepts as a further message is not stored
    // itself. If none accepts it, it gets its own entry.
    for (const StaticTextPtr& other : m_staticTexts)
        if (other->getPosition() == pos &&
            other->addMessage(text->getName(), text->getMessageMode(), text->getLastMessage()))
            return;
    text->setPosition(pos);
    m_staticTexts.push_back(text);
}

void Map::addAnimatedText(const AnimatedTextPtr& text, const Position& pos)
{
    if (!text || !g_app.isDrawingTexts())
        return;
    g_mapDrawDispatcher.post([this, text, pos] { placeAnimatedText(text, pos); });
}

void Map::placeAnimatedText(const AnimatedTextPtr& text, const Position& pos)
{
    AnimatedTextPtr previous;
    // Walks a copy of the list, so a change to it during a merge cannot break the loop. If nothing
    // merges, previous ends up as the newest text at the position.
    for (const AnimatedTextPtr& other : std::vector<AnimatedTextPtr>(m_animatedTexts)) {
        if (other->getPosition() != pos)
            continue;
        if (other->merge(text))
            return;
        previous = other;
    }
    if (previous) {
        // A young text below pushes the new one up by how little it has risen yet.
        const int duration = g_gameConfig.getAnimatedTextDuration();
        const int64_t elapsed = g_clock.millis() - previous->getStartTime();
        int y = previous->getOffset().y;
        // The push shrinks from 12 to 0 over the first quarter of the duration. With a duration of
        // 1000 and the older text at offset 0, 100 ms give 100 × 48 / 1000 − 12 = −7.2, so y
        // becomes 7. The cap of 12 below keeps a series of quick texts from adding up.
        if (elapsed < duration / 4)
            y = static_cast<int>(y - (static_cast<float>(elapsed) * 48.0f / static_cast<float>(duration) - 12.0f));
        text->setOffset(Point(previous->getOffset().x, std::min(12, y)));
    }
    m_animatedTexts.push_back(text);
    text->setPosition(pos);
    text->onAppear();
}

void Map::removeStaticText(const StaticTextPtr& text) { std::erase(m_staticTexts, text); }

void Map::removeAnimatedText(const AnimatedTextPtr& text) { std::erase(m_animatedTexts, text); }

// Also lets go of the spare tile, which cleanDynamicThings keeps. The floor count, central
// position, aware range and registered views stay.
void Map::clean()
{
    cleanDynamicThings();
    for (Floor& floor : m_floors)
        floor.blocks.clear();
    m_lastBlock = {};
    m_spareTile.reset();
}

// Drops the blocks without cleaning their tiles and leaves the missiles of these floors in place.
void Map::clearTileBlocks(int maxFloor)
{
    for (int z = 0; z <= maxFloor && z < static_cast<int>(m_floors.size()); ++z)
        m_floors[z].blocks.clear();
    m_lastBlock = {};
}

void Map::onKeyboardModifiers(int32_t modifiers)
{
    // The views remember the state, each its own; the copy survives a view that goes meanwhile.
    const bool shift = (modifiers & Fw::KeyboardShiftModifier) != 0;
    const std::vector<MapViewRequestsPtr> views = m_mapViews;
    for (const auto& view : views)
        view->updateModifierHeld(shift);
}

uint8_t Map::getMinimapColor(const Position& pos)
{
    const TilePtr& tile = getTile(pos);
    return tile ? tile->getMinimapColor() : g_minimap.getTile(pos).color;
}

void Map::removeMapView(const MapViewRequestsPtr& view)
{
    // An unknown view is ignored. addMapView does not look for duplicates, and a removal takes out
    // one entry, so a view added twice has to be removed twice.
    auto it = std::find(m_mapViews.begin(), m_mapViews.end(), view);
    if (it != m_mapViews.end())
        m_mapViews.erase(it);
}

// Draws nothing itself: it asks the views to collect their visible tiles again.
void Map::repaint()
{
    for (const auto& view : m_mapViews)
        view->setRefreshVisibleTiles();
}

void Map::onTileTextSet(Tile& tile)
{
    // A tile that no shared pointer holds is in no map view's list.
    const TilePtr shared = std::dynamic_pointer_cast<Tile>(tile.weak_from_this().lock());
    if (!shared)
        return;
    for (const auto& view : m_mapViews)
        view->addTextTile(shared);
}

void Map::onTileTextCleared(Tile& tile)
{
    // The lock also fails while a tile is being destroyed, so a text cleared at that point does
    // not reach the views.
    const TilePtr shared = std::dynamic_pointer_cast<Tile>(tile.weak_from_this().lock());
    if (!shared)
        return;
    for (const auto& view : m_mapViews)
        view->removeTextTile(shared);
}
