// An extra outfit layer that scripts put on a creature: a creature-category thing type drawn over or
// under the creature's outfit with its own colours, addons, speed, opacity, size factor, per-direction
// offsets (separate ones while mounted) and shader.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/color.h"
#include "core/luaobject.h"
#include "core/point.h"
#include "core/timer.h"

class LightView;
class Outfit;
class ThingType;
class PainterShaderProgram;
class Paperdoll;
using PaperdollPtr = std::shared_ptr<Paperdoll>;

// Logic thread only (set up by scripts, drawn while the logic loop prepares the map).
class Paperdoll : public LuaObject
{
public:
    // Entries exist for the four drawing directions north, east, south, west.
    static constexpr uint8_t kDirections = 4;
    // Addon bits: pattern-y row i is addon bit i − 1; rows past the set's width have no bit.
    static constexpr int kAddonBits = 32;

    struct DirControl
    {
        bool onTop = true;
        int32_t x = 0;
        int32_t y = 0;
    };

    // Draws below (onTop false) or over (true) the wearer; with drawThings off only the light is added.
    void draw(const Point& dest, int animationPhase, bool mounted, bool onTop, bool drawThings,
              const Color& color, LightView* lightView = nullptr);
    // Adds the type's light at the wearer's point, whatever the entry's on-top side.
    void drawLight(const Point& dest, bool mounted, LightView* lightView);

    // A new paperdoll with every member copied and the handler cache of this one; its own script
    // fields table starts empty (two objects never share one).
    PaperdollPtr clone() const;
    // Switches and offsets back to their first values; colours, speed, opacity, priority, the mount
    // switches and the shader stay.
    void reset();

    uint16_t getId() const { return m_id; }
    void setId(uint16_t id) { m_id = id; }
    uint16_t getThingId() const { return m_thingId; }
    void setThingId(uint16_t thingId) { m_thingId = thingId; }
    const std::shared_ptr<ThingType>& getThingType() const { return m_thingType; }
    // Shared: a catalogue reload replaces the lists, and the old type must outlive this reference.
    void setThingType(std::shared_ptr<ThingType> type) { m_thingType = std::move(type); }

    uint8_t getPriority() const { return m_priority; }
    void setPriority(uint8_t priority) { m_priority = priority; }
    float getSpeed() const { return m_speed / 100.0f; }
    // Factor; stored as a percent clamped to 0..255, NaN keeps the stored value.
    void setSpeed(float speed);
    float getOpacity() const { return m_opacity / 100.0f; }
    void setOpacity(float opacity);
    float getSizeFactor() const { return m_sizeFactor; }
    void setSizeFactor(float factor) { m_sizeFactor = factor; }

    bool isOnlyAddon() const { return m_onlyAddon; }
    void setOnlyAddon(bool onlyAddon) { m_onlyAddon = onlyAddon; }
    bool canDrawOnUI() const { return m_canDrawOnUI; }
    void setCanDrawOnUI(bool canDraw) { m_canDrawOnUI = canDraw; }
    bool isUseMountPattern() const { return m_useMountPattern; }
    void setUseMountPattern(bool use) { m_useMountPattern = use; }
    bool isShowOnMount() const { return m_showOnMount; }
    void setShowOnMount(bool show) { m_showOnMount = show; }

    uint32_t getAddons() const { return m_addons; }
    void setAddons(uint32_t addons) { m_addons = addons; }
    void setAddon(uint32_t addons) { m_addons |= addons; }
    void removeAddon(uint32_t addons) { m_addons &= ~addons; }
    bool hasAddon(uint32_t addons) const { return (m_addons & addons) == addons; }
    // Whether pattern-y row i (1 or more) is a worn addon.
    bool isAddonRowDrawn(int row) const;

    void setColor(uint8_t index);
    uint8_t getHeadColor() const { return m_head; }
    uint8_t getBodyColor() const { return m_body; }
    uint8_t getLegsColor() const { return m_legs; }
    uint8_t getFeetColor() const { return m_feet; }
    void setHeadColor(uint8_t index) { m_head = index; }
    void setBodyColor(uint8_t index) { m_body = index; }
    void setLegsColor(uint8_t index) { m_legs = index; }
    void setFeetColor(uint8_t index) { m_feet = index; }
    void setColorByOutfit(const Outfit& outfit);

    uint8_t getDirection() const { return m_direction; }
    // The wearer's drawing direction; values past west keep the stored one.
    void setDirection(uint8_t direction);
    const DirControl& getDirControl(uint8_t direction, bool mounted) const;
    void setOnTop(bool onTop);
    // A direction past 3 is an error and writes nothing.
    void setOnTopByDir(int direction, bool onTop);
    void setMountOnTopByDir(int direction, bool onTop);
    void setOffset(int16_t x, int16_t y);
    void setMountOffset(int16_t x, int16_t y);
    void setDirOffset(int direction, int8_t x, int8_t y, bool onTop = false);
    void setMountDirOffset(int direction, int8_t x, int8_t y, bool onTop = false);

    // The program of that name from g_shaders; none when unknown.
    void setShader(const std::string& name);
    const std::shared_ptr<PainterShaderProgram>& getShader() const { return m_shader; }

    // The phase drawn when the caller asks for phase 0, at `now`: the type's animator (or idle
    // animator for always-animated types) at the paper doll's speed, an always-animated creature
    // look cycling through its phases, else 0.
    int getCurrentPhase(int64_t now) const;

private:
    static bool validDirection(int direction, const char* operation);

    uint8_t m_priority = 1;
    uint8_t m_head = 0;
    uint8_t m_body = 0;
    uint8_t m_legs = 0;
    uint8_t m_feet = 0;
    uint8_t m_speed = 100;
    uint8_t m_opacity = 100;
    uint16_t m_id = 0;
    uint16_t m_thingId = 0;
    uint32_t m_addons = 0;
    Timer m_firstTimer;
    bool m_onlyAddon = false;
    bool m_canDrawOnUI = true;
    bool m_useMountPattern = false;
    bool m_showOnMount = true;
    std::shared_ptr<ThingType> m_thingType;
    float m_sizeFactor = 1.0f;
    mutable Timer m_animationTimer;
    uint8_t m_direction = 0;
    std::array<DirControl, kDirections> m_dirControl{};
    std::array<DirControl, kDirections> m_mountDirControl{};
    std::shared_ptr<PainterShaderProgram> m_shader;
};
