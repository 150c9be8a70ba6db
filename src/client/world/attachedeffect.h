// An effect that scripts attach to a world object and that is drawn with it: a thing type or an
// image, with its own speed, opacity, per-direction offsets, bounce, pulse, fade, light, nested
// effects and an optional outfit transformation of a creature owner.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/light.h"
#include "client/things/thingattr.h"
#include "client/world/outfit.h"
#include "client/world/position.h"
#include "core/luaobject.h"
#include "core/point.h"
#include "core/size.h"
#include "core/spinlock.h"
#include "core/timer.h"

class AttachedEffect;
class LightView;
class ThingType;
class Texture;
class PainterShaderProgram;
using AttachedEffectPtr = std::shared_ptr<AttachedEffect>;
using AttachedEffectList = std::vector<AttachedEffectPtr>;

// Set up and attached on the logic thread. Drawing may run on several threads at once (the map on
// the logic thread, the light and the foreground UI on pool workers), so the state that drawing
// changes (timers, image frame, loop count, last phase) changes under the effect's own lock.
class AttachedEffect : public LuaObject
{
public:
    static constexpr uint8_t kDirections = 8;

    struct DirControl
    {
        bool onTop = false;
        int32_t x = 0;
        int32_t y = 0;
    };

    // A triangle wave: rises from minimum to minimum + height and falls back, scaled by the pool.
    struct Oscillation
    {
        uint8_t minHeight = 0;
        uint8_t height = 0;
        uint16_t speed = 0;
        int64_t start = 0;

        bool isActive() const { return height != 0 && speed != 0; }
        // The value at `now` for a pool scale.
        int value(float scale, int64_t now) const;
    };

    // A new effect of a thing type; none (with an error logged) for a category or id out of range.
    static AttachedEffectPtr create(uint16_t thingId, ThingCategory category);

    // A fresh copy: every member (the nested list's entries shared), a new fields table holding this
    // one's script fields, the image frame 0, every timer restarted now, the image loaded again.
    AttachedEffectPtr clone() const;

    // Draws at `dest` for the on-top state; with drawThing off only the lights are added. Returns
    // whether this effect itself (not its nested ones) was drawn.
    bool draw(const Point& dest, bool isOnTop, LightView* lightView, bool drawThing = true);
    // Adds this effect's light and its nested effects' lights for their current directions.
    void drawLight(const Point& dest, LightView* lightView);

    uint16_t getId() const { return m_id; }
    void setId(uint16_t id) { m_id = id; }
    // The type the effect draws; none without a thing id (owners check its category).
    ThingType* getThingType() const;
    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    uint16_t getDuration() const { return m_duration; }
    // Milliseconds; negative gives 0 and anything above 65535 gives 65535.
    void setDuration(int duration);
    float getSpeed() const { return m_speed / 100.0f; }
    // Factor; stored as a percent clamped to 0..255; NaN keeps the stored value.
    void setSpeed(float speed);
    float getOpacity() const { return m_opacity / 100.0f; }
    void setOpacity(float opacity);
    const Size& getSize() const { return m_size; }
    void setSize(const Size& size) { m_size = size; }

    bool isHidingOwner() const { return m_hideOwner; }
    void setHideOwner(bool hide) { m_hideOwner = hide; }
    bool isTransform() const { return m_transform; }
    void setTransform(bool transform) { m_transform = transform; }
    bool isDisabledWalkAnimation() const { return m_disableWalkAnimation; }
    void setDisableWalkAnimation(bool disable) { m_disableWalkAnimation = disable; }
    bool isPermanent() const { return m_permanent; }
    void setPermanent(bool permanent) { m_permanent = permanent; }
    bool isFollowingOwner() const { return m_followOwner; }
    void setFollowOwner(bool follow) { m_followOwner = follow; }
    bool canDrawOnUI() const { return m_canDrawOnUI; }
    void setCanDrawOnUI(bool canDraw) { m_canDrawOnUI = canDraw; }
    bool isSmooth() const { return m_smooth; }
    void setSmooth(bool smooth) { m_smooth = smooth; }

    int8_t getLoop() const;
    // -1 repeats forever; below -1 is -1 and above 127 is 127.
    void setLoop(int loop);
    uint8_t getDrawOrder() const { return m_drawOrder; }
    void setDrawOrder(uint8_t order) { m_drawOrder = order; }

    uint8_t getDirection() const { return m_direction; }
    // Values outside 0..7 become 7.
    void setDirection(int direction);
    const DirControl& getDirControl(uint8_t direction) const { return m_dirControl[direction < kDirections ? direction : 7]; }
    void setOnTop(bool onTop);
    // A direction outside 0..7 is an error and writes nothing.
    void setOnTopByDir(int direction, bool onTop);
    void setOffset(int16_t x, int16_t y);
    void setDirOffset(int direction, int8_t x, int8_t y, bool onTop = false);

    const Oscillation& getBounce() const { return m_bounce; }
    const Oscillation& getPulse() const { return m_pulse; }
    const Oscillation& getFade() const { return m_fade; }
    void setBounce(uint8_t minimum, uint8_t height, uint16_t speed) { setOscillation(m_bounce, minimum, height, speed); }
    void setPulse(uint8_t minimum, uint8_t height, uint16_t speed) { setOscillation(m_pulse, minimum, height, speed); }
    void setFade(uint8_t minimum, uint8_t height, uint16_t speed) { setOscillation(m_fade, minimum, height, speed); }

    // The program of that name from g_shaders; none when unknown.
    void setShader(const std::string& name);
    const std::shared_ptr<PainterShaderProgram>& getShader() const { return m_shader; }
    const Light& getLight() const { return m_light; }
    void setLight(const Light& light) { m_light = light; }

    // Appends a nested effect drawn after this one; refused (an error logged) for this effect itself
    // and for any effect that already holds this one, which would make drawing recurse for ever.
    void attachEffect(const AttachedEffectPtr& effect);
    const AttachedEffectList& getAttachedEffects() const { return m_effects; }
    // Whether `effect` is this one or is nested somewhere below it.
    bool contains(const AttachedEffect* effect) const;

    // The move delta becomes (to − from) × the sprite size; the timer restarts.
    void move(const Position& from, const Position& to);
    const Point& getMoveDelta() const { return m_toPoint; }

    uint16_t getThingId() const { return m_thingId; }
    ThingCategory getThingCategory() const { return m_thingCategory; }
    void setThing(uint16_t thingId, ThingCategory category)
    {
        m_thingId = thingId;
        m_thingCategory = category;
    }
    const std::string& getImagePath() const { return m_texturePath; }
    void setImagePath(std::string path) { m_texturePath = std::move(path); }
    const std::shared_ptr<Texture>& getTexture() const { return m_texture; }
    uint32_t getImageFrame() const;

    Outfit& getSavedOutfit() { return m_outfitBackup; }

    // The phase drawn last (for loop counting) and the animation timer's start.
    uint8_t getLastPhase() const;
    int64_t getTimerStart() const;

private:
    // A spin lock that copies as a fresh one.
    struct DrawLock
    {
        DrawLock() = default;
        DrawLock(const DrawLock&) {}
        DrawLock& operator=(const DrawLock&) { return *this; }
        SpinLock lock;
    };

    static void setOscillation(Oscillation& o, uint8_t minimum, uint8_t height, uint16_t speed);
    // Steps 3 and 4 of drawing, under the lock: the phase to draw, or -1 when not drawn this time.
    int advanceAnimation(const ThingType* type, int64_t now);
    void restartTimers(int64_t now);

    mutable DrawLock m_lock;

    int8_t m_loop = -1;
    uint8_t m_speed = 100;
    uint8_t m_opacity = 100;
    uint8_t m_lastAnimation = 0;
    uint8_t m_drawOrder = 2;
    uint16_t m_id = 0;
    uint16_t m_duration = 0;
    uint32_t m_frame = 0;
    int64_t m_frameTimer = 0;

    bool m_hideOwner = false;
    bool m_transform = false;
    bool m_canDrawOnUI = true;
    bool m_disableWalkAnimation = false;
    bool m_permanent = false;
    bool m_smooth = false;
    bool m_followOwner = false;

    Outfit m_outfitBackup;
    Light m_light{0, 215};
    uint16_t m_thingId = 0;
    ThingCategory m_thingCategory = ThingInvalidCategory;
    Size m_size{-1, -1};
    Timer m_animationTimer;
    uint8_t m_direction = 0;
    std::array<DirControl, kDirections> m_dirControl{};
    std::string m_texturePath;
    Oscillation m_bounce;
    Oscillation m_pulse;
    Oscillation m_fade;
    std::shared_ptr<PainterShaderProgram> m_shader;
    std::shared_ptr<Texture> m_texture;
    std::string m_name;
    AttachedEffectList m_effects;
    Point m_toPoint{0, 0};
};
