// The deferred HTML layout pass: widgets marked for sizing or placement collect in one queue and one
// dispatcher event works through it in bounded runs; content-sized ancestors are re-applied after a
// change below them.
//
// Thread ownership: logic thread only. The queue, its posted flag, the generation and the marked tails
// are kept in the layout state (uihtmllayoutstate.h).
#include "ui/uiwidget.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/eventdispatcher.h"
#include "ui/uihtmllayoutstate.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uihtmltable.h"
#include "ui/uimanager.h"

namespace {

constexpr int kMaxCycles = 48;
constexpr size_t kMaxWidgetsPerRun = 2048;

using MarkedTail = HtmlLayoutState::MarkedTail;

// A box stacked in its parent's flow: the boxes after it hook to its bottom whatever its size, and
// the anchor layout moves them when its rectangle changes.
bool stacksInFlow(const UIWidget& widget)
{
    const DisplayType display = widget.getDisplay();
    return widget.isInHtmlLayout() && widget.getPositionType() != PositionType::Absolute && widget.getFloat() == 0 &&
           (UIWidget::isBlockLevelDisplay(display) || display == DisplayType::Table);
}

// Whether the entry is one a widget left when its turn moved on; it is passed over once.
bool leftBehind(HtmlLayoutState& state, const UIWidget* widget)
{
    if (state.movedTurns.empty())
        return false;
    const auto it = state.movedTurns.find(widget);
    if (it == state.movedTurns.end())
        return false;
    if (--it->second == 0)
        state.movedTurns.erase(it);
    return true;
}

} // namespace

bool UIWidget::isBlockLevelDisplay(DisplayType display)
{
    return display == DisplayType::Block || display == DisplayType::Flex || display == DisplayType::Grid ||
           display == DisplayType::ListItem;
}

bool UIWidget::isTablePartDisplay(DisplayType display)
{
    return display >= DisplayType::TableRowGroup && display <= DisplayType::TableCaption;
}

bool UIWidget::isFlexDisplay(DisplayType display)
{
    return display == DisplayType::Flex || display == DisplayType::InlineFlex;
}

bool UIWidget::isInlineLevelDisplay(DisplayType display)
{
    return display == DisplayType::Inline || display == DisplayType::InlineBlock || display == DisplayType::InlineFlex ||
           display == DisplayType::InlineGrid;
}

bool UIWidget::isFlowDisplay(DisplayType display)
{
    return display == DisplayType::Block || display == DisplayType::ListItem || display == DisplayType::InlineBlock;
}

void UIWidget::queueHtmlUpdate(uint64_t mark, bool keepsMeasure)
{
    if (!isOnHtml() || isDestroyed())
        return;
    if (mark != FlagHtmlLayoutDirty && mark != FlagHtmlSizeDirty)
        return;
    HtmlLayoutState& state = htmlLayoutState();
    noteFlowChange();
    if (!keepsMeasure)
        forgetHtmlMeasure(*this, true);
    if (!hasFlag(FlagHtmlLayoutDirty | FlagHtmlSizeDirty))
        state.queue.push_back(static_self_cast());
    setFlag(mark, true);
    if (!state.scheduled) {
        state.scheduled = true;
        g_dispatcher.deferEvent([] { runHtmlUpdates(); });
    }
}

void UIWidget::moveHtmlTurnToEnd()
{
    HtmlLayoutState& state = htmlLayoutState();
    if (!hasFlag(FlagHtmlLayoutDirty | FlagHtmlSizeDirty) || isDestroyed() || state.currentTurn == this)
        return;
    ++state.movedTurns[this];
    state.queue.push_back(static_self_cast());
}

void UIWidget::runHtmlUpdates()
{
    HtmlLayoutState& state = htmlLayoutState();
    int cycles = 0;
    size_t processed = 0;
    bool cut = false;
    while (!state.queue.empty() && cycles < kMaxCycles && !cut) {
        std::vector<UIWidgetPtr> batch = std::exchange(state.queue, {});
        for (size_t i = 0; i < batch.size(); ++i) {
            if (processed >= kMaxWidgetsPerRun) {
                std::vector<UIWidgetPtr> rest(std::make_move_iterator(batch.begin() + static_cast<ptrdiff_t>(i)),
                                              std::make_move_iterator(batch.end()));
                rest.insert(rest.end(), std::make_move_iterator(state.queue.begin()),
                            std::make_move_iterator(state.queue.end()));
                state.queue = std::move(rest);
                cut = true;
                break;
            }
            ++processed;
            const UIWidgetPtr& widget = batch[i];
            if (!widget || leftBehind(state, widget.get()))
                continue;
            // A handler may destroy any widget, this one included, before or after its own turn.
            if (widget->isDestroyed())
                continue;
            struct Turn
            {
                HtmlLayoutState& state;
                const UIWidget* outer;
                ~Turn() { state.currentTurn = outer; }
            } turn{state, std::exchange(state.currentTurn, widget.get())};
            widget->m_htmlTurnTaken = true;
            if (widget->hasFlag(FlagHtmlSizeDirty)) {
                widget->updateHtmlGeometry();
                widget->clearHtmlMarks(FlagHtmlSizeDirty);
            }
            if (widget->isDestroyed())
                continue;
            if (widget->hasFlag(FlagHtmlLayoutDirty)) {
                widget->updateHtmlAnchors();
                widget->clearHtmlMarks(FlagHtmlLayoutDirty);
            }
            // A size mark made by the placement handler found the widget still queued; without a
            // new entry that bit would stay set and the widget would never be queued again.
            if (widget->hasFlag(FlagHtmlSizeDirty) && !widget->isDestroyed())
                state.queue.push_back(widget);
        }
        ++cycles;
    }
    ++state.generation;
    endFlowWalkRun();
    if (!state.queue.empty()) {
        g_dispatcher.deferEventEx(EventDispatcher::kDeferEventName, [] { runHtmlUpdates(); });
    } else {
        state.scheduled = false;
        forgetTableEdits();
    }
}

void UIWidget::discardHtmlUpdates()
{
    HtmlLayoutState& state = htmlLayoutState();
    for (const UIWidgetPtr& widget : state.queue)
        if (widget)
            widget->clearHtmlMarks(FlagHtmlLayoutDirty | FlagHtmlSizeDirty);
    state.queue.clear();
    state.movedTurns.clear();
    state.scheduled = false;
    ++htmlLayoutState().placementMarksCleared;
    forgetFlowWalk();
    forgetTableEdits();
}

void UIWidget::clearHtmlMarks(uint64_t marks)
{
    if ((marks & FlagHtmlLayoutDirty) && hasFlag(FlagHtmlLayoutDirty)) {
        noteChildMarkLost();
        ++htmlLayoutState().placementMarksCleared;
    }
    setFlag(marks, false);
}

int32_t UIWidget::getHtmlLayoutGeneration() { return htmlLayoutState().generation; }

size_t UIWidget::getHtmlUpdateQueueSize() { return htmlLayoutState().queue.size(); }

bool UIWidget::isHtmlUpdateScheduled() { return htmlLayoutState().scheduled; }

void UIWidget::noteMeasuredChange(bool relayoutSiblings)
{
    if (!isOnHtml() || !m_parent || isDestroyed())
        return;
    const UIWidgetPtr parent = m_parent;
    // In a flow of blocks and inline runs a box is placed from the boxes before it and its parent's
    // width alone. While that width cannot follow the change (no box up the chain is as wide as its
    // content) and no line is centred or aligned to its end (which places a box by the ones after it),
    // the siblings before this one keep their anchors, and only this one and those after it are
    // placed again: a row appended at the end of a long list re-places itself alone.
    bool holdsBefore = relayoutSiblings && parent->listsChild(*this) &&
                       (parent->m_display == DisplayType::Block || parent->m_display == DisplayType::ListItem) &&
                       !Fw::alignsRight(parent->m_textAlign) &&
                       !Fw::alignsHorizontalCenter(parent->m_textAlign) && parent->m_justifyItems != 3;
    for (const UIWidget* up = parent.get(); holdsBefore && up && up->isOnHtml(); up = up->m_parent.get())
        holdsBefore = up->m_widthSpec.mode != SizeMode::FitContent;
    if (!holdsBefore) {
        parent->noteChangeBelow(relayoutSiblings, this);
        return;
    }
    parent->noteChangeBelow(false, this);
    if (parent->isDestroyed() || parent.get() == g_ui.getRootWidget().get())
        return;
    // Asked after the sizes: their handlers may have moved or taken this widget.
    if (m_parent != parent || !parent->listsChild(*this)) {
        parent->noteChangeBelow(true, this);
        return;
    }
    const size_t position = parent->slotPosition(*this);
    const size_t markedEnd = static_cast<size_t>(std::max<int64_t>(0, parent->m_markedChildrenEnd - parent->m_childSlotBase));
    HtmlLayoutState& state = htmlLayoutState();
    // A row whose content changed keeps the anchors of the rows after it, which hang from the rows
    // before them whatever their sizes: the anchor layout moves them when the row's rectangle
    // changes, and a list edited in one row places that row alone.
    if (state.sizeReapplied == this && stacksInFlow(*this)) {
        if (position >= markedEnd)
            scheduleHtmlUpdate(FlagHtmlLayoutDirty);
        if (position == markedEnd)
            parent->m_markedChildrenEnd = parent->m_childSlotBase + static_cast<int64_t>(position) + 1;
        return;
    }
    const int64_t fromSlot = parent->m_childSlotBase + static_cast<int64_t>(position);
    auto& tails = state.markedTails;
    // Every kept tail lapses together; a handler's worth of boxes is all the map holds.
    if (!tails.empty() && (tails.begin()->second.clears != state.placementMarksCleared ||
                           tails.begin()->second.edits != state.childEdits))
        tails.clear();
    MarkedTail& tail = tails[parent.get()];
    const bool tailMarked = tail.parent.lock() == parent && tail.fromSlot <= fromSlot &&
                            tail.count == parent->m_childSlots.size() && tail.base == parent->m_childSlotBase &&
                            tail.clears == state.placementMarksCleared && tail.edits == state.childEdits;
    if (!tailMarked) {
        // This widget changed; the siblings after it only move.
        for (size_t i = std::max(position, markedEnd); i < parent->m_childSlots.size(); ++i)
            if (const UIWidgetPtr& child = parent->m_childSlots[i]) {
                if (i == position)
                    child->scheduleHtmlUpdate(FlagHtmlLayoutDirty);
                else
                    child->schedulePlacement();
            }
        tail = MarkedTail{parent, fromSlot, parent->m_childSlots.size(), parent->m_childSlotBase,
                          state.placementMarksCleared, state.childEdits};
    }
    // The marked run from the start reaches the end only when it reached this widget.
    if (position <= markedEnd)
        parent->m_markedChildrenEnd = parent->m_childSlotBase + static_cast<int64_t>(parent->m_childSlots.size());
}

void forgetMarkedTail(const UIWidget& box)
{
    auto& tails = htmlLayoutState().markedTails;
    if (!tails.empty())
        tails.erase(&box);
}

bool keepsMarkedTailOf(const UIWidget& box) { return htmlLayoutState().markedTails.contains(&box); }

void UIWidget::noteChildEdit(const UIWidgetPtr& child, bool relayoutChildren)
{
    ++htmlLayoutState().childEdits;
    // Widgets built from markup or by scripts beside an HTML tree take no part in its layout.
    if (isOnHtml() && child && child->isOnHtml() && !isDestroyed())
        noteChangeBelow(relayoutChildren, child.get());
}

void UIWidget::noteChangeBelow(bool relayoutChildren, const UIWidget* from)
{
    forgetHtmlMeasure(*this);
    // Every content-sized box on the way up measures what changed below it: a box between the
    // change and the outermost one would otherwise keep its old size while the outer one grows
    // around it. Re-applying a size walks up again from there; the walk in progress already covers
    // those ancestors, so a nested one only re-places children, and each box is re-applied once.
    bool& walking = htmlLayoutState().walkingContentSized;
    // The children before this slot are rows of a table that lays out the rows appended after them
    // alone: they keep their places.
    size_t keptBefore = 0;
    if (!walking) {
        std::vector<std::pair<UIWidgetPtr, Axis>> contentSized;
        const UIWidget* through = from;
        for (UIWidgetPtr ancestor = static_self_cast(); ancestor && ancestor->isOnHtml(); ancestor = ancestor->m_parent) {
            // A table that lays out the changed rows alone takes the walk from here on, once it
            // knows whether its columns or its size change.
            if (const std::optional<size_t> kept = stopAtTableRows(*ancestor, through, relayoutChildren && ancestor.get() == this)) {
                if (ancestor.get() == this)
                    keptBefore = *kept;
                break;
            }
            through = ancestor.get();
            if (ancestor->m_display == DisplayType::Table) {
                noteTableEdited(*ancestor);
                ancestor->scheduleHtmlUpdate(FlagHtmlSizeDirty);
            }
            if (ancestor->m_widthSpec.mode == SizeMode::FitContent)
                contentSized.emplace_back(ancestor, Axis::Width);
            if (ancestor->m_heightSpec.mode == SizeMode::FitContent)
                contentSized.emplace_back(ancestor, Axis::Height);
        }
        walking = true;
        struct EndWalk
        {
            bool& walking;
            ~EndWalk() { walking = false; }
        } endWalk{walking};
        // Outermost first: its measure reaches the inner boxes while they wait and sizes them on
        // the way, so each one's own turn finds its size resolved and the pass measures the chain
        // once instead of once per box.
        for (auto it = contentSized.rbegin(); it != contentSized.rend(); ++it) {
            const auto& [ancestor, axis] = *it;
            if (ancestor->isDestroyed())
                continue;
            // A copy: applying a mode replaces the size it is read from.
            const SizeSpec sizeSpec = axis == Axis::Width ? ancestor->m_widthSpec : ancestor->m_heightSpec;
            htmlLayoutState().sizeReapplied = ancestor.get();
            ancestor->applySizeMode(axis, sizeSpec.mode, sizeSpec.value);
            htmlLayoutState().sizeReapplied = nullptr;
        }
    }
    if (!relayoutChildren || isDestroyed() || this == g_ui.getRootWidget().get())
        return;
    // In place: marking runs no handler, so the slots hold still. The children before the marked
    // end carry the mark already, and marking them again would change nothing.
    const size_t marked = static_cast<size_t>(std::max<int64_t>(0, m_markedChildrenEnd - m_childSlotBase));
    for (size_t i = std::max(marked, keptBefore); i < m_childSlots.size(); ++i)
        if (const UIWidgetPtr& child = m_childSlots[i])
            child->schedulePlacement();
    if (keptBefore <= marked)
        m_markedChildrenEnd = m_childSlotBase + static_cast<int64_t>(m_childSlots.size());
}
