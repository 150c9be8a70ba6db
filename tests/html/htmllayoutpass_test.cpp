// The deferred HTML layout pass: marks, the queue, bounded runs and the layout generation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "htmllayoutfixture.h"

using namespace htmltest;

namespace {

// Drives the deferred pass directly, through the marks that feed its queue and the log the
// handlers write. Scheduling sets a flag and queues the widget once; a run takes the queue in
// order, sizes a widget before placing it and advances the generation by one. A run is bounded by
// widgets and by rounds, and what remains is posted again. Tests that need to see a cut run call
// runHtmlUpdates themselves, while poll lets the posted runs finish.
constexpr uint64_t kBothMarks = UIWidget::FlagHtmlLayoutDirty | UIWidget::FlagHtmlSizeDirty;

} // namespace

TEST_F(HtmlLayoutTest, BothMarksQueueTheWidgetOnceAndSizeRunsBeforePlacement)
{
    const auto widget = htmlWidget("a");
    // Placement is asked for first and the size twice, so the order "size, place" in the log comes
    // from the pass and not from the order of the calls.
    widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
    widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 1u);
    EXPECT_TRUE(UIWidget::isHtmlUpdateScheduled());
    EXPECT_TRUE(m_log.empty()) << "the pass is deferred";

    const int32_t generation = UIWidget::getHtmlLayoutGeneration();
    poll();
    EXPECT_EQ(m_log, (std::vector<std::string>{"size:a", "place:a"}));
    EXPECT_FALSE(widget->hasFlag(kBothMarks));
    EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled());
    EXPECT_EQ(UIWidget::getHtmlLayoutGeneration(), generation + 1);
}

TEST_F(HtmlLayoutTest, OtherFlagsAndPlainWidgetsAreNotMarked)
{
    const auto widget = htmlWidget("a");
    widget->scheduleHtmlUpdate(UIWidget::FlagClipping);
    // The call takes one mark at a time: both bits combined are ignored just like an unrelated
    // flag.
    widget->scheduleHtmlUpdate(kBothMarks);
    const UIWidgetPtr plain = makeWidget("plain");
    plain->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 0u);
    EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled());
    EXPECT_FALSE(widget->hasFlag(UIWidget::FlagClipping | kBothMarks));
    EXPECT_FALSE(plain->hasFlag(UIWidget::FlagHtmlSizeDirty));
}

TEST_F(HtmlLayoutTest, ARunHandles2048WidgetsAndPostsTheRestInOrder)
{
    std::vector<RecordingWidgetPtr> widgets;
    // One widget more than a run handles, so w0 to w2047 fill the first run and w2048 is left
    // over.
    for (int i = 0; i < 2049; ++i) {
        widgets.push_back(htmlWidget("w" + std::to_string(i)));
        widgets.back()->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    }
    // A handler marks a widget that is still waiting: it keeps its single place.
    widgets[0]->onGeometry = [&](RecordingWidget&) { widgets[2048]->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty); };
    // A handler marks a fresh widget: it goes behind the rest of the cut batch.
    const auto late = htmlWidget("late");
    widgets[1]->onGeometry = [&](RecordingWidget&) { late->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty); };

    const int32_t generation = UIWidget::getHtmlLayoutGeneration();
    // Called directly because poll would also carry out the run posted for the rest, and the state
    // between the two could not be seen.
    UIWidget::runHtmlUpdates();
    ASSERT_EQ(m_log.size(), 2048u);
    EXPECT_EQ(m_log.front(), "size:w0");
    EXPECT_EQ(m_log.back(), "size:w2047");
    // The two are w2048, which gained a second mark but no second entry, and late, queued behind
    // it.
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 2u);
    EXPECT_TRUE(UIWidget::isHtmlUpdateScheduled()) << "the rest waits for a run posted again";
    EXPECT_EQ(UIWidget::getHtmlLayoutGeneration(), generation + 1);

    m_log.clear();
    poll();
    // The remaining widget still carries both its marks and so logs size and place, before late
    // gets its turn.
    EXPECT_EQ(m_log, (std::vector<std::string>{"size:w2048", "place:w2048", "size:late"}));
    EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled());
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 0u);
}

TEST_F(HtmlLayoutTest, ARunEndsAfter48RoundsAndTheRestFollows)
{
    // Each widget's handler marks the next one, so every round holds one widget.
    std::vector<RecordingWidgetPtr> chain;
    for (int i = 0; i < 60; ++i)
        chain.push_back(htmlWidget("c" + std::to_string(i)));
    // Stops at c58, since c59 has no successor to mark. The index is captured by value because the
    // handlers run long after the loop variable is gone.
    for (int i = 0; i + 1 < 60; ++i)
        chain[i]->onGeometry = [&, i](RecordingWidget&) { chain[i + 1]->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty); };
    chain[0]->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);

    UIWidget::runHtmlUpdates();
    // Rounds 1 to 48 handle c0 to c47. The handler of c47 has already marked c48, which is the
    // single entry left waiting.
    ASSERT_EQ(m_log.size(), 48u);
    EXPECT_EQ(m_log.back(), "size:c47");
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 1u);
    EXPECT_TRUE(chain[48]->hasFlag(UIWidget::FlagHtmlSizeDirty));

    poll();
    // The 12 widgets from c48 to c59 fit within the limit of one further run.
    EXPECT_EQ(m_log.size(), 60u);
    EXPECT_EQ(m_log.back(), "size:c59");
    EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled());
}

TEST_F(HtmlLayoutTest, AHandlerMarkingItsOwnBitIsAbsorbed)
{
    const auto widget = htmlWidget("a");
    // If a handler's mark for the work it is just doing were queued again, the widget would come
    // back round after round and the pass would not settle.
    widget->onGeometry = [](RecordingWidget& self) { self.scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty); };
    widget->onAnchors = [](RecordingWidget& self) { self.scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty); };
    widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
    poll();
    EXPECT_EQ(m_log, (std::vector<std::string>{"size:a", "place:a"}));
    EXPECT_FALSE(widget->hasFlag(kBothMarks));
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 0u);
    EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled());
}

TEST_F(HtmlLayoutTest, ASizeMarkFromThePlacementHandlerIsNotLost)
{
    const auto widget = htmlWidget("a");
    int placements = 0;
    widget->onAnchors = [&](RecordingWidget& self) {
        // Marks only on the first placement, so the test would still end if the size mark led to
        // another placement. The log shows it does not: the size handler runs once more and
        // nothing follows.
        if (++placements == 1)
            self.scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    };
    widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
    poll();
    EXPECT_EQ(m_log, (std::vector<std::string>{"place:a", "size:a"}));
    EXPECT_FALSE(widget->hasFlag(kBothMarks));
    EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled());
}

TEST_F(HtmlLayoutTest, EveryRunAdvancesTheGeneration)
{
    const auto widget = htmlWidget("a");
    const int32_t generation = UIWidget::getHtmlLayoutGeneration();
    // A size that has not been laid out holds generation 0, so the counter must already be past it
    // before the first run.
    EXPECT_GE(generation, 1) << "a pending size's generation 0 must never match";
    for (int i = 1; i <= 3; ++i) {
        // A fresh mark on each turn gives poll a run to carry out; the earlier run has emptied the
        // queue.
        widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
        poll();
        EXPECT_EQ(UIWidget::getHtmlLayoutGeneration(), generation + i);
    }
}

TEST_F(HtmlLayoutTest, AWidgetNoSharedPointerOwnsIsNotQueued)
{
    const auto node = HtmlNode::create(HtmlNodeType::Element, "div");
    // A unique_ptr gives the widget no shared owner, so asking it for a shared pointer to itself
    // throws std::bad_weak_ptr.
    auto loose = std::make_unique<UIWidget>();
    loose->setHtmlNode(node);
    EXPECT_THROW(loose->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty), std::bad_weak_ptr);
    // The exception must leave no trace: a flag set without a queue entry would claim an update
    // that no run is going to make.
    EXPECT_FALSE(loose->hasFlag(kBothMarks));
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 0u);
    EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled());
}

TEST_F(HtmlLayoutTest, WidgetsDestroyedDuringThePassAreSkippedAndHeldMeanwhile)
{
    const auto parent = htmlWidget("parent");
    // Not const, because the handler resets this pointer to give up the test's own reference.
    auto victim = htmlWidget("victim");
    parent->addChild(victim);
    const std::weak_ptr<UIWidget> watch = victim;
    parent->onGeometry = [&](RecordingWidget&) {
        victim->destroy();
        victim.reset();
        // Drops the fixture's references too. The parent and the self-destroying widget survive
        // this through the local pointers of the test.
        m_made.clear();
        // The queue entry is the last owner until the batch is done.
        EXPECT_FALSE(watch.expired());
    };
    // The parent is marked first so that its handler destroys the victim while the victim's entry
    // is still waiting.
    parent->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    victim->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    const auto selfDestroying = htmlWidget("self");
    selfDestroying->onGeometry = [](RecordingWidget& self) { self.destroy(); };
    selfDestroying->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    selfDestroying->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);

    poll();
    // The victim logs nothing, and the widget that destroyed itself while being sized is not
    // placed although it carried that mark.
    EXPECT_EQ(m_log, (std::vector<std::string>{"size:parent", "size:self"}));
    EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled());
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 0u);
    parent->destroy();
}
