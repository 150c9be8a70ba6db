// What the content measure of HTML widgets keeps between measures.
//
// Kept measures: for each widget measured with its children, the figures its parent's measure read
// off it, and the state they were read in. A widget's measure reads only its own subtree (its sizes,
// specs, texts, displays, margins and paddings) and the parent's width mode. Every change of that
// state reaches one of the places that forget: a mark for the HTML pass (but for the one that only
// places a box again after a change beside it), a re-applied content size, a resize of an HTML
// widget (not a move: no measure reads a place), and a layout request of one. Each forgets the
// widget's own measure and that of every ancestor, since each of them holds the changed widget in
// its subtree. A measure is used again only while the widget it was taken of is alive, its
// rectangle has the size it had, and it is asked in the same way (at its own width or as wide as
// its content).
//
// Content runs: for a flow box whose first children are stacked blocks (a list of rows), the totals
// of its measure before each of those children, so that a measure after rows were appended resumes
// at the first new row instead of reading every row again. A child that changes as its parent's
// measure reads it (its size and how it is sized, display, float, position, margins, paddings or text, or
// anything in its subtree) cuts the run of its parent back to the children before it, and so does
// any edit of the children list at or before a listed child (insert, move, removal). The run is
// kept per way of asking (at the box's width or as wide as its content) and only while the box
// lives. A change made to an earlier child while the measure is under way cuts the run back to it,
// and the measure stops adding to the run.
//
// The places that forget, and the change each stands for (a change usually reaches several):
// - kept measures of the widget and its ancestors (forgetHtmlMeasure):
//   queueHtmlUpdate (any mark for the pass but a placement after a change beside it),
//   refreshContentSizedFromHere (a content size re-applied after a child edit), setRect (a new size
//   of an HTML widget), updateLayout and updateParentLayout (a layout request of one),
//   deferParentLayout (the same, deferred);
// - the parent's content run at the child (forgetHtmlContentRunAt): forgetHtmlMeasure on each
//   ancestor, applySizeMode (a size mode or value), noteFlowChange (a change the flow placement may
//   hold), updateTextLayout (a text of another size);
// - the box's content run from a slot on (forgetHtmlContentRunFrom): noteChildrenEditedFrom (an
//   insert, move or removal in the children list);
// - everything kept of the widget (HtmlLayoutState::forgetDestroyedWidget): internalDestroy.
// A measure also checks on its own that the widget it was taken of lives and has the size it had,
// so an entry that outlived a change of size or a widget is never read.
//
// Thread ownership: logic thread only, like the widget tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class UIWidget;

// Drops the kept measures of the widget and of all its ancestors, and cuts every content run on
// the way up back to the child the change came through.
void forgetHtmlMeasure(const UIWidget& widget);
// Drops the widget's own kept measure alone, as it is destroyed: the weak reference an entry holds
// would keep the memory of the whole widget.
void dropKeptHtmlMeasure(const UIWidget& widget);
// The widget changed as its parent's measure reads it: the parent's run keeps the children before it.
void forgetHtmlContentRunAt(const UIWidget& child);
// The children of the box from the position (in its slots) on are other than they were.
void forgetHtmlContentRunFrom(const UIWidget& box, size_t position);
// The content run of a box that is being destroyed.
void dropHtmlContentRun(const UIWidget& widget);
// The pass's marked tail of the box's children (see uiwidgethtmlupdate.cpp), as the box is destroyed.
void forgetMarkedTail(const UIWidget& box);
// The flow walks over the widget's children or holding it, as it is destroyed.
void forgetFlowWalksHolding(const UIWidget& widget);
// Whether a kept measure, a content run or a marked tail of the widget is kept (figures for tests).
bool keepsHtmlMeasureOf(const UIWidget& widget);
bool keepsHtmlContentRunOf(const UIWidget& widget);
bool keepsMarkedTailOf(const UIWidget& box);
// Whether any box keeps a content run (the walks that cut them are skipped while none does).
bool hasHtmlContentRuns();
// How many boxes have measured their content since start (a figure for tests and benchmarks).
uint64_t htmlMeasuresTaken();

// The totals of a box's measure before one of its children.
struct HtmlRunPoint
{
    int64_t maxWidth = 0;
    int64_t stackedHeight = 0;
    int32_t counted = 0;
    // The slot of the block whose bottom margin meets the next block's top margin, or -1.
    int32_t previousBlock = -1;
};

// One measure of a box's children, resuming its kept run and extending it while the children are
// stacked blocks (or boxes the measure skips) that the measure left settled.
class HtmlContentRunRecorder
{
public:
    HtmlContentRunRecorder(const std::shared_ptr<UIWidget>& box, bool asContent, size_t childCount);
    ~HtmlContentRunRecorder();
    HtmlContentRunRecorder(const HtmlContentRunRecorder&) = delete;
    HtmlContentRunRecorder& operator=(const HtmlContentRunRecorder&) = delete;

    // The slot the measure resumes at, and the totals before it (all zero for a fresh measure).
    size_t resumeAt() const { return m_resumeAt; }
    const HtmlRunPoint& resumePoint() const { return m_resumePoint; }
    // The measure turns to the child in this slot.
    void visit(size_t position);
    // The child just visited extends the run: these are the totals after it.
    void extend(const HtmlRunPoint& after);
    // The child just visited does not: the run ends before it.
    void stop();

    // What the store keeps of one box (opaque here).
    struct Entry;

private:
    // The entry is made at the first child that extends a run: most boxes measured (a row of text)
    // keep none.
    Entry* entry();

    std::weak_ptr<UIWidget> m_box;
    const UIWidget* m_key = nullptr;
    Entry* m_entry = nullptr;
    bool m_active = false;
    bool m_stopped = false;
    size_t m_current = 0;
    uint64_t m_listEdits = 0;
    int m_variant = 0;
    size_t m_resumeAt = 0;
    HtmlRunPoint m_resumePoint;
};
