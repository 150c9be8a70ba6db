// What the content measure of HTML widgets keeps between measures, and the rule that makes reading
// it again safe. The stores themselves live in HtmlLayoutState (uihtmllayoutstate.h).
//
// Kept measures: for each flow box measured with its children, the figures its parent's measure
// read off it, and the state they were read in. Content runs: for a flow box whose first children
// are stacked blocks (a list of rows), the totals of its measure before each of those children, so
// that a measure after rows were appended resumes at the first new row instead of reading every row
// again; one run per way of asking (at the box's width or as wide as its content). A covered child
// that changed is read again first by the next measure, from the totals before it: while it still
// stacks as a settled block and meets the next one with the same bottom margin, the children after
// it add what they added, and their totals only follow its new height and width (a row edited in a
// long list costs what the row holds); otherwise the run is cut back to the children before it.
//
// What a measure of a widget reads: of each widget in its subtree the size of its rectangle, its
// width and height records (mode, value, whether pending, the resolved size), its display, float,
// placement keyword, position type and whether it takes part in the HTML layout, its margins and
// paddings, its laid-out text size and whether it has text, its text alignment and, for a flex
// box, its direction and gaps; the vertical-align and align-items of its element, which only a build sets; an edited
// table's note; and of its parent only how it is asked (at its own width or as wide as its
// content), which is part of the key an entry is read by.
//
// Row memos: for a table or a row group whose children are all parts stacked without meeting
// margins (rows, groups, captions) or boxes the measure skips, what its measure read off each
// child (its outer width and height), so that a measure after one row changed reads that row
// alone, and one after rows were appended the new rows alone; the totals are the widest child and
// the sum of the heights, which no order changes. Kept per box while it lives, for one way of
// asking. A child is read again after any change that has the content run of its parent read it
// again (place 8 to 11 below), and a child the measure left waiting for a size; an edit of the
// children list before the last child read drops the memo (place 12), and so does a mark of the
// rows for a new measure that tells no parent (place 14). A text run of a cell's inline content that
// is only resized or marked for the pass (places 1 and 3) reads no row again: a measure of the table
// lays it out at its whole text's width before it reads it, and a new text tells the cell too.
//
// The rule:
// - Complete: every change of what a measure reads reaches one of the places that forget below,
//   and each kept-measure place forgets the widget's own measure and that of every ancestor (each
//   of them holds the changed widget in its subtree), and has the content run of each box on the
//   way up read again the child the change came through.
// - Safe: an entry is read again only while the widget it was taken of is alive (a weak
//   reference; a new widget at the same address is not it), its rectangle has the size it had,
//   it is asked in the same way, and neither of its sizes waits for the pass. So an entry that
//   outlived a change of size or a widget is never read, whether or not a place forgot it.
// - True: an entry is written after the measure it records, from the state the measure left
//   (never from the state before it), and a run is extended only over a stacked flow block the
//   measure left settled, right after the last child it covers; the totals after a child read
//   again are kept only while the child stacks as it did, and are then moved by what it added
//   otherwise. A change that reaches a child already read, or the children list, while the measure
//   runs breaks the run (it is extended no further); one that reaches a later child cuts the run
//   back to it, and one inside the child being read is part of what is read. A run begun in the
//   middle of a measure is begun only while no children list was edited since the measure started,
//   since no entry was there to hear of it.
// A mark for the pass that is already set forgets nothing again (scheduleHtmlUpdate returns at
// once), and a measure of an ancestor may be kept while the mark waits (a handler of the pass, a
// run cut at its bound): a change that the measure reads and that would only mark the widget (a
// float, a placement keyword) forgets the measures itself as well.
//
// The places that forget, and the changes that reach each:
// - the kept measures of the widget and its ancestors (forgetHtmlMeasure):
//   1. queueHtmlUpdate: a mark for the pass newly set (a display, a clear, a pending size, a text
//      or font, a padding that resizes the children), but for schedulePlacement, which only places a
//      box again after a change beside it;
//   2. noteChangeBelow (through noteChildEdit and noteMeasuredChange): a child edit (append,
//      insert, html(), removal), a size mode or value, a display or position type, a text, a
//      text alignment of a box with children;
//   3. setRect: a new size of an HTML widget (not a move: no measure reads a place);
//   4. updateLayout: a padding, a position offset, a flex container's direction, wrap, alignment or
//      gaps, any layout request of the widget;
//   5. updateParentLayout: a margin (auto or not), a widget shown or hidden outside an HTML box;
//   6. noteShownOrHidden: a widget shown or hidden in an HTML box;
//   7. setFloat and setPlacement: a float or placement keyword, even while the widget is marked;
// - the child read again by the parent's content run (recheckHtmlContentRunAt):
//   8. forgetHtmlMeasure, for each widget on the way up (so every place above);
//   9. applySizeMode: a size mode or value, before anything else of it is applied;
//   10. noteFlowChange: a change the flow placement may hold (display, float, position type, a
//       text run resized on its line), and places 1, 4, 5 and 6 (a reported resize only moves the
//       flow walk: setRect told the measures of a new size at place 3);
//   11. updateTextLayout: a laid-out text of another size;
// - the box's content run from a slot on (forgetHtmlContentRunFrom):
//   12. noteChildrenEditedFrom: an insert, move or removal in the children list, the children all
//       destroyed, and a child that gains its element (the marked end below is lowered to it; a
//       child that only loses its layout mark lowers the marked end alone);
// - everything kept of the widget: 13. HtmlLayoutState::forgetDestroyedWidget, from internalDestroy;
// - a row box's row memo (dropHtmlRowMemo): 14. remeasureTableParts and
//   invalidateDescendantAutoSizes, which mark the rows for a new measure and tell no parent.
//
// Marks: a box's marked end (m_markedChildrenEnd) says every listed child before it carries the
// layout mark, so marking all children again starts there. It is true because it is lowered to a
// child's slot whenever that child loses the mark (clearHtmlMarks), gains an element (setHtmlNode)
// or is renumbered. A marked tail (HtmlLayoutState::MarkedTail) says the children from a slot on
// are marked; it is read only while no placement mark was cleared and no children list was edited
// since it was made (two counts it holds), and goes as its box is destroyed.
//
// Thread ownership: logic thread only, like the widget tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class UIWidget;

// Drops the kept measures of the widget and of all its ancestors, and has every content run on the
// way up read again the child the change came through. `relaid`: the widget was only resized or
// marked for the pass; a text run of a cell's inline content so leaves the row memos alone.
void forgetHtmlMeasure(const UIWidget& widget, bool relaid = false);
// Drops the widget's own kept measure alone, as it is destroyed: the weak reference an entry holds
// would keep the memory of the whole widget.
void dropKeptHtmlMeasure(const UIWidget& widget);
// The widget changed as its parent's measure reads it: the parent's run reads it again, and keeps
// the children after it while it stacks as it did; with rowMemos the parent's row memo reads it
// again too.
void recheckHtmlContentRunAt(const UIWidget& child, bool rowMemos = true);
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
// How many boxes have measured their content since start, and how many children those measures
// read (figures for tests and benchmarks).
uint64_t htmlMeasuresTaken();
uint64_t htmlChildrenRead();

// The row memos (see above): whether any box keeps one, whether this one does (a figure for
// tests), the child in that slot changed (one not listed: on its way out), the children list
// changed from a slot on, the box is destroyed.
bool hasHtmlRowMemos();
bool keepsHtmlRowMemoOf(const UIWidget& box);
void forgetHtmlRowMemoAt(const UIWidget& box, size_t position, bool listed);
void forgetHtmlRowMemoFrom(const UIWidget& box, size_t position);
void dropHtmlRowMemo(const UIWidget& box);

// One measure of a table or row group: the children it reads (all of them, or only those changed or
// appended since the last measure), and what it read off each.
class HtmlRowMemo
{
public:
    HtmlRowMemo(const std::shared_ptr<UIWidget>& box, bool asContent, size_t childCount);
    ~HtmlRowMemo();
    HtmlRowMemo(const HtmlRowMemo&) = delete;
    HtmlRowMemo& operator=(const HtmlRowMemo&) = delete;

    // True when the measure reads only the slots of visits(); otherwise it reads every child.
    bool resumes() const { return m_resumes && !m_abandoned; }
    const std::vector<size_t>& visits() const { return m_visit; }
    // What the measure read off the child in that slot; a child left unsettled is read again.
    void record(size_t position, int64_t width, int64_t height, bool settled);
    // A child the memo cannot stand for: nothing is kept of this measure.
    void abandon();
    // The widest child and the sum of the heights, over every slot; false while any is unknown.
    bool totals(int64_t& maxWidth, int64_t& stackedHeight) const;

    struct Entry;

private:
    std::weak_ptr<UIWidget> m_box;
    const UIWidget* m_key = nullptr;
    Entry* m_entry = nullptr;
    bool m_resumes = false;
    bool m_abandoned = false;
    std::vector<size_t> m_visit;
};

// The totals of a box's measure before one of its children.
struct HtmlRunPoint
{
    int64_t maxWidth = 0;
    int64_t stackedHeight = 0;
    int32_t counted = 0;
    // The slot of the block whose bottom margin meets the next block's top margin, or -1, and
    // that margin.
    int32_t previousBlock = -1;
    int64_t previousMargin = 0;
    // The outer width the child before the point counted in maxWidth (0 for one the measure skips).
    int64_t added = 0;

    bool operator==(const HtmlRunPoint&) const = default;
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

    // A covered child that changed since the run was made, to be read again first: its slot and
    // the totals before it, in the order of the slots. False once none is left, or once one of
    // them stacked otherwise than before.
    bool nextRecheck(size_t& position, HtmlRunPoint& before);
    // Whether the child just read again stacks as it did: the run after it holds.
    bool recheckHeld() const { return m_held; }
    // The slot the measure resumes at, and the totals before it (all zero for a fresh measure);
    // final once nextRecheck returned false, or recheckHeld did.
    size_t resumeAt() const { return m_resumeAt; }
    const HtmlRunPoint& resumePoint() const { return m_resumePoint; }
    // The measure turns to the child in this slot.
    void visit(size_t position);
    // The child just visited extends the run: these are the totals after it.
    void extend(const HtmlRunPoint& after);
    // The child just visited does not: the run ends before it. `after`: the totals after it.
    void stop(const HtmlRunPoint& after);

    // What the store keeps of one box (opaque here).
    struct Entry;

private:
    // The entry is made at the first child that extends a run: most boxes measured (a row of text)
    // keep none.
    Entry* entry();
    void stop();
    // The child read again gave `after`, and extends a run or not.
    void endRecheck(const HtmlRunPoint& after, bool extends);

    std::weak_ptr<UIWidget> m_box;
    const UIWidget* m_key = nullptr;
    Entry* m_entry = nullptr;
    bool m_active = false;
    bool m_stopped = false;
    bool m_rechecking = false;
    bool m_held = false;
    size_t m_current = 0;
    uint64_t m_listEdits = 0;
    int m_variant = 0;
    size_t m_resumeAt = 0;
    HtmlRunPoint m_resumePoint;
};
