// The client's store of what the server described around the player: tiles of every floor in
// 32 × 32 blocks, the missiles of each floor, the creatures known by id, the central position and
// the aware range the map keeps, and the spectator and line-of-sight questions over them.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/clientservices.h"
#include "client/light.h"
#include "client/world/creature.h"
#include "client/world/maptexts.h"
#include "client/world/mapviewrequests.h"
#include "client/world/pathfinding.h"
#include "client/world/position.h"
#include "client/world/tile.h"
#include "core/size.h"

struct PositionHash
{
    size_t operator()(const Position& pos) const
    {
        return absl::HashOf(pos.x, pos.y, pos.z);
    }
};

// 1,024 tile slots of one 32 × 32 square of a floor.
class TileBlock
{
public:
    static constexpr int kSize = 32;

    explicit TileBlock(int blockRow) : m_blockRow(blockRow) {}
    // The block key keeps only 5 bits of the row (y / 32): the full row tells whose tiles these are.
    int blockRow() const { return m_blockRow; }
    TilePtr& slot(const Position& pos) { return m_tiles[(pos.y % kSize) * kSize + (pos.x % kSize)]; }
    const std::array<TilePtr, kSize * kSize>& tiles() const { return m_tiles; }
    bool isEmpty() const;

    // What the path search reads of each tile, in the tiles' order, packed small so that judging a
    // whole block walks one array instead of a thousand tiles on the heap. Built on first use and
    // rebuilt once a tile or the types changed (see Tile::changeRevision); logic thread only.
    struct WalkSummary
    {
        static constexpr uint32_t kSpeedMask = 0xFFFF;
        // Walkability then depends on the creatures: the search asks the tile itself.
        static constexpr uint32_t kHasCreature = 1u << 17;
        static constexpr uint32_t kNotWalkable = 1u << 18;
        static constexpr uint32_t kNotPathable = 1u << 19;

        std::array<uint32_t, kSize * kSize> cells;
        uint64_t tileRevision = 0;
        uint64_t typeRevision = 0;
    };
    const WalkSummary& walkSummary() const;

private:
    std::array<TilePtr, kSize * kSize> m_tiles;
    mutable std::unique_ptr<WalkSummary> m_walkSummary;
    int m_blockRow;
};

// Logic thread only; map-view tasks read tiles while the logic thread waits for them.
class Map
{
public:
    void init();
    void clean();
    void cleanDynamicThings();
    // One floor record per floor; surplus floors go with their tiles and missiles.
    void setFloorCount(size_t floors)
    {
        m_floors.resize(floors);
        m_lastBlock = {};
    }
    size_t getFloorCount() const { return m_floors.size(); }
    // Empties the tile blocks of floors 0..maxFloor (the floors the map has).
    void clearTileBlocks(int maxFloor);

    static bool isOnMap(const Position& pos);

    // Empty for positions off the map and for a slot that holds another position's tile.
    const TilePtr& getTile(const Position& pos);
    // Creates the block and the tile when missing; a slot holding another position's tile (y 1024
    // apart share a slot) gets a new tile. Off the map: the empty reference.
    const TilePtr& getOrCreateTile(const Position& pos);
    const TilePtr& createTile(const Position& pos);
    // A floor above max-z gives none, a negative floor every floor's tiles.
    std::vector<TilePtr> getTiles(int floor);
    ThingPtr getThing(const Position& pos, int stackPos);
    // The first item with the id on every tile that holds one, by position. A tile stops being
    // searched once the count reaches the maximum, so the maximum never hides a tile.
    absl::flat_hash_map<Position, ThingPtr, PositionHash> findItemsById(uint16_t id, uint32_t maximum);

    void addThing(const ThingPtr& thing, const Position& pos, int stackPos = -1);
    bool removeThing(const ThingPtr& thing);
    bool removeThingByPos(const Position& pos, int stackPos);
    void cleanTile(const Position& pos);
    // The colour mark of an item, or of the top thing of a creature's tile when that is an item;
    // anything else, or a creature on no tile, is left alone.
    void colorizeThing(const ThingPtr& thing, const Color& color);
    void removeThingColor(const ThingPtr& thing);
    const std::vector<ThingPtr>& getFloorMissiles(uint8_t z) const;

    void addCreature(const CreaturePtr& creature);
    CreaturePtr getCreatureById(uint32_t id) const;
    void removeCreatureById(uint32_t id);
    // The game's local player, as the tiles and the centre check need it.
    void setLocalPlayer(const CreaturePtr& player) { m_localPlayer = player; }
    CreaturePtr getLocalPlayer() const { return m_localPlayer; }

    void setCentralPosition(const Position& pos);
    const Position& getCentralPosition() const { return m_centralPosition; }
    void setAwareRange(const AwareRange& range);
    void resetAwareRange();
    const AwareRange& getAwareRange() const { return m_awareRange; }
    bool isAwareOfPosition(const Position& pos) const { return isAwareOfPosition(pos, m_awareRange); }
    bool isAwareOfPosition(const Position& pos, const AwareRange& range) const;
    void removeUnawareThings();

    // Placed by a g_mapDrawDispatcher event, so texts change only between frames; nothing while the
    // application draws no texts.
    void addStaticText(const StaticTextPtr& text, const Position& pos);
    void addAnimatedText(const AnimatedTextPtr& text, const Position& pos);
    void removeStaticText(const StaticTextPtr& text);
    void removeAnimatedText(const AnimatedTextPtr& text);
    void cleanTexts();
    const std::vector<StaticTextPtr>& getStaticTexts() const { return m_staticTexts; }
    const std::vector<AnimatedTextPtr>& getAnimatedTexts() const { return m_animatedTexts; }

    // The painter belongs to the main thread: the opacity goes there as an event.
    void beginGhostMode(float opacity);
    void endGhostMode() { beginGhostMode(1.0f); }

    // The world light the server sends, above ground; every view computes its ambient light again when
    // it changes, and the local player's own light depends on it.
    void setLight(const Light& light)
    {
        m_light = light;
        for (const MapViewRequestsPtr& view : m_mapViews)
            view->onWorldLightChange();
    }
    const Light& getLight() const { return m_light; }

    // The map size scripts store and read back; nothing else reads it.
    void setWidth(uint16_t width) { m_width = width; }
    void setHeight(uint16_t height) { m_height = height; }
    Size getSize() const { return Size(m_width, m_height); }

    void setFloatingEffect(bool enable) { m_floatingEffects = enable; }
    bool isDrawingFloatingEffects() const { return m_floatingEffects; }

    // The tile's colour, else what the minimap recorded there.
    uint8_t getMinimapColor(const Position& pos);

    void addMapView(const MapViewRequestsPtr& view) { m_mapViews.push_back(view); }
    const std::vector<MapViewRequestsPtr>& getMapViews() const { return m_mapViews; }
    // Hands the shift state to every view, which chooses its mouse cursor again when it changed.
    void onKeyboardModifiers(int32_t modifiers);
    void removeMapView(const MapViewRequestsPtr& view);
    void repaint();
    // A followed creature walked onto this tile: every view forgets it as its highlight tile and
    // collects its visible tiles again.
    void refreshViewsForWalkingTile(const Tile* tile);

    std::vector<CreaturePtr> getSpectators(const Position& centre, bool multiFloor);
    std::vector<CreaturePtr> getSpectatorsInRange(const Position& centre, bool multiFloor, int xRange, int yRange);
    std::vector<CreaturePtr> getSpectatorsInRangeEx(const Position& centre, bool multiFloor, int minXRange,
                                                    int maxXRange, int minYRange, int maxYRange);
    std::vector<CreaturePtr> getSpectatorsByPattern(const Position& centre, std::string_view pattern,
                                                    Vsk::Direction direction);
    bool isLookPossible(const Position& pos);
    bool isSightClear(const Position& from, const Position& to);

    // Best-first search to one goal over the aware tiles and, beyond them, the minimap; flags are
    // PathFindFlag bits. The directions in walking order and the status.
    std::pair<std::vector<Vsk::Direction>, Vsk::PathFindResult> findPath(const Position& start, const Position& goal,
                                                                       int maxComplexity, int flags);
    // Checks and a snapshot of the start's floor here, the search on the thread pool; the callback
    // runs on the logic thread exactly once, whatever the outcome.
    void findPathAsync(const Position& start, const Position& goal, PathFindCallback callback);
    // The body of the search task: reads only the snapshot and minimap copies, never the map.
    static PathFindResultPtr runPathSearch(const Position& start, const Position& goal, const PathSnapshotPtr& snapshot);
    // The floor's tiles as the asynchronous search needs them, with the setup values it reads.
    PathSnapshotPtr makePathSnapshot(const Position& start, const Position& goal);
    // Every position reachable from start within maxDistance steps, keyed by "x,y,z".
    absl::flat_hash_map<std::string, PathFloodEntry> findEveryPath(const Position& start, int maxDistance,
                                                                   const std::map<std::string, std::string>& options);

    // The tiles tell the map views when they gain or lose a text or timer (one server beat later).
    void onTileTextSet(Tile& tile);
    void onTileTextCleared(Tile& tile);

private:
    using BlockMap = absl::flat_hash_map<uint16_t, std::unique_ptr<TileBlock>>;
    struct Floor
    {
        BlockMap blocks;
        std::vector<ThingPtr> missiles;
    };

    static uint16_t blockKey(const Position& pos);
    TileBlock* findBlock(const Position& pos);
    // As findBlock, through the last block found: for the changes of the logic thread only, since
    // the map-view tasks look tiles up on several threads at once and must not write the memory.
    TileBlock* findBlockToChange(const Position& pos);
    TileBlock* storedBlock(uint8_t z, uint16_t key);
    // The block of the position, created; a block of the band 1,024 rows away is cleaned and replaced.
    TileBlock* ensureBlock(const Position& pos);
    // The floors m..M the map keeps around the central floor.
    void awareFloorWindow(int& first, int& last) const;
    void forcePlayerPosition();
    void collectCreatures(const TilePtr& tile, std::vector<CreaturePtr>& out,
                          absl::flat_hash_map<uint32_t, size_t>& seen) const;
    void forgetTileInViews(const Tile* tile);
    // A new tile for the position: the spare one when it is of that position, else a fresh one.
    TilePtr newTile(const Position& pos);
    void placeStaticText(const StaticTextPtr& text, const Position& pos);
    void placeAnimatedText(const AnimatedTextPtr& text, const Position& pos);
    // Speech that is not a plain message (mode 0) stays when its tile goes.
    template <class Drop>
    void dropPlainStaticTexts(Drop drop);

    std::vector<Floor> m_floors;
    // The last tile a clean emptied and dropped, already made as good as new: a description that
    // cleans a tile to fill it again gets the same storage back instead of a new allocation.
    TilePtr m_spareTile;
    // The block the last change found: a description walks one block's tiles after another, and each
    // tile asks for its block several times. Forgotten whenever a block goes.
    struct LastBlock
    {
        TileBlock* block = nullptr;
        uint16_t key = 0;
        uint8_t z = 0;
    };
    LastBlock m_lastBlock;
    std::vector<AnimatedTextPtr> m_animatedTexts;
    std::vector<StaticTextPtr> m_staticTexts;
    std::vector<MapViewRequestsPtr> m_mapViews;
    absl::flat_hash_map<uint32_t, CreaturePtr> m_knownCreatures;
    CreaturePtr m_localPlayer;
    Position m_centralPosition;
    AwareRange m_awareRange;
    Light m_light{255, 215};
    bool m_floatingEffects = true;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
};

extern Map g_map;
