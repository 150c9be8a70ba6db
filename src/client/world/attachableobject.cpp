// Attaching, detaching and drawing the attachments of a world object.
#include "client/world/attachableobject.h"

#include <algorithm>
#include <mutex>

#include "client/world/attachedwidgets.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "graphics/drawpoolmanager.h"
#include "particles/particleeffect.h"
#include "particles/particleeffecttype.h"
#include "particles/particlemanager.h"
#include "script/luainterface.h"

namespace {

// Keeps a world object's effects, particles and widgets in a data block created on first use, so
// an object without attachments carries only a null pointer. The block's lock guards the effect
// and particle lists, and drawing works on copies taken under it. Attach events and the removal of
// finished effects are posted to the dispatcher with weak references, so a waiting task does not
// keep the owner alive. Both detachEffect and clearAttachedEffects end in onDetachEffect, which
// undoes what attachEffect recorded.
constexpr uint8_t kMaxHidden = 255;

} // namespace

AttachableObject::~AttachableObject()
{
    if (!m_data)
        return;
    // The owner is going: no events (there is no owner left to hand to them).
    clearAttachedEffects(true);
    clearAttachedParticlesEffect();
    clearAttachedWidgets(false);
}

AttachableObject::Data& AttachableObject::data()
{
    if (!m_data)
        m_data = std::make_unique<Data>();
    return *m_data;
}

bool AttachableObject::isAttached(const AttachedEffect* effect) const
{
    if (!m_data)
        return false;
    std::lock_guard guard(m_data->lock);
    return std::any_of(m_data->effects.begin(), m_data->effects.end(),
                       [effect](const AttachedEffectPtr& e) { return e.get() == effect; });
}

void AttachableObject::attachEffect(const AttachedEffectPtr& effect)
{
    if (!effect)
        return;
    Data& d = data();
    onEffectAttaching(effect);
    if (effect->isHidingOwner()) {
        // Remembers which effects raised the hidden counter, so that a detach lowers it only for
        // those, even if the effect's own setting has changed meanwhile.
        d.hidingOwner.push_back(effect.get());
        const uint8_t hidden = m_ownerHidden.load(std::memory_order_relaxed);
        // Stops at 255, because wrapping to 0 would show an owner that is still hidden.
        if (hidden < kMaxHidden)
            m_ownerHidden.store(hidden + 1, std::memory_order_relaxed);
    }

    // An owner not held by a shared pointer gives an empty weak reference, and the timer and the
    // posted task then do nothing.
    const std::weak_ptr<AttachableObject> weakSelf = std::static_pointer_cast<AttachableObject>(weak_from_this().lock());
    const std::weak_ptr<AttachedEffect> weakEffect = effect;
    if (effect->getDuration() > 0) {
        auto event = g_dispatcher.scheduleEvent(
            [weakSelf, weakEffect] {
                const auto self = weakSelf.lock();
                const auto e = weakEffect.lock();
                if (self && e)
                    self->detachEffect(e);
            },
            effect->getDuration());
        // The timer is kept with its effect so that an early detach can find and cancel it.
        d.timedDetaches.push_back({effect.get(), std::move(event)});
    }
    {
        // The lock covers just the insertion; the hook above and the scheduling run outside it.
        std::lock_guard guard(d.lock);
        d.effects.push_back(effect);
    }
    g_dispatcher.post([weakSelf, weakEffect] {
        const auto self = weakSelf.lock();
        const auto e = weakEffect.lock();
        // Only while still attached: an attach and detach in one script must not leave the owner
        // transformed after the detach already ran.
        if (!self || !e || !self->isAttached(e.get()))
            return;
        self->onEffectAttached(e);
        e->callLuaField("onAttach", self->asLuaObject());
    });
}

// Runs after the effect has left the list and the lock is released, so hooks and script handlers
// may call back into this object without deadlocking. It takes out one hiding entry and one timer
// for each call, matching what one attach added.
void AttachableObject::onDetachEffect(const AttachedEffectPtr& effect, bool callEvent)
{
    Data& d = data();
    const auto hiding = std::find(d.hidingOwner.begin(), d.hidingOwner.end(), effect.get());
    if (hiding != d.hidingOwner.end()) {
        d.hidingOwner.erase(hiding);
        const uint8_t hidden = m_ownerHidden.load(std::memory_order_relaxed);
        if (hidden > 0)
            m_ownerHidden.store(hidden - 1, std::memory_order_relaxed);
    }
    const auto timed = std::find_if(d.timedDetaches.begin(), d.timedDetaches.end(),
                                    [&](const TimedDetach& t) { return t.effect == effect.get(); });
    if (timed != d.timedDetaches.end()) {
        // A re-attached effect must not be cut short by the old timer.
        timed->event->cancel();
        d.timedDetaches.erase(timed);
    }
    onEffectDetaching(effect, callEvent);
    if (callEvent) {
        // Holding the owner keeps it alive through the script call. During destruction the lock
        // fails, and no event is raised.
        if (const auto owner = weak_from_this().lock())
            effect->callLuaField("onDetach", asLuaObject());
    }
}

bool AttachableObject::detachEffect(const AttachedEffectPtr& effect)
{
    if (!m_data || !effect)
        return false;
    {
        // The scope ends before onDetachEffect, which may run scripts that take the same lock.
        std::lock_guard guard(m_data->lock);
        auto& list = m_data->effects;
        const auto it = std::find(list.begin(), list.end(), effect);
        if (it == list.end())
            return false;
        list.erase(it);
    }
    onDetachEffect(effect, true);
    return true;
}

bool AttachableObject::detachEffectById(uint16_t id)
{
    // This pointer keeps the effect alive after its list entry is erased, for the detach steps
    // that follow.
    const AttachedEffectPtr effect = getAttachedEffectById(id);
    return effect && detachEffect(effect);
}

void AttachableObject::clearAttachedEffects(bool ignoreLuaEvent)
{
    if (!m_data)
        return;
    AttachedEffectList effects;
    {
        std::lock_guard guard(m_data->lock);
        // The list is emptied in one step under the lock, then the events run without it. Handlers
        // see no effects attached, and whatever they attach meanwhile is not swept away by this
        // loop.
        effects.swap(m_data->effects);
    }
    for (const AttachedEffectPtr& effect : effects)
        onDetachEffect(effect, !ignoreLuaEvent);
}

AttachedEffectPtr AttachableObject::getAttachedEffectById(uint16_t id) const
{
    if (!m_data)
        return nullptr;
    std::lock_guard guard(m_data->lock);
    // With several effects of the same id, the one attached first is returned.
    for (const AttachedEffectPtr& effect : m_data->effects)
        if (effect->getId() == id)
            return effect;
    return nullptr;
}

void AttachableObject::copyAttachmentsFrom(const AttachableObject& source)
{
    // Copying from itself must stop here, since the line below would lock the same mutex twice.
    if (!source.m_data || &source == this)
        return;
    Data& mine = data();
    // Takes both locks together without deadlock, even when two objects copy from each other at
    // once.
    std::scoped_lock guard(source.m_data->lock, mine.lock);
    // The pointers are copied, so both objects share the same effects and particles. Widgets and
    // timers stay with the source.
    mine.effects = source.m_data->effects;
    mine.hidingOwner = source.m_data->hidingOwner;
    mine.particles = source.m_data->particles;
    m_ownerHidden.store(source.m_ownerHidden.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

AttachedEffectList AttachableObject::getAttachedEffects() const
{
    if (!m_data)
        return {};
    std::lock_guard guard(m_data->lock);
    return m_data->effects;
}

bool AttachableObject::hasAttachedEffects() const
{
    if (!m_data)
        return false;
    std::lock_guard guard(m_data->lock);
    return !m_data->effects.empty();
}

void AttachableObject::attachParticleEffect(const std::string& name)
{
    ParticleEffectPtr effect = g_particles.createEffect(name);
    // When no effect could be created, nothing is attached and no data block is allocated for it.
    if (!effect)
        return;
    Data& d = data();
    std::lock_guard guard(d.lock);
    d.particles.push_back(std::move(effect));
}

bool AttachableObject::detachParticleEffectByName(const std::string& name)
{
    if (!m_data)
        return false;
    std::lock_guard guard(m_data->lock);
    auto& list = m_data->particles;
    const auto it = std::find_if(list.begin(), list.end(), [&](const ParticleEffectPtr& effect) {
        // An effect without a type is passed over instead of being dereferenced.
        return effect->getEffectType() && effect->getEffectType()->getName() == name;
    });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void AttachableObject::clearAttachedParticlesEffect()
{
    if (!m_data)
        return;
    // Declared before the guard so that it is destroyed after it: the particle effects are
    // released once the lock is free.
    std::vector<ParticleEffectPtr> particles;
    std::lock_guard guard(m_data->lock);
    particles.swap(m_data->particles);
}

std::vector<ParticleEffectPtr> AttachableObject::getAttachedParticles() const
{
    if (!m_data)
        return {};
    std::lock_guard guard(m_data->lock);
    return m_data->particles;
}

void AttachableObject::raiseWidgetEvent(const WorldWidgetPtr& widget, std::string_view event)
{
    const LuaObjectPtr script = widget->asLuaObject();
    const LuaObjectPtr owner = weak_from_this().lock();
    // The event goes to the widget's script object with the owner as argument, and is dropped when
    // either has none to offer, as for an owner under destruction.
    if (script && owner)
        script->callLuaField(event, asLuaObject());
}

void AttachableObject::attachWidget(const WorldWidgetPtr& widget)
{
    if (!widget)
        return;
    Data& d = data();
    // Attaching a widget again to the same owner is silently ignored, while one held elsewhere is
    // reported as an error below. These checks come before any change, so a refused widget keeps
    // its parent and its draggable state.
    if (std::find(d.widgets.begin(), d.widgets.end(), widget) != d.widgets.end())
        return;
    if (g_attachedWidgets.isWidgetAttached(widget)) {
        g_logger.error("Failed to attach widget {}, this widget is already attached to map.", widget->getId());
        return;
    }
    if (widget->isDestroyed()) {
        g_logger.error("Failed to attach widget {}, this widget is destroyed.", widget->getId());
        return;
    }
    const WorldWidgetPtr mapWidget = g_attachedWidgets.findMapWidget();
    if (!mapWidget || mapWidget->isDestroyed()) {
        g_logger.error("Failed to attach widget {}, there is no map widget to show it.", widget->getId());
        return;
    }
    const auto self = std::static_pointer_cast<AttachableObject>(weak_from_this().lock());
    if (!self) {
        g_logger.error("Failed to attach widget {}, its owner is not shared yet.", widget->getId());
        return;
    }

    widget->setDraggable(false);
    widget->setParent(mapWidget);
    // Recorded here and in the shared table before the event, so an onAttached handler already
    // finds the widget attached.
    d.widgets.push_back(widget);
    g_attachedWidgets.addAttachedWidgetToObject(widget, self);
    raiseWidgetEvent(widget, "onAttached");

    // The widget is being destroyed elsewhere when this runs: only forget it here, never destroy it
    // or touch its callbacks. Both ends are held weakly (the widget owns the callback).
    const std::weak_ptr<AttachableObject> weakSelf = self;
    const std::weak_ptr<WorldWidget> weakWidget = widget;
    widget->addOnDestroyCallback(std::string(kWidgetDestroyCallback), [weakSelf, weakWidget] {
        const auto owner = weakSelf.lock();
        const auto destroyed = weakWidget.lock();
        if (owner && destroyed)
            owner->onWidgetDestroyed(destroyed);
    });
}

void AttachableObject::onWidgetDestroyed(const WorldWidgetPtr& widget)
{
    if (!m_data)
        return;
    auto& list = m_data->widgets;
    const auto it = std::find(list.begin(), list.end(), widget);
    // A widget no longer listed was already detached, so its onDetached event is not raised a
    // second time.
    if (it == list.end())
        return;
    list.erase(it);
    g_attachedWidgets.forget(widget);
    raiseWidgetEvent(widget, "onDetached");
}

bool AttachableObject::detachWidget(const WorldWidgetPtr& widget)
{
    if (!m_data || !widget)
        return false;
    auto& list = m_data->widgets;
    const auto it = std::find(list.begin(), list.end(), widget);
    if (it == list.end())
        return false;
    // The argument may refer to the list's own entry, which is erased below, so a separate
    // reference keeps the widget alive to the end.
    const WorldWidgetPtr held = widget;
    // The callback goes first, so the destruction below does not come back here.
    held->removeOnDestroyCallback(std::string(kWidgetDestroyCallback));
    raiseWidgetEvent(held, "onDetached");
    // The handler may have changed the list, which would leave the earlier iterator dangling. The
    // widget is therefore searched for again, and finding it already gone is harmless.
    auto& again = m_data->widgets;
    again.erase(std::remove(again.begin(), again.end(), held), again.end());
    g_attachedWidgets.removeAttachedWidgetFromObject(held);
    return true;
}

bool AttachableObject::detachWidgetById(const std::string& id)
{
    // A copy of the pointer, since detachWidget erases the entry it was found in.
    const WorldWidgetPtr widget = getAttachedWidgetById(id);
    return widget && detachWidget(widget);
}

WorldWidgetPtr AttachableObject::getAttachedWidgetById(const std::string& id) const
{
    if (!m_data)
        return nullptr;
    for (const WorldWidgetPtr& widget : m_data->widgets)
        if (widget->getId() == id)
            return widget;
    return nullptr;
}

std::vector<WorldWidgetPtr> AttachableObject::getAttachedWidgets() const
{
    return m_data ? m_data->widgets : std::vector<WorldWidgetPtr>{};
}

void AttachableObject::clearAttachedWidgets(bool callEvent)
{
    if (!m_data)
        return;
    // A moved-out copy: handlers and destroy callbacks that run meanwhile see an empty list.
    std::vector<WorldWidgetPtr> widgets = std::move(m_data->widgets);
    // A moved-from vector has no guaranteed content, so clearing it makes the list certainly
    // empty.
    m_data->widgets.clear();
    for (const WorldWidgetPtr& widget : widgets) {
        // Removed first, so that destroying the widget does not lead back into onWidgetDestroyed.
        widget->removeOnDestroyCallback(std::string(kWidgetDestroyCallback));
        if (callEvent)
            raiseWidgetEvent(widget, "onDetached");
        g_attachedWidgets.removeAttachedWidgetFromObject(widget);
    }
}

void AttachableObject::drawAttachedEffect(const Point& dest, const Point& movingDest, LightView* lightView,
                                          bool isOnTop)
{
    if (!m_data)
        return;
    // Drawn from a copy, so the lock is not held while effects draw and the list may change
    // meanwhile.
    const AttachedEffectList effects = getAttachedEffects();
    for (const AttachedEffectPtr& effect : effects) {
        effect->draw(effect->isFollowingOwner() ? movingDest : dest, isOnTop, lightView);
        // A loop count of 0 marks a finished effect. Its removal is posted because detaching can
        // run scripts, which must not happen in the middle of drawing. Several draws before the
        // task runs post several removals; the later ones find the effect gone and return false.
        if (effect->getLoop() == 0) {
            const std::weak_ptr<LuaObject> weakSelf = weak_from_this();
            const std::weak_ptr<AttachedEffect> weakEffect = effect;
            g_dispatcher.post([weakSelf, weakEffect] {
                const auto self = std::static_pointer_cast<AttachableObject>(weakSelf.lock());
                const auto e = weakEffect.lock();
                if (self && e)
                    self->detachEffect(e);
            });
        }
    }
}

void AttachableObject::drawAttachedLightEffect(const Point& dest, LightView* lightView)
{
    if (!lightView || !m_data)
        return;
    // Unlike drawAttachedEffect, this uses the same point for each effect, including those that
    // follow the owner.
    for (const AttachedEffectPtr& effect : getAttachedEffects())
        effect->drawLight(dest, lightView);
}

void AttachableObject::drawAttachedParticlesEffect(const Point& dest)
{
    const std::vector<ParticleEffectPtr> particles = getAttachedParticles();
    if (particles.empty())
        return;
    g_drawPool.pushTransformMatrix();
    // Particle effects take no position when rendered, so the translation places them at dest. The
    // pop below must match the push, or later drawing would be shifted too.
    g_drawPool.translate(dest);
    for (const ParticleEffectPtr& effect : particles)
        effect->render();
    g_drawPool.popTransformMatrix();
}
