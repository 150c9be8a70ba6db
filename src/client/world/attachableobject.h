// The base of every world object that scripts decorate: things and tiles. It holds the attached
// effects, particle effects and widgets, runs the attach and detach steps with their script events
// and timers, and draws the attachments when its owner draws.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/world/attachedeffect.h"
#include "client/world/worldwidget.h"
#include "core/luaobject.h"
#include "core/point.h"
#include "core/spinlock.h"

class LightView;
class ParticleEffect;
class ScheduledEvent;
using ParticleEffectPtr = std::shared_ptr<ParticleEffect>;

// Attaching, detaching and their events run on the logic thread. Drawing also runs on pool workers
// (lights, the foreground UI), so the effect list is read and changed under the object's lock and
// drawing walks a copy of it.
class AttachableObject : public LuaObject
{
public:
    static constexpr std::string_view kWidgetDestroyCallback = "attached-widget-destroy";

    AttachableObject() = default;
    ~AttachableObject() override;

    // The owner as a shared script object, handed to the script events.
    virtual LuaObjectPtr asLuaObject() = 0;
    virtual bool isTile() { return false; }
    virtual bool isThing() { return false; }
    virtual void onEffectAttaching(const AttachedEffectPtr&) {}
    virtual void onEffectAttached(const AttachedEffectPtr&) {}
    virtual void onEffectDetaching(const AttachedEffectPtr&, bool /*callEvent*/) {}

    // ---- Attached effects ----
    void attachEffect(const AttachedEffectPtr& effect);
    bool detachEffect(const AttachedEffectPtr& effect);
    bool detachEffectById(uint16_t id);
    void clearAttachedEffects(bool ignoreLuaEvent = false);
    AttachedEffectPtr getAttachedEffectById(uint16_t id) const;
    AttachedEffectList getAttachedEffects() const;
    bool hasAttachedEffects() const;
    // Whether an attached effect hides the owner's own sprite.
    bool isOwnerHidden() const { return m_ownerHidden.load(std::memory_order_relaxed) > 0; }
    uint8_t getOwnerHiddenCount() const { return m_ownerHidden.load(std::memory_order_relaxed); }

    // ---- Particle effects ----
    void attachParticleEffect(const std::string& name);
    bool detachParticleEffectByName(const std::string& name);
    void clearAttachedParticlesEffect();
    std::vector<ParticleEffectPtr> getAttachedParticles() const;

    // ---- Widgets ----
    void attachWidget(const WorldWidgetPtr& widget);
    bool detachWidget(const WorldWidgetPtr& widget);
    bool detachWidgetById(const std::string& id);
    WorldWidgetPtr getAttachedWidgetById(const std::string& id) const;
    std::vector<WorldWidgetPtr> getAttachedWidgets() const;
    // Every widget forgotten (so destroyed), without its destroy callback, "onDetached" with callEvent.
    void clearAttachedWidgets(bool callEvent = true);

    // A copy's attachments (an item's clone): the same effects, shared, with their hide-owner state,
    // and the same particle effects; no widgets, each of which has one owner in the map's table.
    void copyAttachmentsFrom(const AttachableObject& source);

    // Whether anything was ever attached (the lists may have been emptied since).
    bool hasData() const { return m_data != nullptr; }

    // ---- Drawing ----
    // Draws each effect for the on-top state, at the moving destination when it follows its owner;
    // an effect whose loops ran out is detached by an event.
    void drawAttachedEffect(const Point& dest, const Point& movingDest, LightView* lightView, bool isOnTop);
    void drawAttachedLightEffect(const Point& dest, LightView* lightView);
    void drawAttachedParticlesEffect(const Point& dest);

private:
    struct TimedDetach
    {
        const AttachedEffect* effect;
        std::shared_ptr<ScheduledEvent> event;
    };
    struct Data
    {
        mutable SpinLock lock;
        AttachedEffectList effects;
        // The effects that raised the hide-owner count, so only they lower it again.
        std::vector<const AttachedEffect*> hidingOwner;
        std::vector<TimedDetach> timedDetaches;
        std::vector<ParticleEffectPtr> particles;
        std::vector<WorldWidgetPtr> widgets;
    };

    Data& data();
    bool isAttached(const AttachedEffect* effect) const;
    // The detach steps: the hide-owner count, the hook, the "onDetach" event, the timer cancelled.
    void onDetachEffect(const AttachedEffectPtr& effect, bool callEvent);
    // Removes the widget's list entry and raises "onDetached"; the destroy callback's half of a detach.
    void onWidgetDestroyed(const WorldWidgetPtr& widget);
    void raiseWidgetEvent(const WorldWidgetPtr& widget, std::string_view event);

    std::unique_ptr<Data> m_data;
    // Written on the logic thread, read by drawing on any thread.
    std::atomic<uint8_t> m_ownerHidden{0};
};

using AttachableObjectPtr = std::shared_ptr<AttachableObject>;
