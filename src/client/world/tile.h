// One square of the map: the stack of things the server put there in stacking order, the magic
// effects over it, the creatures walking across it, its text and timer, and the flag word derived
// from the things that every walking, looking and drawing question reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/world/attachableobject.h"
#include "client/world/creature.h"
#include "client/world/mapdrawinfo.h"
#include "client/world/position.h"
#include "client/world/thing.h"
#include "client/world/tileflags.h"
#include "core/color.h"

class LightView;
class Tile;
using TilePtr = std::shared_ptr<Tile>;

// Changed on the logic thread only. Frame preparation reads it on pool workers as well; the two
// coverage caches are the only state those tasks write (each its own first floor's bits).
class Tile : public AttachableObject
{
public:
    // A requested stack position that asks for the place by stacking priority.
    static constexpr int kAutoStackPos = 255;
    // A requested stack position that places the thing above its equals.
    static constexpr int kAboveEqualsStackPos = -2;
    static constexpr int kMaxTimerMs = 300000;

    explicit Tile(const Position& position);
    ~Tile() override = default;

    LuaObjectPtr asLuaObject() override { return shared_from_this(); }
    bool isTile() override { return true; }
    bool isThing() override { return false; }

    void addThing(const ThingPtr& thing, int stackPos);
    bool removeThing(const ThingPtr& thing);
    void clean();
    void addThingFlags(const ThingPtr& thing);
    void updateFlags();

    // Makes an emptied tile that only its caller holds as good as a new one of its position, keeping
    // the storage; false (and nothing changed) when it holds what a new tile would not have: script
    // fields, attachments, walkers, effects, other owners.
    bool recycle();

    void addWalkingCreature(const CreaturePtr& creature);
    void removeWalkingCreature(const CreaturePtr& creature);
    const std::vector<CreaturePtr>& getWalkingCreatures() const { return m_walkingCreatures; }

    const Position& getPosition() const { return m_position; }
    const std::vector<ThingPtr>& getThings() const { return m_things; }
    const std::vector<ThingPtr>& getEffects() const;
    ThingPtr getThing(int stackPos) const;
    std::vector<ThingPtr> getItems() const;
    std::vector<CreaturePtr> getCreatures() const;
    int getThingStackPos(const ThingPtr& thing) const;
    int getThingCount() const { return static_cast<int>(m_things.size()); }

    ThingPtr getTopThing() const;
    ThingPtr getTopLookThing() const;
    ThingPtr getTopUseThing() const;
    ThingPtr getTopMoveThing() const;
    ThingPtr getTopMultiUseThing() const;
    CreaturePtr getTopCreature(bool checkAround = false) const;
    ThingPtr getGround() const;

    uint32_t getFlags() const { return m_flags; }
    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    bool isWalkable(bool ignoreCreatures = false) const;
    bool isPathable() const { return !hasFlag(NOT_PATHABLE); }
    bool isFullGround() const { return hasFlag(FULL_GROUND); }
    bool isFullyOpaque() const;
    bool isLookPossible() const { return !hasFlag(BLOCK_PROJECTILE); }
    bool isEmpty() const { return m_things.empty(); }
    bool isClickable() const;
    bool hasCreatures() const { return hasFlag(HAS_CREATURE); }
    bool hasElevation(int elevation = 1) const { return m_elevatedItems >= elevation; }
    uint8_t getElevation() const { return m_elevation; }
    int getElevatedItemCount() const { return m_elevatedItems; }
    bool hasFloorChange() const;
    bool hasFullGround() const;
    bool blocksUpperView(bool freeView) const;
    uint16_t getGroundSpeed() const;
    uint8_t getMinimapColor() const;
    int getFirstCreatureIndex() const { return m_firstCreature; }
    int getLastCreatureIndex() const { return m_lastCreature; }

    // f is the first floor the map view draws.
    bool isCovered(int firstFloor);
    bool isCompletelyCovered(int firstFloor, bool resetCache);

    void select(TileSelectType type);
    void unselect();
    bool isSelected() const { return m_selectType != TileSelectType::NONE; }
    void updateHighlightThing(TileSelectType type);
    int getHighlightIndex() const { return m_highlightIndex; }

    void setText(const std::string& text, const Color& color);
    std::string getText() const { return m_text; }
    const Color& getTextColor() const { return m_textColor; }
    void setTimer(int milliseconds, const Color& color);
    int getTimer() const;
    const Color& getTimerColor() const { return m_timerColor; }
    void setFill(const Color& color) { m_fill = color; }
    const Color& getFill() const { return m_fill; }

    bool canShoot(int distance) const;

    // The flags value of the light pass; otherwise bit 0 asks for animation.
    static constexpr int kLightPassFlags = 2;
    // The three passes the map view runs over a tile. elevation is the running elevation in pixels,
    // 0 at the tile's first thing.
    void drawThing(const ThingPtr& thing, const Point& dest, int flags, int& elevation,
                   LightView* lightView = nullptr);
    void drawCreature(const MapPosInfo& info, const Point& dest, int flags, bool force, int& elevation,
                      LightView* lightView = nullptr);
    void drawTop(const Point& dest, int flags, bool force);

    bool drawsTopAndCreatures() const { return m_drawTopAndCreatures; }
    void setDrawTopAndCreatures(bool draws) { m_drawTopAndCreatures = draws; }

    // Moves on with every change of what any tile holds (a thing added or removed, flags recomputed,
    // an item given another type): a cache of what tiles answer is current while it is unchanged.
    // Logic thread, like every change of a tile.
    static uint64_t changeRevision() { return s_changeRevision; }
    static void noteChange() { ++s_changeRevision; }

private:
    // The ground thing without a reference of its own: the walk questions of the path searches ask
    // it for every tile they meet.
    const Thing* groundThing() const;
    void insertEffect(const ThingPtr& effect);
    void applyHighlightColor();
    void renumber();
    void recomputeElevation();
    // Whether scripts are told of each thing added to or removed from a tile.
    static bool scriptHearsThings();
    void raiseScriptEvent(const char* name, const ThingPtr& thing);
    // The whole stack removed without the per-thing events: only while no script hears them.
    void dropAllThings();
    bool coverageBitsFit(int firstFloor) const;
    bool isCoveredUncached(int firstFloor) const;

    std::vector<CreaturePtr> m_walkingCreatures;
    std::vector<ThingPtr> m_things;
    std::unique_ptr<std::vector<ThingPtr>> m_effects;
    std::string m_text;
    Color m_textColor = Color::white;
    Color m_timerColor = Color::white;
    Color m_fill = Color(0, 0, 0, 0);
    int64_t m_timerEnd = 0;
    std::atomic<uint32_t> m_completelyCoveredCache{0};
    std::atomic<uint32_t> m_coveredCache{0};
    static inline uint64_t s_changeRevision = 1;

    uint32_t m_flags = 0;
    const Position m_position;
    uint8_t m_elevation = 0;
    uint8_t m_elevatedItems = 0;
    int16_t m_firstCreature = -1;
    int16_t m_lastCreature = -1;
    int16_t m_highlightIndex = -1;
    TileSelectType m_selectType = TileSelectType::NONE;
    bool m_hasText = false;
    bool m_hasTimer = false;
    bool m_drawTopAndCreatures = true;
};
