// Stacking, flags, top-thing choices, selection, text and timer of one map square.
#include "client/world/tile.h"

#include <algorithm>
#include <cstdlib>

#include "app/gameconfig.h"
#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/world/map.h"
#include "core/clock.h"
#include "core/logger.h"

namespace {

// Game feature that draws lying corpses as ordinary items.
constexpr uint16_t kFeatureLyingCorpseAsItem = 81;
// From this version a new creature stacks above the older ones.
constexpr uint16_t kFirstCreatureOnTopVersion = 854;
// Effect category look that makes a creature invisible, and walkable over.
constexpr uint16_t kInvisibleLookId = 13;
// getTopCreature compares with a strict less-than: a neighbour's creature at progress 0.5 of its
// step away still counts as standing here, one at exactly 0.75 does not.
constexpr float kStepStillHereProgress = 0.75f;

// Values compared with getStackPriority(): a lower value lies nearer the bottom of the stack.
// addThing puts priorities up to kPriorityOnTop after their equals, and decides for
// kPriorityCreature by client version.
enum : int
{
    kPriorityOnTop = 3,
    kPriorityCreature = 4,
};

// 0 without a game service, which compares as older than any version threshold here.
uint16_t clientVersion()
{
    const GameService* game = g_client.getGame();
    return game ? game->getClientVersion() : 0;
}

bool feature(uint16_t id)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(id);
}

// Looks at a creature's outfit type as well, so a caller that means items must rule creatures out
// itself, as isBottomClass and isNonCreatureGround do.
bool typeHas(const ThingPtr& thing, ThingAttrBit bit)
{
    const ThingType* type = thing->getThingType();
    return type && type->hasBit(bit);
}

// Ground, border, bottom and top things of the item kind: what the top choices look past.
bool isBottomClass(const ThingPtr& thing)
{
    if (thing->isCreature())
        return false;
    const ThingType* type = thing->getThingType();
    return type && (type->hasBit(ThingBitGround) || type->hasBit(ThingBitGroundBorder) ||
                    type->hasBit(ThingBitOnBottom) || type->hasBit(ThingBitOnTop));
}

bool isNonCreatureGround(const ThingPtr& thing) { return !thing->isCreature() && typeHas(thing, ThingBitGround); }

// The static cast is sound because isCreature() is asked first; null in gives null out, so callers
// can loop over mixed stacks and skip the nulls.
CreaturePtr asCreature(const ThingPtr& thing)
{
    // isCreature decides: an explicit server position may put an item between the creatures.
    return thing && thing->isCreature() ? std::static_pointer_cast<Creature>(thing) : nullptr;
}

int maxElevation() { return g_gameConfig.getTileMaxElevation(); }

} // namespace

Tile::Tile(const Position& position) : m_position(position) {}

// The list is allocated with the first effect, so a tile without one hands out a shared empty
// vector and callers need no null test.
const std::vector<ThingPtr>& Tile::getEffects() const
{
    static const std::vector<ThingPtr> none;
    return m_effects ? *m_effects : none;
}

// Finds the index, inserts, repairs creature indexes and flags, drops one thing on overflow, and
// then runs the callbacks. Effects go to their own list and take no stack position. Null and a
// thing already in the stack are ignored.
void Tile::addThing(const ThingPtr& thing, int stackPos)
{
    if (!thing)
        return;
    if (thing->isEffect()) {
        insertEffect(thing);
        return;
    }
    // A thing already in this stack is not inserted twice (it would hold two stack positions).
    if (std::find(m_things.begin(), m_things.end(), thing) != m_things.end())
        return;

    const int n = static_cast<int>(m_things.size());
    int at = 0;
    // The automatic place is found by priority. With priorities 0, 1, 4, 5 in the stack, a new
    // creature of priority 4 gets index 3 from version 854 on, after its equal, and index 2 before
    // that version. If the loop finds no larger neighbour, the thing goes at the end.
    if (stackPos < 0 || stackPos == kAutoStackPos) {
        const int priority = thing->getStackPriority();
        const bool aboveEquals = stackPos == kAboveEqualsStackPos || priority <= kPriorityOnTop ||
                                 (priority == kPriorityCreature && clientVersion() >= kFirstCreatureOnTopVersion);
        at = n;
        for (int i = 0; i < n; ++i) {
            const int q = m_things[i]->getStackPriority();
            if (aboveEquals ? q > priority : q >= priority) {
                at = i;
                break;
            }
        }
    } else {
        // A position past the end appends, so a server position larger than the stack leaves no
        // gap.
        at = std::min(stackPos, n);
    }

    // The stack may grow to one more than this setting. With a setting of 10, an insert into 10
    // things makes 11 and drops nothing; an insert into 11 makes 12, and the thing at index 10
    // goes.
    const int maxThings = g_gameConfig.getTileMaxThings();
    // The overflow drop would take the new thing itself off again: then it never lands here.
    if (n > maxThings && at == maxThings)
        return;

    // Must run before the insert: afterwards the index could name a neighbour, and the thing that
    // had the highlight would keep its colour.
    if (m_highlightIndex >= 0 && m_highlightIndex < n)
        m_things[m_highlightIndex]->setHighlightColor(Color::white);

    // From here to the creature test the two creature indexes are moved along with the shifted
    // things. With creatures at 2 and 3, a new one at 2 first makes the range 3 to 4, then 2 to 4;
    // a new one at 4 leaves the start at 2 and sets the end to 4.
    m_things.insert(m_things.begin() + at, thing);
    if (m_firstCreature != -1 && m_firstCreature >= at)
        ++m_firstCreature;
    if (m_lastCreature != -1 && m_lastCreature >= at)
        ++m_lastCreature;
    if (thing->isCreature()) {
        if (m_firstCreature == -1 || m_firstCreature >= at)
            m_firstCreature = static_cast<int16_t>(at);
        if (at > m_lastCreature)
            m_lastCreature = static_cast<int16_t>(at);
    }
    // Flags can be added for the new thing alone when it lands on top, or when no elevation is
    // involved, since ELEVATED_STACK depends on what lies beneath a thing.
    const ThingType* newType = thing->getThingType();
    if (at < n && (m_elevatedItems > 0 || (newType && newType->hasBit(ThingBitElevation)))) {
        // Which things stand above an elevated item changed: the incremental flags would differ
        // from a recomputation. Walkers passing over keep their flags.
        updateFlags();
        for (const CreaturePtr& walker : m_walkingCreatures)
            addThingFlags(walker);
    } else {
        addThingFlags(thing);
    }

    if (n > maxThings) {
        // A copy: removeThing erases the slot its argument would otherwise refer to.
        const ThingPtr dropped = m_things[maxThings];
        removeThing(dropped);
    }

    // Comes before the callbacks, so that code run by setPosition and onAppear finds stack
    // positions that match the indexes.
    renumber();
    thing->setPosition(m_position);
    thing->onAppear();

    if (const ThingType* type = thing->getThingType(); type && type->hasBit(ThingBitElevation))
        m_elevation = static_cast<uint8_t>(std::min(maxElevation(), m_elevation + type->getElevation()));

    // Needs the finished flags, since it picks its branch by them. The script event follows last,
    // so that a handler meets a tile whose highlight and elevation are up to date.
    updateHighlightThing(TileSelectType::FILTERED);
    raiseScriptEvent("onAddThing", thing);
}

// Keeps ordinary effects in front of top effects. Adding ordinary a, then b, then top T gives b,
// a, T: the newest ordinary effect comes first, while top effects stay in order of arrival. No
// script event is raised for effects.
void Tile::insertEffect(const ThingPtr& effect)
{
    if (!m_effects)
        m_effects = std::make_unique<std::vector<ThingPtr>>();
    if (std::find(m_effects->begin(), m_effects->end(), effect) != m_effects->end())
        return;
    // The repeated-effect timing test needs the effect's start time and duration; it joins here
    // together with the effect class.
    if (typeHas(effect, ThingBitTopEffect))
        m_effects->push_back(effect);
    else
        m_effects->insert(m_effects->begin(), effect);
    addThingFlags(effect);
    effect->setPosition(m_position);
    effect->onAppear();
}

// Returns false for null and for a thing that is in neither list. An effect leaves its list
// without touching the stack, so nothing is renumbered and no highlight is chosen again.
bool Tile::removeThing(const ThingPtr& thing)
{
    if (!thing)
        return false;
    if (m_effects && thing->isEffect()) {
        auto it = std::find(m_effects->begin(), m_effects->end(), thing);
        if (it == m_effects->end())
            return false;
        m_effects->erase(it);
        return true;
    }
    auto it = std::find(m_things.begin(), m_things.end(), thing);
    if (it == m_things.end())
        return false;

    // The old highlight is cleared while its index still fits the stack; the erase shifts what
    // lies above.
    if (m_highlightIndex >= 0 && m_highlightIndex < static_cast<int>(m_things.size()))
        m_things[m_highlightIndex]->setHighlightColor(Color::white);
    // The argument must not be a reference to a slot of this vector: after the erase such a
    // reference would name the next thing, and the lines below would reset the wrong one.
    m_things.erase(it);
    m_highlightIndex = -1;
    thing->setStackPos(-1);
    thing->setHighlightColor(Color::white);
    // Flags are combined bits that cannot be taken back for one thing, so they are rebuilt. This
    // has to precede the highlight choice, which reads HAS_CREATURE and the item flags.
    updateFlags();
    renumber();
    updateHighlightThing(TileSelectType::FILTERED);
    if (typeHas(thing, ThingBitElevation))
        recomputeElevation();
    // The thing hears of its removal after the tile is consistent again, so its handler can query
    // or change the tile.
    thing->onDisappear();
    raiseScriptEvent("onRemoveThing", thing);
    return true;
}

// Adds up from zero because the sum is capped and cannot be undone by subtraction. With a cap of
// 24, heights 20 and 8 give 24; taking 8 away again would leave 16, while the right answer is 20.
void Tile::recomputeElevation()
{
    m_elevation = 0;
    for (const ThingPtr& t : m_things) {
        const ThingType* type = t->getThingType();
        if (type && type->hasBit(ThingBitElevation))
            m_elevation = static_cast<uint8_t>(std::min(maxElevation(), m_elevation + type->getElevation()));
    }
}

// Keeps the rule that a thing's stored stack position equals its index in the vector; needed after
// each insert or erase, as these shift the things above.
void Tile::renumber()
{
    for (size_t i = 0; i < m_things.size(); ++i)
        m_things[i]->setStackPos(static_cast<int16_t>(i));
}

void Tile::clean()
{
    // One call covers text and timer together, matching setText and setTimer, which also announce
    // the first of the two and stay quiet for the second.
    if (m_hasText || m_hasTimer)
        g_map.onTileTextCleared(*this);
    clearAttachedWidgets();
    m_highlightIndex = -1;
    // With script callbacks on, the things go one at a time, so that each raises onRemoveThing
    // against a consistent tile. That rebuilds the flags per thing, a cost the other branch
    // avoids.
    if (scriptHearsThings()) {
        // Only the things present now: a handler that adds a thing back must not keep this loop alive.
        const std::vector<ThingPtr> present = m_things;
        for (const ThingPtr& thing : present)
            removeThing(thing);
    } else {
        dropAllThings();
    }
    m_flags = 0;
    noteChange();
    m_firstCreature = -1;
    m_lastCreature = -1;
}

void Tile::dropAllThings()
{
    // What the removals one by one leave, at once: each thing off the stack with the white highlight,
    // then told it left, in stack order. The storage stays for what the tile is refilled with.
    std::vector<ThingPtr> present = std::move(m_things);
    // A moved-from vector is valid but its content is unspecified; the assignment makes it
    // certainly empty before the callbacks can look at it.
    m_things = {};
    for (const ThingPtr& thing : present) {
        thing->setStackPos(-1);
        thing->setHighlightColor(Color::white);
    }
    m_highlightIndex = -1;
    m_flags = 0;
    m_firstCreature = -1;
    m_lastCreature = -1;
    m_elevatedItems = 0;
    m_elevation = 0;
    noteChange();
    // Called after all fields are reset, so a handler sees an empty tile and may already put new
    // things on it.
    for (const ThingPtr& thing : present)
        thing->onDisappear();
    // clear() keeps the capacity, and the swap hands it back to the tile. If a handler has added
    // things meanwhile, the swap is skipped, or they would be lost.
    present.clear();
    if (m_things.empty())
        m_things.swap(present);
}

// Puts an unused tile back to its initial state while keeping its position. Returns false and
// changes nothing if the tile still holds anything or something else still refers to it.
bool Tile::recycle()
{
    // One owner is allowed, namely the caller. A second owner, a Lua fields table, attached data,
    // things, walkers, effects, text or a timer each keep the tile from being reused.
    if (weak_from_this().use_count() > 1 || getFieldsTableRef() != -1 || hasData() || !m_things.empty() ||
        !m_walkingCreatures.empty() || !getEffects().empty() || m_hasText || m_hasTimer)
        return false;
    m_effects.reset();
    m_text.clear();
    m_textColor = Color::white;
    m_timerColor = Color::white;
    m_fill = Color(0, 0, 0, 0);
    m_timerEnd = 0;
    // Zero means that no floor has been answered yet, so the next coverage question walks the map
    // again.
    m_completelyCoveredCache.store(0, std::memory_order_relaxed);
    m_coveredCache.store(0, std::memory_order_relaxed);
    m_flags = 0;
    m_elevation = 0;
    m_elevatedItems = 0;
    m_firstCreature = -1;
    m_lastCreature = -1;
    m_highlightIndex = -1;
    m_selectType = TileSelectType::NONE;
    m_drawTopAndCreatures = true;
    fieldPresence().clear();
    return true;
}

// Adds bits to m_flags and clears none; taking something off needs updateFlags. For a whole stack
// it must be called from the bottom up, since it also counts elevated items as it goes.
void Tile::addThingFlags(const ThingPtr& thing)
{
    if (!thing)
        return;
    const ThingType* type = thing->getThingType();
    // Effects return before noteChange() and before the stack flags, so an effect cannot make a
    // tile look occupied.
    if (thing->isEffect()) {
        // Effects only light and displace; the rest describes what stands on the tile.
        if (type && type->hasBit(ThingBitDisplacement))
            m_flags |= HAS_DISPLACEMENT;
        if (thing->hasLight())
            m_flags |= HAS_LIGHT;
        return;
    }
    noteChange();
    const bool item = thing->isItem();
    const bool creature = thing->isCreature();
    auto has = [type](ThingAttrBit bit) { return type && type->hasBit(bit); };
    uint32_t f = 0;

    if (item && has(ThingBitFullGround))
        f |= FULL_GROUND;
    if (item && has(ThingBitNotWalkable))
        f |= NOT_WALKABLE;
    if (item && has(ThingBitNotPathable))
        f |= NOT_PATHABLE;
    if (item && has(ThingBitBlockProjectile))
        f |= BLOCK_PROJECTILE;
    if (has(ThingBitDisplacement))
        f |= HAS_DISPLACEMENT;
    if (thing->hasLight())
        f |= HAS_LIGHT;
    {
        // Stays clear just for a 1x1 type with neither elevation nor displacement; a thing without
        // a type counts as not single. isCompletelyCovered uses the flag to decide whether one
        // opaque tile above is enough.
        if (!type || type->getWidth() * type->getHeight() != 1 || has(ThingBitElevation) || has(ThingBitDisplacement))
            f |= NOT_SINGLE_DIMENSION;
        if (type) {
            // The sizes build on each other: height 2 sets TALL, height 3 sets TALL and VERY_TALL.
            // Width works the same way.
            if (type->getHeight() > 1)
                f |= TALL;
            if (type->getWidth() > 1)
                f |= WIDE;
            if (type->getHeight() > 2)
                f |= VERY_TALL;
            if (type->getWidth() > 2)
                f |= VERY_WIDE;
        }
        // The count does not yet include this thing, as it is raised at the end of the method. For
        // ground, crate, box with an elevated crate, the crate finds 0 and sets nothing, and the
        // box finds 1 and sets the flag.
        if (m_elevatedItems >= 1)
            f |= ELEVATED_STACK;
        if (has(ThingBitIgnoreLook))
            f |= HAS_IGNORE_LOOK;
        if (has(ThingBitLyingCorpse) && !feature(kFeatureLyingCorpseAsItem))
            f |= HAS_LYING_CORPSE;
    }
    if (item && type && type->getWidth() > 1 && type->getHeight() > 1)
        f |= LARGE_ITEM;
    // Hooks count on bottom items alone; the same bits on another kind of thing are ignored.
    if (thing->isOnBottom()) {
        f |= HAS_BOTTOM_ITEM;
        if (has(ThingBitHookEast))
            f |= HOOK_EAST;
        if (has(ThingBitHookSouth))
            f |= HOOK_SOUTH;
    }
    if (creature)
        f |= HAS_CREATURE;
    if (thing->isCommon())
        f |= HAS_COMMON_ITEM;
    if (thing->isOnTop())
        f |= HAS_TOP_ITEM;
    if (thing->isSingleGroundBorder())
        f |= HAS_SINGLE_GROUND_BORDER;
    // A sum of 4 is meant for 2x2, though 1x3 and 3x1 reach it too. Reading the size needs no null
    // test, since has() is false without a type.
    if (!creature && has(ThingBitGroundBorder) && type->getWidth() + type->getHeight() == 4)
        f |= HAS_LARGE_GROUND_BORDER;
    m_flags |= f;

    // Counted after the flag test above, so an item does not count as lying on itself. The count
    // stops at 255 rather than wrapping to 0, which would read as no elevated items.
    if (item && has(ThingBitElevation) && m_elevatedItems < 0xFF)
        ++m_elevatedItems;
}

// Rebuilds flags, creature range and elevated count from the stack alone; walking creatures are
// not part of it, which is why addThing adds theirs again afterwards. m_elevation is separate and
// belongs to recomputeElevation.
void Tile::updateFlags()
{
    noteChange();
    m_flags = 0;
    m_firstCreature = -1;
    m_lastCreature = -1;
    // Has to be zero before the loop below, which counts again from the bottom; a leftover count
    // would mark the lowest thing as standing on an elevated item.
    m_elevatedItems = 0;
    // Records the lowest and highest creature index. Items may lie between them, so the range says
    // where to look, not that each slot holds a creature.
    for (size_t i = 0; i < m_things.size(); ++i) {
        if (m_things[i]->isCreature()) {
            m_lastCreature = static_cast<int16_t>(i);
            if (m_firstCreature == -1)
                m_firstCreature = static_cast<int16_t>(i);
        }
    }
    for (const ThingPtr& thing : m_things)
        addThingFlags(thing);
}

// A walker is kept apart from the stack: it gets no stack position, yet it sets HAS_CREATURE and
// its size flags. That flag therefore does not prove that m_things holds a creature.
void Tile::addWalkingCreature(const CreaturePtr& creature)
{
    if (!creature)
        return;
    m_walkingCreatures.push_back(creature);
    addThingFlags(creature);
}

void Tile::removeWalkingCreature(const CreaturePtr& creature)
{
    auto it = std::find(m_walkingCreatures.begin(), m_walkingCreatures.end(), creature);
    if (it == m_walkingCreatures.end())
        return;
    m_walkingCreatures.erase(it);
    // A full rebuild, because a bit the walker set may also have been set by something that stays.
    updateFlags();
}

ThingPtr Tile::getThing(int stackPos) const
{
    if (stackPos < 0 || stackPos >= static_cast<int>(m_things.size()))
        return nullptr;
    return m_things[stackPos];
}

std::vector<ThingPtr> Tile::getItems() const
{
    std::vector<ThingPtr> items;
    for (const ThingPtr& t : m_things)
        if (t->isItem())
            items.push_back(t);
    return items;
}

std::vector<CreaturePtr> Tile::getCreatures() const
{
    std::vector<CreaturePtr> creatures;
    // Both tests are needed: a walker alone sets HAS_CREATURE while m_firstCreature stays -1.
    if (!hasFlag(HAS_CREATURE) || m_firstCreature < 0)
        return creatures;
    const int last = std::min<int>(m_lastCreature, static_cast<int>(m_things.size()) - 1);
    for (int i = m_firstCreature; i <= last; ++i)
        if (CreaturePtr c = asCreature(m_things[i]))
            creatures.push_back(std::move(c));
    return creatures;
}

int Tile::getThingStackPos(const ThingPtr& thing) const
{
    auto it = std::find(m_things.begin(), m_things.end(), thing);
    return it == m_things.end() ? -1 : static_cast<int>(it - m_things.begin());
}

// The first common item in stack order wins; with none, the last thing of the stack, and null on
// an empty tile.
ThingPtr Tile::getTopThing() const
{
    for (const ThingPtr& t : m_things)
        if (t->isCommon())
            return t;
    return m_things.empty() ? nullptr : m_things.back();
}

// Creatures are not in the bottom class, so a creature can be the answer. If all things are passed
// over, the lowest one is returned, even if its type ignores looking.
ThingPtr Tile::getTopLookThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const ThingPtr& t : m_things)
        if (!typeHas(t, ThingBitIgnoreLook) && !isBottomClass(t))
            return t;
    return m_things.front();
}

// A single pass, so a force-use thing and an ordinary item compete by stack order alone. Creatures
// are passed over unless their type has the force-use bit.
ThingPtr Tile::getTopUseThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const ThingPtr& t : m_things)
        if (typeHas(t, ThingBitForceUse) || (!isBottomClass(t) && !t->isCreature() && !t->isSplash()))
            return t;
    // Fallback from the top down, for example ground, border, splash, creature gives the border.
    // Stopping at index 1 keeps the unsigned counter from wrapping and leaves index 0 to the last
    // return.
    for (size_t i = m_things.size() - 1; i >= 1; --i)
        if (!m_things[i]->isSplash() && !m_things[i]->isCreature())
            return m_things[i];
    return m_things.front();
}

// Common items come before creatures here. If the first common item cannot be moved, the thing
// directly beneath it is taken: ground, creature, fixed cupboard gives the creature.
ThingPtr Tile::getTopMoveThing() const
{
    if (m_things.empty())
        return nullptr;
    for (size_t i = 0; i < m_things.size(); ++i) {
        if (m_things[i]->isCommon()) {
            if (i > 0 && typeHas(m_things[i], ThingBitNotMoveable))
                return m_things[i - 1];
            return m_things[i];
        }
    }
    for (const ThingPtr& t : m_things)
        if (t->isCreature())
            return t;
    return m_things.front();
}

// Tries in turn a creature, including one walking over the tile, then a force-use thing, then the
// first thing above the bottom class, with a splash replaced by what lies beneath it.
ThingPtr Tile::getTopMultiUseThing() const
{
    if (m_things.empty())
        return nullptr;
    if (CreaturePtr creature = getTopCreature())
        return creature;
    for (const ThingPtr& t : m_things)
        if (typeHas(t, ThingBitForceUse))
            return t;
    for (size_t i = 0; i < m_things.size(); ++i) {
        if (!isBottomClass(m_things[i])) {
            if (i > 0 && typeHas(m_things[i], ThingBitSplash))
                return m_things[i - 1];
            return m_things[i];
        }
    }
    // Reached when the whole stack is of the bottom class; borders and bottom items are preferred
    // here to ground and top items.
    for (const ThingPtr& t : m_things)
        if (!isNonCreatureGround(t) && !(!t->isCreature() && typeHas(t, ThingBitOnTop)))
            return t;
    return m_things.front();
}

// Prefers, in order, another creature in the stack, the local player, the walker added last, and,
// if asked, a creature still leaving this tile for a neighbour.
CreaturePtr Tile::getTopCreature(bool checkAround) const
{
    if (!hasFlag(HAS_CREATURE))
        return nullptr;
    CreaturePtr localPlayer;
    for (const ThingPtr& t : m_things) {
        CreaturePtr c = asCreature(t);
        if (!c)
            continue;
        if (!c->isLocalPlayer())
            return c;
        // Remembered rather than returned, so that another creature sharing the square is chosen
        // before the player's own.
        localPlayer = c;
    }
    if (localPlayer)
        return localPlayer;
    if (!m_walkingCreatures.empty())
        return m_walkingCreatures.back();
    if (!checkAround)
        return nullptr;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            const TilePtr tile = g_map.getTile(Position(m_position.x + dx, m_position.y + dy, m_position.z));
            if (!tile)
                continue;
            // A creature in mid-step already belongs to the stack of its target tile, so it is
            // found there and matched by the position it came from.
            for (const CreaturePtr& c : tile->getCreatures()) {
                // A step of duration 0 reports progress 1: finished, so not found here.
                if (c->isWalking() && c->getLastStepFromPosition() == m_position &&
                    c->getStepProgress() < kStepStillHereProgress)
                    return c;
            }
        }
    }
    return nullptr;
}

// Ground counts at index 0 and nowhere else; a ground type higher up is not reported.
ThingPtr Tile::getGround() const
{
    if (m_things.empty())
        return nullptr;
    const ThingPtr& first = m_things.front();
    return isNonCreatureGround(first) ? first : nullptr;
}

// The same answer as getGround without touching the reference count. The pointer is valid just as
// long as the tile keeps the thing.
const Thing* Tile::groundThing() const
{
    if (m_things.empty())
        return nullptr;
    const ThingPtr& first = m_things.front();
    return isNonCreatureGround(first) ? first.get() : nullptr;
}

// A tile without ground is not walkable, even when empty. Creatures in the stack block unless
// passable, or unless a non-player wears the invisible effect look. Walkers do not block, as the
// loop reads the stack.
bool Tile::isWalkable(bool ignoreCreatures) const
{
    if (hasFlag(NOT_WALKABLE) || !groundThing())
        return false;
    if (!ignoreCreatures && hasFlag(HAS_CREATURE)) {
        for (const ThingPtr& t : m_things) {
            CreaturePtr c = asCreature(t);
            if (!c || c->isPassable())
                continue;
            const Outfit& outfit = c->getOutfit();
            if (!c->isPlayer() && outfit.getCategory() == ThingCategoryEffect && outfit.getId() == kInvisibleLookId)
                continue;
            return false;
        }
    }
    return true;
}

bool Tile::isFullyOpaque() const
{
    if (isFullGround())
        return true;
    for (const ThingPtr& t : m_things) {
        const ThingType* type = t->getThingType();
        if (type && type->getOpaque() == 1)
            return true;
    }
    return false;
}

// Answers at the first point where ground or a bottom item has been seen and no ignore-look thing
// yet. Ground with an ignore-look item above it is clickable; an ignore-look ground is not,
// whatever follows.
bool Tile::isClickable() const
{
    bool hasGround = false;
    bool ignoreLook = false;
    for (const ThingPtr& t : m_things) {
        if (!t->isCreature() && (typeHas(t, ThingBitGround) || typeHas(t, ThingBitOnBottom)))
            hasGround = true;
        if (typeHas(t, ThingBitIgnoreLook))
            ignoreLook = true;
        if (hasGround && !ignoreLook)
            return true;
    }
    return false;
}

bool Tile::hasFloorChange() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& t) { return typeHas(t, ThingBitFloorChange); });
}

bool Tile::hasFullGround() const
{
    const ThingPtr ground = getGround();
    if (ground) {
        // Not null here: getGround returns a thing only if its type exists and has the ground bit.
        const ThingType* type = ground->getThingType();
        if (type->getWidth() + type->getHeight() == 4)
            return true;
    }
    return hasFlag(HAS_LARGE_GROUND_BORDER);
}

// The first decisive thing from the bottom settles it. Ground hides the view, a common item does
// not, and a bottom item does with a free view or if it blocks projectiles. Things marked not to
// hide, and kinds not tested, are passed over.
bool Tile::blocksUpperView(bool freeView) const
{
    for (const ThingPtr& t : m_things) {
        if (t->isCommon())
            return false;
        if (typeHas(t, ThingBitDontHide))
            continue;
        if (isNonCreatureGround(t))
            return true;
        if (t->isOnBottom())
            return freeView || typeHas(t, ThingBitBlockProjectile);
    }
    return false;
}

// 100 is the speed assumed for a tile with no ground.
uint16_t Tile::getGroundSpeed() const
{
    const Thing* ground = groundThing();
    if (!ground)
        return 100;
    const ThingType* type = ground->getThingType();
    return type ? static_cast<uint16_t>(type->getGroundSpeed()) : 0;
}

// Searches from the top down, so the highest coloured thing wins. Colour 0 means the type has none
// and the search goes on; 255 means nothing on the tile has a colour.
uint8_t Tile::getMinimapColor() const
{
    for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
        const ThingPtr& t = *it;
        if (t->isCreature() || t->isCommon())
            continue;
        const ThingType* type = t->getThingType();
        if (type && type->getMinimapColor() != 0)
            return static_cast<uint8_t>(type->getMinimapColor());
    }
    return 255;
}

// A filtered selection uses the index kept up to date by addThing and removeThing. An unfiltered
// one chooses again, since it may accept things the filter refuses. The type is stored first
// because applyHighlightColor reads it.
void Tile::select(TileSelectType type)
{
    m_selectType = type;
    if (type == TileSelectType::NO_FILTER && !m_things.empty())
        updateHighlightThing(type);
    if (m_highlightIndex >= 0 && m_highlightIndex < static_cast<int>(m_things.size()))
        m_things[m_highlightIndex]->setHighlightColor(Color::yellow);
}

// Only the colour and the selection go; the index stays, so a later filtered select can light the
// same thing.
void Tile::unselect()
{
    if (m_highlightIndex >= 0 && m_highlightIndex < static_cast<int>(m_things.size()))
        m_things[m_highlightIndex]->setHighlightColor(Color::white);
    m_selectType = TileSelectType::NONE;
}

// Chooses one index by the first group present: creature, common item, bottom item, top item.
// Groups are not tried in turn: if the tile has common items but none qualifies, the index stays
// -1.
void Tile::updateHighlightThing(TileSelectType type)
{
    m_highlightIndex = -1;
    const bool filter = type != TileSelectType::NO_FILTER;
    const int n = static_cast<int>(m_things.size());
    if (CreaturePtr creature = getTopCreature()) {
        // A walking creature of another tile is not in this stack.
        const int at = getThingStackPos(creature);
        if (at >= 0)
            m_highlightIndex = static_cast<int16_t>(at);
    } else if (hasFlag(HAS_COMMON_ITEM)) {
        for (int i = 0; i < n; ++i) {
            const ThingPtr& t = m_things[i];
            if (!t->isCommon() || !t->canDraw(Color::white))
                continue;
            // With the filter on, an ignore-look item still qualifies if it is usable or gives
            // light.
            if (!filter || !typeHas(t, ThingBitIgnoreLook) || typeHas(t, ThingBitUsable) || t->hasLight()) {
                m_highlightIndex = static_cast<int16_t>(i);
                break;
            }
        }
    } else if (hasFlag(HAS_BOTTOM_ITEM)) {
        for (int i = n - 1; i >= 0; --i) {
            const ThingPtr& t = m_things[i];
            if (t->isCreature() || !t->isOnBottom())
                continue;
            if (!t->canDraw(Color::white))
                continue;
            if (!filter || (!typeHas(t, ThingBitIgnoreLook) && !typeHas(t, ThingBitFluidContainer))) {
                m_highlightIndex = static_cast<int16_t>(i);
                break;
            }
        }
    } else if (hasFlag(HAS_TOP_ITEM)) {
        // With no creature and no common item in this branch, top items are looked for at the end
        // of the stack, and the first thing of another kind ends the search.
        for (int i = n - 1; i >= 0; --i) {
            const ThingPtr& t = m_things[i];
            if (t->isCreature() || !t->isOnTop())
                break;
            if (!t->canDraw(Color::white))
                continue;
            if (!filter || (typeHas(t, ThingBitLensHelp) && !typeHas(t, ThingBitIgnoreLook))) {
                m_highlightIndex = static_cast<int16_t>(i);
                break;
            }
        }
    } else if (!filter && n > 0) {
        // Whatever is left, such as bare ground, can be highlighted just in the unfiltered mode.
        m_highlightIndex = static_cast<int16_t>(n - 1);
    }
    if (m_highlightIndex >= 0)
        applyHighlightColor();
}

// Needs a valid index, which the caller has checked. Tiles that are not selected keep their index
// but get no colour.
void Tile::applyHighlightColor()
{
    if (m_selectType == TileSelectType::NONE)
        return;
    m_things[m_highlightIndex]->setHighlightColor(Color::yellow);
}

void Tile::setText(const std::string& text, const Color& color)
{
    if (!m_hasText) {
        m_hasText = true;
        // The map is told once per tile, by whichever of text and timer comes first; a later
        // change of either updates the fields alone.
        if (!m_hasTimer)
            g_map.onTileTextSet(*this);
    }
    m_text = text;
    m_textColor = color;
}

void Tile::setTimer(int milliseconds, const Color& color)
{
    // A value over the limit is refused as a whole, so a running timer and its colour stay as they
    // were. The limit itself is accepted.
    if (milliseconds > kMaxTimerMs) {
        g_logger.warning("Max tile timer value is 300000 (300s)!");
        return;
    }
    // Stores the end time, so nothing has to tick. A timer of 5000 set at clock 20000 ends at
    // 25000; getTimer gives 2000 at 23000 and 0 from 25000 on.
    m_timerEnd = g_clock.millis() + milliseconds;
    if (!m_hasTimer) {
        m_hasTimer = true;
        if (!m_hasText)
            g_map.onTileTextSet(*this);
    }
    m_timerColor = color;
}

int Tile::getTimer() const
{
    if (!m_hasTimer)
        return 0;
    return static_cast<int>(std::max<int64_t>(0, m_timerEnd - g_clock.millis()));
}

// The range is the larger of the two axis distances: 3 across and 5 down is 5. A distance of 0 or
// less skips the range test and leaves the line of sight to decide. Without a local player the
// answer is false.
bool Tile::canShoot(int distance) const
{
    const CreaturePtr player = g_map.getLocalPlayer();
    if (!player)
        return false;
    const Position from = player->getLastPrewalkingPosition();
    if (distance > 0 && std::max(std::abs(m_position.x - from.x), std::abs(m_position.y - from.y)) > distance)
        return false;
    return g_map.isSightClear(from, m_position);
}

// The highest bit used is max-z plus first floor. With a max-z of 15, floor 7 uses bits 7 and 22,
// and floor 15 reaches bit 30, which still fits.
bool Tile::coverageBitsFit(int firstFloor) const { return g_gameConfig.getMapMaxZ() + firstFloor <= 31; }

// Climbs one floor per round, moving one square along both axes each time: from (100, 100, 7) it
// looks at (101, 101, 6), then (102, 102, 5). It ends at the first floor, the map edge or the
// first cover found.
bool Tile::isCoveredUncached(int firstFloor) const
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    for (int k = 1;; ++k) {
        const int x = m_position.x + k;
        const int y = m_position.y + k;
        const int z = m_position.z - k;
        if (x >= 0xFFFF || y >= 0xFFFF || z < 0 || z > maxZ || z < firstFloor)
            return false;
        const TilePtr upper = g_map.getTile(Position(x, y, z));
        if (upper && upper->isFullyOpaque())
            return true;
        // A 2x2 ground one square further along the diagonal also counts as cover, hence the
        // second lookup on the same floor.
        const TilePtr diagonal = g_map.getTile(Position(x + 1, y + 1, z));
        if (diagonal && diagonal->hasFullGround())
            return true;
    }
}

bool Tile::isCovered(int firstFloor)
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    // Nothing lies above floor 0 or above the first visible floor. The range test also keeps the
    // shifts below from getting a negative or too large count.
    if (m_position.z == 0 || m_position.z == firstFloor || firstFloor < 0 || firstFloor > maxZ)
        return false;
    // Both bits in one 32-bit word only while max-z + f stays below 32; beyond, no cache.
    if (!coverageBitsFit(firstFloor))
        return isCoveredUncached(firstFloor);
    const uint32_t known = 1u << firstFloor;
    const uint32_t covered = 1u << (maxZ + firstFloor);
    const uint32_t cache = m_coveredCache.load(std::memory_order_relaxed);
    if (cache & known)
        return (cache & covered) != 0;
    // An atomic OR keeps the bits of other floors, even if two threads ask about different ones.
    m_coveredCache.fetch_or(known, std::memory_order_relaxed);
    if (isCoveredUncached(firstFloor)) {
        m_coveredCache.fetch_or(covered, std::memory_order_relaxed);
        return true;
    }
    return false;
}

// Stricter than isCovered: the whole square must be hidden, so several tiles of an upper floor
// have to agree. It climbs the same diagonal and keeps its answers in a cache of its own.
bool Tile::isCompletelyCovered(int firstFloor, bool resetCache)
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    if (m_position.z == 0 || m_position.z == firstFloor || firstFloor < 0 || firstFloor > maxZ)
        return false;
    // Done before the creature and light test, so a requested reset takes effect even when that
    // test ends the call.
    if (resetCache)
        m_completelyCoveredCache.store(0, std::memory_order_relaxed);
    // Such a tile is reported as not covered whatever lies above. The answer is not cached,
    // because creatures and light come and go while the floors above stay the same.
    if (hasFlag(HAS_CREATURE) || hasFlag(HAS_LIGHT) || !m_walkingCreatures.empty())
        return false;
    const bool cached = coverageBitsFit(firstFloor);
    const uint32_t known = cached ? 1u << firstFloor : 0;
    const uint32_t covered = cached ? 1u << (maxZ + firstFloor) : 0;
    if (cached) {
        const uint32_t cache = m_completelyCoveredCache.load(std::memory_order_relaxed);
        if (cache & known)
            return (cache & covered) != 0;
        // Leaving the loop without cover needs no further write: a known bit without the covered
        // bit means not covered.
        m_completelyCoveredCache.fetch_or(known, std::memory_order_relaxed);
    }
    for (int k = 1;; ++k) {
        const int x = m_position.x + k;
        const int y = m_position.y + k;
        const int z = m_position.z - k;
        if (x >= 0xFFFF || y >= 0xFFFF || z < 0 || z > maxZ || z < firstFloor)
            return false;
        // First test: four tiles, the one on the diagonal and those one step further on, must all
        // have 2x2 ground. For (100, 100, 7) these are 101 to 102 on both axes, floor 6.
        bool testA = true;
        for (int i = 0; i <= 1 && testA; ++i)
            for (int j = 0; j <= 1 && testA; ++j) {
                const TilePtr t = g_map.getTile(Position(x + i, y + j, z));
                testA = t && t->hasFullGround();
            }
        // Second test, run if the first fails: the diagonal tile and those one step back must be
        // fully opaque, 100 to 101 on both axes in the same example.
        auto passesB = [&]() {
            for (int i = 0; i <= 1; ++i) {
                for (int j = 0; j <= 1; ++j) {
                    const TilePtr t = g_map.getTile(Position(x - i, y - j, z));
                    if (!t || !t->isFullyOpaque())
                        return false;
                    if (i == 0 && j == 0) {
                        const TilePtr self = g_map.getTile(m_position);
                        // A tile of plain 1x1 things with no walker is hidden by the single tile
                        // above it. Larger or shifted pictures reach over neighbouring squares, so
                        // the other three tiles are then checked too.
                        if (!self || (!self->hasFlag(NOT_SINGLE_DIMENSION) && self->m_walkingCreatures.empty()))
                            return true;
                    }
                }
            }
            return true;
        };
        const bool testB = !testA && passesB();
        if (testA || testB) {
            if (cached) {
                m_completelyCoveredCache.fetch_or(covered, std::memory_order_relaxed);
                // Either test implies what isCoveredUncached looks for, a 2x2 ground on the
                // further diagonal tile or an opaque tile on the diagonal, so that answer is
                // stored as well.
                m_coveredCache.fetch_or(known | covered, std::memory_order_relaxed);
            }
            return true;
        }
    }
}

// False without a game service. clean() uses the answer to choose between removing one by one and
// all at once.
bool Tile::scriptHearsThings()
{
    const GameService* game = g_client.getGame();
    return game && game->isTileThingLuaCallbackEnabled();
}

// The switch is tested first, so a tile whose callbacks are off does not call into Lua at all.
void Tile::raiseScriptEvent(const char* name, const ThingPtr& thing)
{
    if (!scriptHearsThings())
        return;
    callLuaField(name, thing->asLuaObject());
}
