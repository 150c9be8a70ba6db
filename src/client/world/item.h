// An item: anything the server sends with an item id (ground, walls, equipment, fluids, splashes).
// It picks its sprite pattern by stack count, by the hook of the wall it hangs on, by fluid kind or by
// map position, shares its animation phase with every item of its type, and draws a mark over itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/world/thing.h"

class Item;
using ItemPtr = std::shared_ptr<Item>;

// Logic thread only, like every world object.
class Item : public Thing
{
public:
    // Fluid kinds as the protocol sends them, translated to the fluid patterns (feature 47).
    static uint8_t translateFluid(uint16_t fluid);

    // The id is kept when it names an item type, else 0.
    static ItemPtr create(uint16_t id);
    // Every member and the attached effects (shared); attached widgets are not copied: a widget has
    // one owner in the map's table, and the clone's end would destroy the original's widgets.
    ItemPtr clone() const;

    bool isItem() const override { return true; }
    ThingType* getThingType() const override;
    void setId(uint16_t id) override;
    void setPosition(const Position& position) override { Thing::setPosition(position); }
    void onPositionChange(const Position& newPos, const Position& oldPos) override;
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int phase = 0) override;
    void draw(const Point& dest, bool drawThings, LightView* lightView = nullptr) override;
    // The same draw in a colour given for this draw only: a widget showing an item that also lies
    // on the map tints its picture without writing the item, which the map pass reads meanwhile.
    void drawTinted(const Point& dest, const Color& color, bool drawThings, LightView* lightView = nullptr);
    void drawLight(const Point& dest, LightView* lightView) override;

    void setCount(int count);
    uint16_t getCountOrSubType() const { return m_countOrSubType; }
    int getCount() const;
    int getSubType() const;
    void setCharges(uint32_t charges) { m_charges = charges; }
    uint32_t getCharges() const { return m_charges; }
    void setTier(uint8_t tier) { m_tier = tier; }
    uint8_t getTier() const { return m_tier; }
    void setTooltip(std::string tooltip) { m_tooltip = std::move(tooltip); }
    const std::string& getTooltip() const { return m_tooltip; }
    void setColor(const Color& color);
    const Color& getColor() const { return m_color; }

    // Seconds left: counted down from the end while the clock runs, the stored value while stopped.
    void setDurationTime(uint32_t seconds) { m_duration = seconds; }
    uint32_t getDurationTime() const;
    void startClock();
    void stopClock();
    bool isClockRunning() const { return m_clockRunning; }

    int getClothSlot() const;
    // Questions to the item's type: false, 0 or empty for an item whose id names no type.
    bool hasWearOut() const;
    bool hasClockExpire() const;
    bool hasExpire() const;
    bool hasExpireStop() const;
    uint32_t getCyclopediaType() const;
    uint32_t getProficiencyId() const;
    uint32_t getWeaponType() const;
    uint32_t getMinimumLevel() const;
    uint32_t getImbueSlots() const;
    std::vector<uint32_t> getRestrictVocation() const;
    // The phase to draw: the type's animator, else the shared clock phase of "item-ticks-per-frame".
    int getAnimationPhase() const;
    // Pattern x, y and z from the count, the hook, the fluid or the position.
    void updatePatterns();

private:
    int phaseOf(ThingType* type) const;

    std::string m_tooltip;
    int64_t m_durationEnd = 0;
    uint32_t m_duration = 0;
    uint32_t m_charges = 0;
    Color m_color = Color::white;
    uint16_t m_countOrSubType = 0;
    uint8_t m_tier = 0;
    bool m_clockRunning = false;
};
