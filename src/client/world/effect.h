// A magic effect shown on a tile for the length of its animation, and a missile that flies from one
// position to another. Each removes itself from the map when its time is up; both draw with the
// opacity the client settings give their source (own spells, other players, creatures, bosses).
#pragma once

#include <cstdint>
#include <memory>

#include "client/world/thing.h"

class Effect;
using EffectPtr = std::shared_ptr<Effect>;
class Missile;
using MissilePtr = std::shared_ptr<Missile>;

// Logic thread only. The removal events hold a shared pointer, so a thing lives until its event ran.
class Effect : public Thing
{
public:
    static constexpr uint16_t kSlowEffectId = 33;

    Effect();

    bool isEffect() const override { return true; }
    ThingType* getThingType() const override;
    // Ids outside the effect types keep the previous id.
    void setId(uint16_t id) override;
    // Pattern x and y from the position (nothing while the id is 0).
    void setPosition(const Position& position) override;
    // Computes the duration, restarts the clock and, unless permanent, schedules the removal.
    void onAppear() override;
    void draw(const Point& dest, bool drawThings, LightView* lightView = nullptr) override;

    void setPermanent(bool permanent) { m_permanent = permanent; }
    bool isPermanent() const { return m_permanent; }
    void setSource(uint8_t source) { m_source = source; }
    uint8_t getSource() const { return m_source; }
    void setStartDelay(uint16_t delay) { m_startDelay = delay; }
    uint16_t getStartDelay() const { return m_startDelay; }
    uint16_t getDuration() const { return m_duration; }
    int64_t getStartTime() const { return m_start; }
    // Pattern x and y relative to the map's central position; false when the type has no patterns.
    bool centralPatterns(int& x, int& y) const;

private:
    int64_t m_start;
    uint16_t m_duration = 0;
    uint16_t m_startDelay = 0;
    uint8_t m_source = 0;
    bool m_permanent = false;
};

class Missile : public Thing
{
public:
    Missile();

    bool isMissile() const override { return true; }
    ThingType* getThingType() const override;
    // Ids outside the missile types become 0.
    void setId(uint16_t id) override;
    void draw(const Point& dest, bool drawThings, LightView* lightView = nullptr) override;

    // Positions the missile at from, aims it at to and schedules its removal after the flight.
    void setPath(const Position& from, const Position& to);
    // Picks the 3 × 3 pattern of the direction (the centre for any other value).
    void setDirection(uint8_t direction);
    uint8_t getDirection() const { return m_direction; }
    void setSource(uint8_t source) { m_source = source; }
    uint8_t getSource() const { return m_source; }
    float getDuration() const { return m_duration; }
    int32_t getDeltaX() const { return m_deltaX; }
    int32_t getDeltaY() const { return m_deltaY; }
    uint8_t getDistance() const { return m_distance; }
    int64_t getStartTime() const { return m_start; }

private:
    int64_t m_start;
    int32_t m_deltaX = 0;
    int32_t m_deltaY = 0;
    float m_duration = 0.0f;
    uint8_t m_direction = 8;
    uint8_t m_distance = 0;
    uint8_t m_source = 0;
};
