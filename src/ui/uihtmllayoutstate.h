// Everything the HTML layout keeps beyond the widgets themselves: the pass's queue, the measures and
// walks it keeps between widgets and between runs, and the notes of edited tables. Each store says
// what it holds, who fills it and what drops it; the functions that read and write a store stay in
// the file of the step it serves (named at each one).
//
// What makes a kept store safe to read again is the rule in uihtmlmeasure.h: every change of what a
// store was read from reaches one of the places that forget it, and each entry also carries enough
// of the state it was taken in (a weak reference, a size, a count of edits) to refuse a read that
// outlived a change or a widget.
//
// Thread ownership: logic thread only, like the widget tree; nothing here is locked. Never
// destroyed: widgets destroyed by other static destructors at exit still reach it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <absl/container/btree_set.h>
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/node_hash_map.h>

#include "ui/uidefinitions.h"
#include "ui/uiflowcontext.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uihtmltable.h"

class UIWidget;
using UIWidgetPtr = std::shared_ptr<UIWidget>;

// What a content measure of a box keeps of one box for a later measure (uihtmlcontentrun.cpp).
struct HtmlContentRunRecorder::Entry
{
    struct Run
    {
        // points[i]: the totals before the child in slot i; points.size() - 1 children are covered.
        std::vector<HtmlRunPoint> points;
        bool measuring = false;
        size_t current = 0;
        // A change reached a child already read, or the children list, while the measure ran.
        bool broken = false;
        // Covered children that changed since: the next measure reads them again, in order.
        absl::btree_set<size_t> rechecks;
    };
    std::weak_ptr<UIWidget> box;
    // At the box's width, and as wide as its content.
    Run runs[2];

    bool measuring() const { return runs[0].measuring || runs[1].measuring; }
    bool holdsNothing() const { return runs[0].points.size() <= 1 && runs[1].points.size() <= 1; }
};

// What a measure of a table or row group keeps of its rows for a later measure (uihtmlrowmemo.cpp).
struct HtmlRowMemo::Entry
{
    struct Slot
    {
        int64_t width = 0;
        int64_t height = 0;
        bool known = false;
        bool dirty = false;
    };
    std::weak_ptr<UIWidget> box;
    bool asContent = false;
    bool measuring = false;
    std::vector<Slot> slots;
    // The slots to read again; a slot read since it was listed is listed but no longer dirty.
    std::vector<size_t> dirty;
    // The totals over the known slots, kept as slots are read: the widest and how many are that
    // wide (0: to count again), the sum of the heights, the slots not read yet.
    int64_t widest = 0;
    size_t atWidest = 0;
    int64_t heights = 0;
    size_t unknown = 0;

    void resize(size_t count);
    void forget(Slot& slot);
    void set(Slot& slot, int64_t width, int64_t height);
};

class HtmlLayoutState
{
public:
    // ---- The pass (uiwidgethtmlupdate.cpp) ----

    // Widgets marked for sizing or placement, in the order they were marked. Filled by
    // queueHtmlUpdate, emptied by the pass as it runs and by discardHtmlUpdates. Strong
    // references: a handler of the pass may drop the last other owner of a queued widget.
    std::vector<UIWidgetPtr> queue;
    // A run of the pass is posted to the dispatcher; cleared when a run leaves the queue empty.
    bool scheduled = false;
    // Counts the runs of the pass. Starts at 1 so that a size made pending (generation 0) never
    // counts as resolved; a size resolved in this generation is not resolved again in it.
    int32_t generation = 1;
    // Widgets whose turn moved to the end of the queue (moveHtmlTurnToEnd), and how many of their
    // earlier entries the pass passes over; cleared with the queue. Each entry holds its widget, so
    // no other widget takes the address meanwhile.
    absl::flat_hash_map<const UIWidget*, uint32_t> movedTurns;
    // The widget whose turn the pass runs: its entry is taken already.
    const UIWidget* currentTurn = nullptr;

    // The children of one box marked for placement from some child to the last, by a change of a
    // child that re-places itself and those after it. Many such changes in one handler (every other
    // row hidden) then mark the tail once instead of once each.
    struct MarkedTail
    {
        std::weak_ptr<UIWidget> parent;
        int64_t fromSlot = 0;
        size_t count = 0;
        int64_t base = 0;
        // The two counts below as the tail was marked: it holds while neither moved.
        uint64_t clears = 0;
        uint64_t edits = 0;
    };
    // One per box (re-applying a content size on the way up marks the tails of the boxes above
    // too). Filled by noteMeasuredChange; all of them lapse together once a placement mark
    // is cleared or a children list is edited, and a box's own goes as it is destroyed.
    absl::flat_hash_map<const UIWidget*, MarkedTail> markedTails;
    // Placement marks cleared (by the pass as it goes, or a discarded queue) since start.
    uint64_t placementMarksCleared = 0;
    // Child edits (an append, insert, removal) since start.
    uint64_t childEdits = 0;
    // The walk up through the content-sized ancestors of a change is under way: a nested one,
    // reached by re-applying a size on the way, only re-places children.
    bool walkingContentSized = false;
    // The content-sized box whose size that walk re-applies now: its kind and place in the flow are
    // as they were, only its size may change. Re-applying a content size marks for the pass and
    // runs no handler, so no other widget is re-applied meanwhile.
    const UIWidget* sizeReapplied = nullptr;

    // ---- Kept measures (uiwidgethtmlgeometry.cpp) ----

    // The state a measure of a child with children was taken in, and what it gave.
    struct MeasureKey
    {
        int width = 0;
        int height = 0;
        bool atOwnWidth = false;
        bool fillsThis = false;
        SizeMode widthMode = SizeMode::Px;
        SizeMode heightMode = SizeMode::Px;
        DisplayType display = DisplayType::None;

        bool operator==(const MeasureKey&) const = default;
    };
    struct KeptMeasure
    {
        // An entry of a widget that died says nothing of a new one at the same address.
        std::weak_ptr<UIWidget> widget;
        MeasureKey key;
        int width = 0;
        int height = 0;
        int heightNow = 0;
    };
    // For each flow box its parent's measure read with its children: filled by that measure,
    // forgotten for a widget and its ancestors by forgetHtmlMeasure (the places uihtmlmeasure.h
    // lists), dropped for a widget as it is destroyed, and refused when the key differs.
    absl::flat_hash_map<const UIWidget*, KeptMeasure> keptMeasures;
    // Boxes that measured their content since start, and the children those measures read
    // (figures for tests and benchmarks).
    uint64_t measuresTaken = 0;
    uint64_t childrenRead = 0;

    // ---- Content runs (uihtmlcontentrun.cpp) ----

    // For a flow box whose first children are stacked blocks, the totals of its measure before
    // each of them (see uihtmlmeasure.h). Filled by the box's measure, told of a changed child by
    // recheckHtmlContentRunAt (the next measure reads it again, and cuts the run back to it when it
    // stacks otherwise), cut back by forgetHtmlContentRunFrom, dropped as the box is destroyed or
    // once it covers nothing. Node-based: a recorder keeps its entry's address while measures of other
    // boxes add entries.
    absl::node_hash_map<const UIWidget*, HtmlContentRunRecorder::Entry> contentRuns;
    // Edits of any children list since start: a run made in the middle of a measure is made only
    // while none happened since the measure began, since no entry was there to hear of them.
    uint64_t listEdits = 0;

    // ---- Row memos (uihtmlrowmemo.cpp) ----

    // For a table or row group whose children are rows (see uihtmlmeasure.h), what its measure read
    // off each child. Filled by the box's measure, told of a changed child by recheckHtmlContentRunAt
    // (the next measure reads it again), dropped by an edit of the children list before its last
    // slot, by a remeasure of the table's parts, by invalidateDescendantAutoSizes and as the box is
    // destroyed. Node-based: a measure keeps its entry's address while its children's measures add
    // entries.
    absl::node_hash_map<const UIWidget*, HtmlRowMemo::Entry> rowMemos;

    // ---- Flow walks (uiwidgethtmlflow.cpp) ----

    // The walk over one parent's children, kept between the widgets of a pass: marking a parent's
    // children together re-anchors them in order, and each one continues the walk where the one
    // before it stopped instead of walking every sibling again.
    struct FlowWalk
    {
        const UIWidget* parent = nullptr;
        std::weak_ptr<UIWidget> parentRef;
        size_t childCount = 0;
        // The children before this position are walked.
        size_t next = 0;
        const UIWidget* lastWalked = nullptr;
        FlowContext context;
        UIWidgetPtr lastOfKind[3];
        bool hasLineTop = false;
        int lineTop = 0;
        int64_t lineWidth = 0;
        int64_t tallestHeight = -1;

        // Takes the child at the position into what the walk holds.
        void step(const UIWidgetPtr& child, int32_t position);
    };
    // The walks over the last few parents placed, the latest last: a pass places a row, then the
    // row's own children, and the next row continues the walk over the list where it stopped.
    static constexpr size_t kKeptWalks = 8;
    // Filled by the flow placement (collectFlowContext). Any change to a walked sibling drops its
    // walk (noteFlowChange), and so does an edit of the children list before its end
    // (noteChildrenEditedFrom) and the destruction of a widget it holds. A walk that ends on
    // blocks is kept into the next runs of the pass (it reads no rectangle then), so a row appended
    // to a long list continues it; one over an inline line goes when a run ends, and all go when
    // the queue is discarded or a widget is placed outside the pass.
    std::vector<FlowWalk> flowWalks;

    // ---- Tables (uiwidgethtmltable.cpp) ----

    struct TableStamp
    {
        // Extent changes of the table and its parts counted so far, and the count its last layout left.
        uint64_t changes = 0;
        uint64_t laidOutAt = 0;
        bool laidOut = false;
    };
    // What each table's layout left in the generation tableStampGeneration names: filled by the
    // table layout and by a resize of a part, dropped whole when the generation moves on (scripts
    // between runs may change spans, paddings or styles that no extent shows) and for a table as it
    // is destroyed.
    int32_t tableStampGeneration = 0;
    std::unordered_map<const UIWidget*, TableStamp> tableStamps;
    // Tables edited since their last geometry pass. An entry lasts from the edit (noteTableEdited)
    // to the table's own geometry pass, which takes it; a pass that runs dry or is discarded drops
    // what is left, and a table's own goes as it is destroyed. An address whose table is gone may
    // be taken by a new one, which then measures its parts once more than it needs to.
    std::unordered_set<const UIWidget*> editedTables;
    // Table layouts run since start (a figure for tests and benchmarks).
    uint64_t tableLayoutsRun = 0;

    // ---- Tables' kept rows (uiwidgethtmltablerows.cpp) ----

    // A cell as a whole layout of its table read it.
    struct KeptCell
    {
        const UIWidget* widget = nullptr;
        uint64_t column = 0;
        uint64_t colspan = 1;
        // The columns it covers on the grid, and what it asks of each.
        uint64_t spanned = 0;
        int64_t share = 0;
        bool fixed = false;
        SizeMode widthMode = SizeMode::Auto;
        int widthValue = 0;
    };
    struct KeptRow
    {
        const UIWidget* widget = nullptr;
        // The box it is a child of, and the group whose height it adds to (none: the table).
        const UIWidget* box = nullptr;
        const UIWidget* group = nullptr;
        std::vector<KeptCell> cells;
        int64_t height = 0;
        int64_t stacked = 0;
    };
    // What a whole layout of one table computed (see uihtmltable.h). The parts are named by address
    // only: every change that could free one (a list edit of the table, a group or a row, the
    // table's destruction) drops the whole entry first.
    struct KeptTable
    {
        std::weak_ptr<UIWidget> table;
        uint64_t columns = 0;
        // Per column: the widest share asked of it, how many cells ask that much, how many of
        // them have a fixed width; then the widths after the content width was shared out.
        std::vector<int64_t> asked;
        std::vector<uint32_t> atWidest;
        std::vector<uint32_t> fixedCells;
        std::vector<int64_t> widths;
        int64_t available = 0;
        int64_t tableWidth = 0;
        int64_t total = 0;
        bool columnPass = false;
        std::vector<int64_t> pxWidth, final;
        std::vector<KeptRow> rows;
        absl::flat_hash_map<const UIWidget*, size_t> rowIndex;
        // Per box of rows (the table, its groups): how many of its children the rows kept cover.
        absl::flat_hash_map<const UIWidget*, size_t> covered;
        absl::flat_hash_map<const UIWidget*, int64_t> groupHeights;
        int64_t partsHeight = 0;
        // The width of the table's content as its measure last gave it; -1: not known.
        int64_t contentWidth = -1;
    };
    // Filled by keepTableRows after a whole layout and by each layout of rows; dropped for a table
    // by any edit that marks it edited, a resize of one of its kept parts outside that layout, a
    // list edit before its kept rows' end, a run of the pass that left it owing rows, and as it is
    // destroyed. Node-based: a layout of rows keeps its entry's address while it lays rows out.
    absl::node_hash_map<const UIWidget*, KeptTable> keptTables;
    // The changes a table owes a layout of its rows for, and where the walks it stopped stopped.
    struct RowEdits
    {
        std::weak_ptr<UIWidget> table;
        std::vector<const UIWidget*> rows;
        absl::flat_hash_set<const UIWidget*> rowSet;
        bool appended = false;
        struct Stop
        {
            std::weak_ptr<UIWidget> at;
            std::weak_ptr<UIWidget> through;
            bool relayout = false;
        };
        std::vector<Stop> stops;
    };
    // Filled by stopAtTableRows, taken by the table's layout of rows; what a run of the pass leaves
    // is dropped at its end with what those tables keep, and a table's own as it is destroyed.
    absl::node_hash_map<const UIWidget*, RowEdits> rowEdits;
    // The record of the whole layout under way, held from the layout to keepTableRows (or its drop),
    // and the table whose layout is to be recorded.
    TableLayoutRecord lastTableLayout;
    const UIWidget* recordedTable = nullptr;
    // The table whose rows are being laid out alone: its parts' resizes are its own.
    const UIWidget* layingOutRows = nullptr;
    // A walk made in full after a table could not lay out its rows alone: no table stops it.
    bool walkingInFull = false;
    // Layouts of rows run since start (a figure for tests and benchmarks).
    uint64_t rowLayoutsRun = 0;

    // ---- Ids (uiwidgethtmlid.cpp) ----

    // Generated HTML ids: only grows, ids are never reused within a run. 64 bits, so the count
    // cannot wrap.
    int64_t idCounter = 0;
    // The module a document was loaded by, for the warning on a duplicate id; set by the HTML
    // manager once.
    std::function<std::optional<std::string>(uint32_t documentId)> moduleOfDocument;

    // Everything kept of a widget that is being destroyed: its kept measure, content run, row memo,
    // marked tail and table notes (what it keeps of its rows among them), and every flow walk that
    // holds it. What its ancestors kept of it goes
    // by the removal that took it out (a child edit), not here.
    void forgetDestroyedWidget(const UIWidget& widget);
};

// The one owner of the HTML layout's state.
HtmlLayoutState& htmlLayoutState();
