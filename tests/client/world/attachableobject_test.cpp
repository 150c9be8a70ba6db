// Attaching effects, particle effects and widgets to a world object, with handlers set from a real
// script state, events run by polling g_dispatcher, and timers on a hand-held clock.
#include <gtest/gtest.h>

#include "worldfixture.h"

namespace {

using worldtest::TestThing;
using worldtest::TestWidget;
using worldtest::WorldTest;

// Checks attaching and detaching by giving handlers that append to a script table and comparing
// its joined text. Every test starts with a fresh owner, published to the script as "owner", and
// an empty "events" table. A test then attaches or detaches, moves m_clock by hand and polls
// g_dispatcher. An effect's "onAttach" and the end of its duration show up after a poll, while
// "onDetach" and the widget handlers have run by the time the call returns, so where the polls
// stand decides what the text holds.
class AttachableObjectTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        m_owner = std::make_shared<TestThing>(ThingCategoryItem, kPlainItem);
        setGlobal("owner", m_owner);
        runLua("events = {}");
    }
    void TearDown() override
    {
        m_owner.reset();
        WorldTest::TearDown();
    }

    // An effect whose "onAttach" and "onDetach" append "<name>:<event>:<owner is the owner>" to events.
    AttachedEffectPtr recordingEffect(const std::string& name)
    {
        AttachedEffectPtr effect = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
        setGlobal("effect", effect);
        // The name becomes a script local that both closures capture, so a second call may
        // overwrite the global "effect" without changing what the first effect records. It is
        // pasted between single quotes, so it must hold no quote or backslash. The comparison
        // reads the global "owner" when the handler runs, not when it is set.
        runLua("local name = '" + name + "'\n"
               "effect.onAttach = function(self, o) table.insert(events, name .. ':attach:' .. tostring(o == owner)) end\n"
               "effect.onDetach = function(self, o) table.insert(events, name .. ':detach:' .. tostring(o == owner)) end");
        return effect;
    }
    std::shared_ptr<TestWidget> recordingWidget(const std::string& id)
    {
        auto widget = std::make_shared<TestWidget>(id);
        setGlobal("widget", widget);
        // These handlers have their own words, "attached" and "detached", so a widget's entries
        // can't be mistaken for an effect's "attach" and "detach".
        runLua("local name = '" + id + "'\n"
               "widget.onAttached = function(self, o) table.insert(events, name .. ':attached:' .. tostring(o == owner)) end\n"
               "widget.onDetached = function(self, o) table.insert(events, name .. ':detached:' .. tostring(o == owner)) end");
        return widget;
    }
    std::string events()
    {
        // Nothing empties the table during a test, so the text holds everything since SetUp in the
        // order it ran. With no entries the concat gives an empty string.
        runLua("joined = table.concat(events, ' ')");
        return luaGlobal("joined");
    }

    // The script global "owner" holds a second reference, so resetting this one alone does not
    // destroy the object.
    std::shared_ptr<TestThing> m_owner;
};

TEST_F(AttachableObjectTest, DurationDetachesWithEventsAtTheirTimes)
{
    const AttachedEffectPtr effect = recordingEffect("a");
    effect->setDuration(1000);
    m_owner->attachEffect(effect);
    EXPECT_EQ(events(), "") << "onAttach waits for the dispatcher";
    g_dispatcher.poll();
    EXPECT_EQ(events(), "a:attach:true");
    // One millisecond short of the duration: the poll at 999 must leave the effect attached, and
    // the one at 1000 must remove it.
    m_clock.advance(999);
    g_dispatcher.poll();
    EXPECT_EQ(m_owner->getAttachedEffects().size(), 1u);
    m_clock.advance(1);
    g_dispatcher.poll();
    EXPECT_TRUE(m_owner->getAttachedEffects().empty());
    EXPECT_EQ(events(), "a:attach:true a:detach:true");
}

TEST_F(AttachableObjectTest, DetachedBeforeTheAttachEventRunsNoAttachEvent)
{
    const AttachedEffectPtr effect = recordingEffect("a");
    m_owner->attachEffect(effect);
    EXPECT_TRUE(m_owner->detachEffect(effect));
    // The attach event was queued before the detach, so this poll is its chance to run. The text
    // still holds the detach alone, recorded during detachEffect.
    g_dispatcher.poll();
    EXPECT_EQ(events(), "a:detach:true");
    EXPECT_FALSE(m_owner->detachEffect(effect)) << "not attached any more";
    m_owner->attachEffect(nullptr);
    EXPECT_FALSE(m_owner->detachEffect(nullptr));
    EXPECT_TRUE(m_owner->getAttachedEffects().empty());
}

TEST_F(AttachableObjectTest, ReattachedIsNotCutShortByTheOldTimer)
{
    const AttachedEffectPtr effect = recordingEffect("a");
    effect->setDuration(1000);
    m_owner->attachEffect(effect);
    // The first timer is due at 1000. Detaching and attaching again at 500 makes the new one due
    // at 1500, so the poll at 1100 lies between the two and the poll at 1500 reaches the second.
    m_clock.advance(500);
    m_owner->detachEffect(effect);
    m_owner->attachEffect(effect);
    m_clock.advance(600);
    g_dispatcher.poll();
    EXPECT_EQ(m_owner->getAttachedEffects().size(), 1u) << "the first timer was cancelled";
    m_clock.advance(400);
    g_dispatcher.poll();
    EXPECT_TRUE(m_owner->getAttachedEffects().empty());
}

TEST_F(AttachableObjectTest, HideOwnerCountsOnlyEffectsThatRaisedIt)
{
    const AttachedEffectPtr first = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    const AttachedEffectPtr second = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    first->setHideOwner(true);
    second->setHideOwner(true);
    m_owner->attachEffect(first);
    m_owner->attachEffect(second);
    // Two hiding effects raised the count to 2, and this detach leaves 1, so the owner stays
    // hidden.
    m_owner->detachEffect(first);
    EXPECT_TRUE(m_owner->isOwnerHidden()) << "one hiding effect is still attached";
    // Switched on after attaching: it never raised the count, so it does not lower it.
    const AttachedEffectPtr late = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    m_owner->attachEffect(late);
    late->setHideOwner(true);
    // Were the flag read at detach time, this would take the count from 1 to 0 and show the owner
    // while the second effect still hides it.
    m_owner->detachEffect(late);
    EXPECT_TRUE(m_owner->isOwnerHidden());
    // Switched off after attaching: it still lowers what it raised.
    second->setHideOwner(false);
    m_owner->detachEffect(second);
    EXPECT_FALSE(m_owner->isOwnerHidden());
    // The exact count matters besides the flag: a leftover or a negative value would upset the
    // next hiding effect.
    EXPECT_EQ(m_owner->getOwnerHiddenCount(), 0);
}

TEST_F(AttachableObjectTest, LookupsClearAndDestruction)
{
    const AttachedEffectPtr a = recordingEffect("a");
    a->setId(7);
    const AttachedEffectPtr b = recordingEffect("b");
    b->setId(8);
    m_owner->attachEffect(a);
    m_owner->attachEffect(b);
    EXPECT_EQ(m_owner->getAttachedEffectById(8), b);
    EXPECT_EQ(m_owner->getAttachedEffectById(9), nullptr);
    EXPECT_FALSE(m_owner->detachEffectById(9));
    EXPECT_TRUE(m_owner->detachEffectById(7));
    EXPECT_EQ(events(), "a:detach:true");
    // Effect b is still attached here. Passing true removes it without running its "onDetach", so
    // the text stays as it was.
    m_owner->clearAttachedEffects(true);
    EXPECT_EQ(events(), "a:detach:true") << "ignored events";
    EXPECT_TRUE(m_owner->getAttachedEffects().empty());

    // Destroying the owner detaches without "onDetach" and leaves the pending "onAttach" unrun.
    const AttachedEffectPtr c = recordingEffect("c");
    c->setDuration(100);
    m_owner->attachEffect(c);
    // The script's reference has to go first, and the collection has to run, or the reset below
    // would leave the owner alive. The recording handlers look "owner" up by name and so don't
    // keep it alive themselves.
    runLua("owner = nil collectgarbage()");
    // A weak pointer watches the object without holding it, which proves that the reset really
    // destroyed it.
    std::weak_ptr<TestThing> gone = m_owner;
    m_owner.reset();
    EXPECT_TRUE(gone.expired());
    // 200 is past the duration of 100, so the poll meets both the queued attach event and a timer
    // that would be due, after their owner is gone.
    m_clock.advance(200);
    g_dispatcher.poll();
    EXPECT_EQ(events(), "a:detach:true");
}

TEST_F(AttachableObjectTest, LoopedOutEffectsAreDetachedAfterDrawing)
{
    const AttachedEffectPtr effect = recordingEffect("a");
    effect->setLoop(1);
    m_owner->attachEffect(effect);
    // Runs the queued "onAttach" now, so the later text shows it ahead of the detach.
    g_dispatcher.poll();
    const int64_t ticks = g_gameConfig.getEffectTicksPerFrame();
    for (int phase = 0; phase < 4; ++phase) {
        m_owner->drawAttachedEffect(Point(0, 0), Point(0, 0), nullptr, false);
        // Four draws show phases 0 to 3. The timer restarts when the last phase is reached, so
        // after it 1 ms is enough to be back at phase 0, where the single loop ends.
        m_clock.advance(phase < 3 ? ticks : 1);
    }
    m_owner->drawAttachedEffect(Point(0, 0), Point(0, 0), nullptr, false);
    // A second draw of the finished effect before any poll: it must not queue another detach.
    m_owner->drawAttachedEffect(Point(0, 0), Point(0, 0), nullptr, false);
    EXPECT_EQ(m_owner->getAttachedEffects().size(), 1u) << "the detach is an event";
    g_dispatcher.poll();
    EXPECT_TRUE(m_owner->getAttachedEffects().empty());
    EXPECT_EQ(events(), "a:attach:true a:detach:true") << "one detach for two draws";
}

TEST_F(AttachableObjectTest, WidgetsAttachOnceToOneObject)
{
    const auto widget = recordingWidget("label");
    m_owner->attachWidget(widget);
    // Attaching again to the same object changes nothing: one entry in the list and one "attached"
    // event.
    m_owner->attachWidget(widget);
    EXPECT_EQ(m_owner->getAttachedWidgets().size(), 1u);
    EXPECT_EQ(events(), "label:attached:true");
    EXPECT_FALSE(widget->draggable);
    EXPECT_EQ(widget->parent, m_mapWidget);
    EXPECT_TRUE(g_attachedWidgets.isWidgetAttached(widget));
    EXPECT_EQ(m_owner->getAttachedWidgetById("label"), widget);

    // Held by another object: refused, both unchanged.
    const auto other = std::make_shared<TestThing>(ThingCategoryItem, kPlainItem);
    LogMark mark;
    other->attachWidget(widget);
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to attach widget label, this widget is already attached to map."), 1);
    EXPECT_TRUE(other->getAttachedWidgets().empty());
    EXPECT_EQ(m_owner->getAttachedWidgets().size(), 1u);
    // The registry maps the widget to its holder, and the refused attach must not have overwritten
    // that entry.
    EXPECT_EQ(g_attachedWidgets.getObject(widget), m_owner);

    EXPECT_TRUE(m_owner->detachWidget(widget));
    // Detaching destroyed the widget and dropped it from the list, so a second call finds nothing
    // and returns false.
    EXPECT_FALSE(m_owner->detachWidget(widget));
    EXPECT_EQ(events(), "label:attached:true label:detached:true");
    EXPECT_TRUE(widget->destroyed);
    EXPECT_EQ(widget->destroyCount, 1);
    EXPECT_FALSE(g_attachedWidgets.isWidgetAttached(widget));
    EXPECT_TRUE(widget->onDestroy.empty()) << "the destroy callback was removed first";
}

TEST_F(AttachableObjectTest, WidgetsThatCannotBeAttached)
{
    const auto destroyed = std::make_shared<TestWidget>("dead");
    destroyed->destroy();
    LogMark mark;
    m_owner->attachWidget(destroyed);
    m_owner->attachWidget(nullptr);
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to attach widget dead"), 1);
    // Without a map widget there is no parent to give the label, so the attach is refused even
    // though the widget itself is fine.
    m_mapWidget.reset();
    const auto widget = std::make_shared<TestWidget>("homeless");
    m_owner->attachWidget(widget);
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to attach widget homeless"), 1);
    EXPECT_TRUE(m_owner->getAttachedWidgets().empty());
    EXPECT_EQ(g_attachedWidgets.size(), 0u);
    // Attaching turns dragging off, so a value still true shows that the refusal left the widget
    // untouched.
    EXPECT_TRUE(widget->draggable);
}

TEST_F(AttachableObjectTest, WidgetDestroyedElsewhereLeavesOnce)
{
    const auto widget = recordingWidget("label");
    m_owner->attachWidget(widget);
    // Destroyed directly instead of through the owner: the destroy callback makes the owner drop
    // it and run "onDetached", without destroying it a second time.
    widget->destroy();
    EXPECT_TRUE(m_owner->getAttachedWidgets().empty());
    EXPECT_FALSE(g_attachedWidgets.isWidgetAttached(widget));
    EXPECT_EQ(events(), "label:attached:true label:detached:true");
    EXPECT_EQ(widget->destroyCount, 1);
}

TEST_F(AttachableObjectTest, DetachByIdAndClearDestroyEveryWidgetOnce)
{
    const auto a = recordingWidget("a");
    const auto b = recordingWidget("b");
    const auto c = recordingWidget("c");
    for (const auto& w : {a, b, c})
        m_owner->attachWidget(w);
    EXPECT_FALSE(m_owner->detachWidgetById("z"));
    EXPECT_TRUE(m_owner->detachWidgetById("b"));
    EXPECT_EQ(b->destroyCount, 1);
    m_owner->clearAttachedWidgets();
    // b left first by its id; the clear then takes the remaining two in the order they were
    // attached, a before c.
    EXPECT_EQ(events(), "a:attached:true b:attached:true c:attached:true b:detached:true a:detached:true c:detached:true");
    for (const auto& w : {a, b, c})
        EXPECT_EQ(w->destroyCount, 1) << w->getId();
    EXPECT_EQ(g_attachedWidgets.size(), 0u);

    // The map's clean destroys what is still attached; the object hears of it through the callback.
    const auto d = recordingWidget("d");
    m_owner->attachWidget(d);
    g_attachedWidgets.clear();
    EXPECT_EQ(d->destroyCount, 1);
    EXPECT_TRUE(m_owner->getAttachedWidgets().empty());
}

TEST_F(AttachableObjectTest, ParticleEffectsThatDoNotExist)
{
    // An unknown name adds no entry, so the detach by name has nothing to find and the clear runs
    // on an empty list.
    m_owner->attachParticleEffect("no such effect");
    EXPECT_TRUE(m_owner->getAttachedParticles().empty());
    EXPECT_FALSE(m_owner->detachParticleEffectByName("no such effect"));
    m_owner->clearAttachedParticlesEffect();
}

} // namespace
