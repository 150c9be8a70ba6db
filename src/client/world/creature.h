// A living thing on the map, as far as the tiles and the map ask about it: its server id, whether
// the protocol marked it passable, its look, and the state of its current step. The creature's full
// behaviour (walking, drawing, state events) extends this class.
#pragma once

#include <cstdint>
#include <memory>

#include "client/world/mapdrawinfo.h"
#include "client/world/outfit.h"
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
    // How far the current step has carried the creature from its tile, in pixels; the walking code
    // refines it (the map view shifts its camera by it).
    virtual Point getWalkOffset() const { return {}; }
    // Health bar, name and marks over the creature, in the creature-information pool.
    virtual void drawInformation(const MapPosInfo& /*info*/, const Point& /*dest*/, int /*flags*/) {}

private:
    Outfit m_outfit;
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
