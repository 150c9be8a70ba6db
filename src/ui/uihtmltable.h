// The cell record and the span reader of the HTML table layout (UIWidget::layoutTable).
//
// Thread ownership: logic thread only, like the widget tree.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/uidefinitions.h"

class UIWidget;
using UIWidgetPtr = std::shared_ptr<UIWidget>;
using UIWidgetList = std::deque<UIWidgetPtr>;

// A cell as the table layout places it on its grid. The widget is held for the whole call: a
// resize handler reached from one commit may drop a cell's last other owner.
struct TableCell
{
    UIWidgetPtr widget;
    uint64_t column = 0;
    uint64_t colspan = 1;
    // Already cut to the rows that exist from the cell's row on.
    uint64_t rowspan = 1;
    // The outer width with paddings and margins.
    int32_t preferredWidth = 0;
    // The preferred width came from a px or percent width.
    bool fixed = false;
    // The outer height with paddings, without margins.
    int32_t height = 0;
    // The cell's own extents as read, which a later layout reads again while the rectangle still
    // holds what this one wrote.
    int32_t ownWidth = -1;
    int32_t ownHeight = -1;
};

// A table's parts in the order its layout reads them, and the cells of each row on the occupancy
// grid their spans build. Both the table layout and the column pass place cells by it, so they agree
// on which columns a cell covers.
struct TableGrid
{
    UIWidgetList groups, rows, captions;
    std::unordered_map<const UIWidget*, UIWidget*> groupOfRow;
    std::vector<std::vector<TableCell>> cellsOfRow;
    uint64_t columns = 0;
};

// Both spans stop here, so a stray attribute cannot grow the grid without bound.
constexpr uint64_t kTableSpanLimit = 1000;

// The span an attribute gives, 1 to limit: 1 without an HTML node or for an empty, zero, negative or
// digitless value. The fallback name (empty: none) is read when the attribute itself is empty.
uint64_t readSpanAttribute(uint64_t limit, const UIWidget& widget, std::string_view name, std::string_view fallback);
// The grid only: the cells' sizes are left for the caller to read.
TableGrid placeTableGrid(const UIWidget& table);
// The extent a table layout reads for a part's axis: its own one while the rectangle still holds what
// a layout wrote, else the current one.
int64_t ownTableExtent(const TableSizeMemo& memo, int64_t current);
// Records a write: the own extent read before and the extent the rectangle holds now.
void rememberTableExtent(TableSizeMemo& memo, int64_t own, int64_t written);

// What a table's layout reads changes within a run of the layout pass only through the extents of
// the table and its parts, and that layout asked again with nothing changed writes what it wrote
// before. Every part the pass reaches asks for its table's layout; the stamps let it run once per
// change instead of once per part. A stamp lasts one layout generation: between runs scripts may
// change spans, paddings or styles that no extent shows.
// Counts a change of the width or height of a table or one of its parts.
void noteTablePartResized(const UIWidget& part);
// True when the table's layout and column pass ran in this layout generation and no extent of the
// table or its parts changed since.
bool tableLayoutIsCurrent(const UIWidget& table);
// After the table's layout and column pass: what they wrote is current.
void stampTableLayout(const UIWidget& table);
// An edit below the table: a part added, removed or moved, a size, display or text changed. The
// table's next geometry pass measures all its parts anew, as a fresh build of the same markup does,
// instead of reading the sizes its last layout wrote.
void noteTableEdited(const UIWidget& table);
// A padding or margin of a table or a part changed: an edit of its table, which its layout's stamp
// does not outlast.
void noteTablePartRestyled(UIWidget& part);
// True once after noteTableEdited: the caller measures the parts anew.
bool takeTableEdit(const UIWidget& table);
// True from noteTableEdited until the table's own geometry pass takes the edit.
bool tableIsEdited(const UIWidget& table);
// When a pass has nothing left: every edited table that is laid out took its edit in it; what is
// left belongs to tables destroyed or taken out of the layout meanwhile.
void forgetTableEdits();
// The edit and the layout stamp of a table being destroyed: a new table at its address is not it.
void forgetTableNotes(const UIWidget& table);
// Whether an edit or a layout stamp of the table is kept (a figure for tests).
bool keepsTableNotesOf(const UIWidget& table);
// How many table layouts have run since start (a figure for tests and benchmarks).
uint64_t tableLayoutsRun();
