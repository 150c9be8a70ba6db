// The cell record and the span reader of the HTML table layout (UIWidget::layoutTable).
//
// Thread ownership: logic thread only, like the widget tree.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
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

// The widths the columns get from the table's content width: what is left over it goes to the
// columns no cell gives a fixed width (to all of them when every one has one), the first ones one
// pixel more while the rest lasts.
void distributeTableWidth(std::vector<int64_t>& widths, const std::vector<bool>& fixedColumn, int64_t available);

// What a whole layout of a table computed, which the table keeps to lay out changed rows alone.
struct TableLayoutRecord
{
    const UIWidget* table = nullptr;
    TableGrid grid;
    // The column widths the cells ask for, before the content width is shared out.
    std::vector<int64_t> widths;
    int64_t available = 0;
    int64_t tableWidth = 0;
    std::vector<int64_t> rowHeights;
    // What each row adds to its group's height.
    std::vector<int64_t> rowStacked;
    std::unordered_map<const UIWidget*, int64_t> groupHeights;
    int64_t partsHeight = 0;
    // The column pass, when it ran: the content width it shared and what it gave each column.
    bool columnPass = false;
    int64_t contentWidth = 0;
    std::vector<int64_t> pxWidth, percent, final;
};
// The record of a table's layout, asked for before the layout runs and kept until the column pass
// and the caller are done with it (keepTableRows takes it; dropTableLayoutRecord lets it go).
void expectTableLayoutRecord(const UIWidget& table);
bool tableLayoutRecordExpected(const UIWidget& table);
void keepTableLayoutRecord(TableLayoutRecord record);
void dropTableLayoutRecord();
void noteTableColumnPass(const UIWidget& table, int64_t contentWidth, std::vector<int64_t> pxWidth,
                         std::vector<int64_t> percent, std::vector<int64_t> final);

// Changed rows laid out alone. After a whole layout of a table (its layout and column pass, with no
// cell left to lay out again) the table keeps what it computed: the cells' preferred widths, the
// column widths, the row and group heights. An edit inside a cell of a row it kept, or rows appended
// after the rows it kept, stops the walk up from the change at the table (stopAtTableRows), which
// then, in its geometry pass or in its parent's measure (layOutTableRowEdits), measures those rows
// alone: when no column's width changes (no cell widens its column, and the cells that gave a
// column its width still do), it lays out those rows and gives the table its new height, and the
// walk goes on above the table only when the table's size or content width changed. Otherwise the
// table is laid out whole, as after any other edit, and the walks it stopped are made in full.
// Only cells of text and inline boxes stop a walk: a block in a cell takes its width from it, and
// measured first for rows that then turn out to change a column it would keep what that gave it.
// Any other edit of the table or its parts, a part resized outside its table's layout, a list edit
// before the kept rows' end and the table's destruction drop what it kept; a table with rows over
// several rows or cells of percent widths keeps nothing. While it keeps them, its layout counts as
// current across runs of the pass too (tableLayoutIsCurrent): nothing it read has changed.
//
// For the walk: whether it stops at `ancestor`, reached through `through` (none: the walk starts
// at `ancestor`, which itself changed); if so, how many of the ancestor's children keep their places.
// `relayout`: the walk's start marks its children for placement.
std::optional<size_t> stopAtTableRows(UIWidget& ancestor, const UIWidget* through, bool relayout);
// The rows changed since the table's last layout laid out, alone when they can be; false when none
// were or the table is now to be laid out whole (noted as edited).
bool layOutTableRowEdits(UIWidget& table);
// A list edit of a box from a slot on: a table part's list before the kept rows' end drops them.
void noteTablePartListEdit(const UIWidget& box, size_t position);
// Whether the table keeps its rows' layout, and how many rows laid out alone since start (figures
// for tests and benchmarks).
bool keepsTableRows(const UIWidget& table);
uint64_t tableRowLayoutsRun();
// Whether what some table keeps of its rows, or the rows it owes a layout for, names this part (a
// figure for tests).
bool tableRowsList(const UIWidget& part);
// After a whole layout and column pass of the table with no cell left to lay out again: what they
// computed is kept (when the table is one that can keep it).
void keepTableRows(UIWidget& table);
// What the table keeps, and the rows it owes a layout for, dropped.
void forgetTableRows(const UIWidget& table);
void dropTableRowEdits(const UIWidget& table);
// The table owes a layout of rows; it keeps its rows' layout and owes none.
bool tableHasRowEdits(const UIWidget& table);
bool tableRowsAreCurrent(const UIWidget& table);
// When a run of the pass ends: tables that owed a layout of rows and got none keep nothing.
void forgetTableRowEditsLeft();
// A part was resized: outside its table's own layout of rows, the table keeps nothing.
void noteTablePartResizedForRows(const UIWidget& part);
