// A living thing on the map, as far as the tiles and the map ask about it: its server id, whether
// the protocol marked it passable, its look, and the state of its current step. The creature's full
// behaviour (walking, drawing, state events) extends this class.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/world/mapdrawinfo.h"
#include "client/world/outfit.h"
#include "client/world/paperdoll.h"
#include "client/world/thing.h"

class Creature;
using CreaturePtr = std::shared_ptr<Creature>;

// Logic thread only.
class Creature : public Thing
{
public:
    bool isCreature() const override { return true; }
    bool isPlayer() const override { return m_player; }
    bool isLocalPlayer() const override { return m_localPlayer; }
    // The outfit's type in the outfit's category; null for an invalid category or id.
    ThingType* getThingType() const override;

    uint32_t getId() const override { return m_id; }
    void setCreatureId(uint32_t id) { m_id = id; }
    bool isPassable() const { return m_passable; }
    void setPassable(bool passable) { m_passable = passable; }
    const Outfit& getOutfit() const { return m_outfit; }
    void setOutfit(const Outfit& outfit) { m_outfit = outfit; }
    void setPlayer(bool player) { m_player = player; }
    void setLocalPlayer(bool local) { m_localPlayer = local; }

    bool isWalking() const { return m_walking; }
    const Position& getLastStepFromPosition() const { return m_lastStepFrom; }
    const Position& getLastStepToPosition() const { return m_lastStepTo; }
    // Starts a step from..to at the current g_clock time; the walking code owns the rest.
    void startStep(const Position& from, const Position& to, int stepDuration);
    void stopWalking() { m_walking = false; }
    // (now − walk start) / step duration; a step of duration 0 counts as finished (1.0).
    float getStepProgress() const;
    int getStepDuration() const { return m_stepDuration; }
    // The last position of the local player's pre-walk queue; its own position without one.
    virtual Position getLastPrewalkingPosition() const { return m_position; }
    // Pixels the creature is drawn raised by; the walking code refines it.
    virtual int getDrawElevation() const { return 0; }
    // Health bar, name and marks over the creature, in the creature-information pool.
    virtual void drawInformation(const MapPosInfo& /*info*/, const Point& /*dest*/, int /*flags*/) {}

    // Paper dolls, kept in priority order (equal priorities in attach order). Each learns the drawing
    // direction (0..3) when attached and on every turn; "onAttach" is raised at the next poll.
    void attachPaperdoll(const PaperdollPtr& paperdoll);
    bool detachPaperdollById(uint16_t id);
    void clearPaperdolls();
    PaperdollPtr getPaperdollById(uint16_t id) const;
    const std::vector<PaperdollPtr>& getPaperdolls() const { return m_paperdolls; }
    // The four-way direction a turn draws (pattern x), handed to every worn paper doll.
    void handPaperdollsDirection(uint8_t drawDirection);

private:
    Outfit m_outfit;
    std::vector<PaperdollPtr> m_paperdolls;
    Position m_lastStepFrom;
    Position m_lastStepTo;
    int64_t m_walkStart = 0;
    uint32_t m_id = 0;
    int m_stepDuration = 0;
    bool m_passable = false;
    bool m_walking = false;
    bool m_player = false;
    bool m_localPlayer = false;
};
