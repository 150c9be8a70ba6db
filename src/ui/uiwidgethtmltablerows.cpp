// Changed rows of an HTML table laid out alone (see ui/uihtmltable.h): what the table's last whole
// layout computed is kept, and an edit inside a row, or rows appended, are measured and laid out
// against it while no column's width changes.
//
// Thread ownership: logic thread only, inside the geometry pass and the walks that note changes.
#include "ui/uiwidget.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/node_hash_map.h>

#include <algorithm>
#include <vector>

#include "ui/uihtmllayoutstate.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uihtmltable.h"
#include "ui/uihtmltableparts.h"

using namespace tableparts;

namespace {

using KeptCell = HtmlLayoutState::KeptCell;
using KeptRow = HtmlLayoutState::KeptRow;
using KeptTable = HtmlLayoutState::KeptTable;
using RowEdits = HtmlLayoutState::RowEdits;

absl::node_hash_map<const UIWidget*, KeptTable>& keptTables() { return htmlLayoutState().keptTables; }
absl::node_hash_map<const UIWidget*, RowEdits>& rowEdits() { return htmlLayoutState().rowEdits; }
TableLayoutRecord& lastRecord() { return htmlLayoutState().lastTableLayout; }

const UIWidget* tableAbove(const UIWidget& part)
{
    const UIWidget* widget = &part;
    while (widget && widget->getDisplay() != DisplayType::Table) {
        if (!UIWidget::isTablePartDisplay(widget->getDisplay()))
            return nullptr;
        widget = widget->getParent().get();
    }
    return widget;
}

// A cell whose content is text and inline boxes of text: what its measure writes into it a whole
// layout of the table writes again the same, should the columns turn out to change. Blocks take
// their width from the cell, and measured first at another one they would keep what it gave them.
bool holdsInlineContent(const UIWidget& cell)
{
    std::vector<const UIWidget*> pending{&cell};
    while (!pending.empty()) {
        const UIWidget* widget = pending.back();
        pending.pop_back();
        for (const UIWidgetPtr& child : widget->getChildren()) {
            const DisplayType display = child->getDisplay();
            if (display == DisplayType::None)
                continue;
            if (display != DisplayType::Inline || child->getPositionType() == PositionType::Absolute ||
                child->getFloatKind() != 0)
                return false;
            pending.push_back(child.get());
        }
    }
    return true;
}

KeptTable* keptTableOf(const UIWidget* table)
{
    auto& tables = keptTables();
    if (!table || tables.empty())
        return nullptr;
    const auto it = tables.find(table);
    if (it == tables.end())
        return nullptr;
    if (it->second.table.expired() || it->second.table.lock().get() != table) {
        tables.erase(it);
        return nullptr;
    }
    return &it->second;
}

} // namespace

void forgetTableRows(const UIWidget& table)
{
    auto& tables = keptTables();
    if (!tables.empty())
        tables.erase(&table);
}

void dropTableRowEdits(const UIWidget& table)
{
    auto& edits = rowEdits();
    if (!edits.empty())
        edits.erase(&table);
}

bool tableHasRowEdits(const UIWidget& table) { return !rowEdits().empty() && rowEdits().contains(&table); }

bool keepsTableRows(const UIWidget& table) { return keptTableOf(&table) != nullptr; }

bool tableRowsList(const UIWidget& part)
{
    for (const auto& [table, kept] : keptTables()) {
        if (kept.rowIndex.contains(&part) || kept.covered.contains(&part) || kept.groupHeights.contains(&part))
            return true;
        for (const KeptRow& row : kept.rows)
            for (const KeptCell& cell : row.cells)
                if (cell.widget == &part)
                    return true;
    }
    for (const auto& [table, owed] : rowEdits())
        if (owed.rowSet.contains(&part))
            return true;
    return false;
}

bool tableRowsAreCurrent(const UIWidget& table) { return keptTableOf(&table) && !tableHasRowEdits(table); }

uint64_t tableRowLayoutsRun() { return htmlLayoutState().rowLayoutsRun; }

void forgetTableRowEditsLeft()
{
    auto& edits = rowEdits();
    // A table that owed a layout and did not get one is not laid out as what it kept says.
    for (const auto& [table, owed] : edits)
        forgetTableRows(*table);
    edits.clear();
}

void noteTablePartResizedForRows(const UIWidget& part)
{
    if (keptTables().empty())
        return;
    const UIWidget* table = tableAbove(part);
    if (!table || table == htmlLayoutState().layingOutRows)
        return;
    const KeptTable* kept = keptTableOf(table);
    if (!kept)
        return;
    // Rows appended after the kept ones, and their cells, are not yet laid out: they are measured
    // as new ones.
    const DisplayType display = part.getDisplay();
    const UIWidget* row = display == DisplayType::TableCell ? part.getParent().get() : &part;
    if ((display == DisplayType::TableRow || display == DisplayType::TableCell) && row &&
        row->getDisplay() == DisplayType::TableRow && !kept->rowIndex.contains(row))
        return;
    {
        forgetTableRows(*table);
    }
}

void noteTablePartListEdit(const UIWidget& box, size_t position)
{
    auto& tables = keptTables();
    if (tables.empty())
        return;
    const DisplayType display = box.getDisplay();
    if (display != DisplayType::Table && !isRowGroup(display) && display != DisplayType::TableRow)
        return;
    const UIWidget* table = tableAbove(box);
    KeptTable* kept = keptTableOf(table);
    if (!kept)
        return;
    // Rows appended after the kept ones are laid out as new rows; any other edit of a list the
    // table reads moves what it kept.
    if (display != DisplayType::TableRow) {
        const auto covered = kept->covered.find(&box);
        if (covered != kept->covered.end() && position >= covered->second)
            return;
    }
    forgetTableRows(*table);
}

void expectTableLayoutRecord(const UIWidget& table) { htmlLayoutState().recordedTable = &table; }

bool tableLayoutRecordExpected(const UIWidget& table) { return htmlLayoutState().recordedTable == &table; }

void keepTableLayoutRecord(TableLayoutRecord record)
{
    if (record.table == htmlLayoutState().recordedTable)
        lastRecord() = std::move(record);
}

void dropTableLayoutRecord()
{
    htmlLayoutState().recordedTable = nullptr;
    lastRecord() = TableLayoutRecord{};
}

void noteTableColumnPass(const UIWidget& table, int64_t contentWidth, std::vector<int64_t> pxWidth,
                         std::vector<int64_t> percent, std::vector<int64_t> final)
{
    TableLayoutRecord& record = lastRecord();
    if (record.table != &table)
        return;
    record.columnPass = true;
    record.contentWidth = contentWidth;
    record.pxWidth = std::move(pxWidth);
    record.percent = std::move(percent);
    record.final = std::move(final);
}

void keepTableRows(UIWidget& table)
{
    TableLayoutRecord record = std::move(lastRecord());
    dropTableLayoutRecord();
    forgetTableRows(table);
    if (record.table != &table || table.isDestroyed() || record.grid.columns == 0)
        return;
    // A minimum or maximum would turn the width the table's measure gives into another.
    if (table.getMinSize() != Size(-1, -1) || table.getMaxSize() != Size(-1, -1))
        return;
    const TableGrid& grid = record.grid;
    const uint64_t columns = grid.columns;
    KeptTable kept;
    kept.table = table.static_self_cast();
    kept.columns = columns;
    kept.asked.assign(columns, 0);
    kept.atWidest.assign(columns, 0);
    kept.fixedCells.assign(columns, 0);
    kept.available = record.available;
    kept.tableWidth = record.tableWidth;
    kept.columnPass = record.columnPass;
    kept.pxWidth = std::move(record.pxWidth);
    kept.final = std::move(record.final);
    for (const int64_t percent : record.percent)
        if (percent > 0)
            return;
    kept.rows.reserve(grid.rows.size());
    for (size_t r = 0; r < grid.rows.size(); ++r) {
        const UIWidgetPtr& row = grid.rows[r];
        KeptRow keptRow;
        keptRow.widget = row.get();
        keptRow.box = row->getParent().get();
        const auto group = grid.groupOfRow.find(row.get());
        keptRow.group = group == grid.groupOfRow.end() ? nullptr : group->second;
        // A row whose group is not its parent is out of what a list edit tells.
        if (keptRow.group && keptRow.group != keptRow.box)
            return;
        keptRow.height = record.rowHeights[r];
        keptRow.stacked = record.rowStacked[r];
        for (const TableCell& cell : grid.cellsOfRow[r]) {
            const SizeSpec& width = cell.widget->getWidthSpec();
            // Rows over several rows tie the heights of rows together; a percent width follows the
            // table's content width.
            if (cell.rowspan != 1 || readSpanAttribute(kTableSpanLimit, *cell.widget, "rowspan", "colrows") != 1 ||
                width.mode == SizeMode::Percent)
                return;
            KeptCell keptCell;
            keptCell.widget = cell.widget.get();
            keptCell.column = cell.column;
            keptCell.colspan = cell.colspan;
            keptCell.spanned = std::min(cell.colspan, columns - cell.column);
            keptCell.share = keptCell.spanned == 0 ? 0 : columnShare(cell, keptCell.spanned);
            keptCell.fixed = cell.fixed;
            keptCell.widthMode = width.mode;
            keptCell.widthValue = width.value;
            for (uint64_t c = cell.column; c < cell.column + keptCell.spanned; ++c) {
                if (keptCell.share > kept.asked[c]) {
                    kept.asked[c] = keptCell.share;
                    kept.atWidest[c] = 0;
                }
                if (keptCell.share == kept.asked[c])
                    ++kept.atWidest[c];
                if (keptCell.fixed)
                    ++kept.fixedCells[c];
            }
            keptRow.cells.push_back(keptCell);
        }
        kept.rowIndex.emplace(row.get(), kept.rows.size());
        kept.rows.push_back(std::move(keptRow));
    }
    if (kept.asked != record.widths)
        return;
    kept.widths = kept.asked;
    std::vector<bool> fixedColumn(columns);
    for (uint64_t c = 0; c < columns; ++c)
        fixedColumn[c] = kept.fixedCells[c] > 0;
    distributeTableWidth(kept.widths, fixedColumn, kept.available);
    for (const int64_t width : kept.widths)
        kept.total += width;
    kept.covered.emplace(&table, table.getChildren().size());
    for (const UIWidgetPtr& group : grid.groups)
        kept.covered.emplace(group.get(), group->getChildren().size());
    for (const auto& [group, height] : record.groupHeights)
        kept.groupHeights.emplace(group, height);
    kept.partsHeight = record.partsHeight;
    keptTables().emplace(&table, std::move(kept));
}

std::optional<size_t> stopAtTableRows(UIWidget& ancestor, const UIWidget* through, bool relayout)
{
    if (htmlLayoutState().walkingInFull || keptTables().empty())
        return std::nullopt;
    const DisplayType display = ancestor.getDisplay();
    const UIWidget* table = nullptr;
    const UIWidget* editedRow = nullptr;
    size_t keptBefore = 0;
    // Is `row` a row appended after the kept rows of its box?
    const auto appendedRow = [](const KeptTable& kept, const UIWidget& row) {
        const UIWidgetPtr& box = row.getParent();
        if (!box || row.getDisplay() != DisplayType::TableRow || kept.rowIndex.contains(&row))
            return false;
        const auto covered = kept.covered.find(box.get());
        return covered != kept.covered.end() && box->getChildIndex(const_cast<UIWidget&>(row).static_self_cast()) > int(covered->second);
    };
    KeptTable* kept = nullptr;
    if (display == DisplayType::TableCell) {
        // A block in a cell takes its width from the cell: the walk goes on, as the table is to be
        // laid out whole.
        if (!holdsInlineContent(ancestor))
            return std::nullopt;
        const UIWidgetPtr& row = ancestor.getParent();
        table = row ? tableAbove(*row) : nullptr;
        kept = keptTableOf(table);
        if (!kept || !row)
            return std::nullopt;
        if (kept->rowIndex.contains(row.get())) {
            // The cell itself changed: its size is its own, not its content's.
            if (!through)
                return std::nullopt;
            editedRow = row.get();
        } else if (!appendedRow(*kept, *row)) {
            return std::nullopt;
        }
    } else if (display == DisplayType::TableRow) {
        table = tableAbove(ancestor);
        kept = keptTableOf(table);
        if (!kept || !appendedRow(*kept, ancestor))
            return std::nullopt;
    } else if (display == DisplayType::Table || isRowGroup(display)) {
        table = tableAbove(ancestor);
        kept = keptTableOf(table);
        if (!kept || !through || through->getParent().get() != &ancestor || !appendedRow(*kept, *through))
            return std::nullopt;
        keptBefore = kept->covered.at(&ancestor);
    } else {
        return std::nullopt;
    }

    // A box above the table already waiting for its pass (a new display, a new size) lays out what
    // it holds from what the walk tells it: the walk goes on, as the table's later layout of rows
    // would reach that box only after it took its new form.
    for (const UIWidget* up = table->getParent().get(); up && up->isOnHtml(); up = up->getParent().get())
        if (up->hasFlag(UIWidget::FlagHtmlSizeDirty | UIWidget::FlagHtmlLayoutDirty))
            return std::nullopt;

    RowEdits& edits = rowEdits()[table];
    const UIWidgetPtr tableWidget = kept->table.lock();
    if (edits.table.lock() != tableWidget)
        edits = RowEdits{};
    edits.table = tableWidget;
    if (editedRow) {
        if (edits.rowSet.insert(editedRow).second)
            edits.rows.push_back(editedRow);
    } else {
        edits.appended = true;
    }
    RowEdits::Stop stop;
    stop.at = ancestor.static_self_cast();
    stop.through = through ? const_cast<UIWidget*>(through)->static_self_cast() : nullptr;
    stop.relayout = relayout && keptBefore > 0;
    edits.stops.push_back(std::move(stop));
    tableWidget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    return keptBefore;
}

void TableParts::walkInFull(UIWidget& from, bool relayout, const UIWidget* through)
{
    htmlLayoutState().walkingInFull = true;
    struct End
    {
        ~End() { htmlLayoutState().walkingInFull = false; }
    } end;
    from.noteChangeBelow(relayout, through);
}

namespace {

// A row to lay out, with its cells as the table layout reads them.
struct RowWork
{
    UIWidgetPtr row;
    // Its index among the kept rows; -1 for an appended one.
    int64_t kept = -1;
    const UIWidget* group = nullptr;
    std::vector<TableCell> cells;
    int64_t height = 0;
    int64_t stacked = 0;
};

// The table's cells of a row, placed from the first column on: without rows over several rows, a
// row's cells take their columns one after the other.
bool readRowCells(const UIWidget& row, uint64_t columns, std::vector<TableCell>& cells)
{
    uint64_t cursor = 0;
    for (const UIWidgetPtr& cell : row.getChildren()) {
        if (cell->getDisplay() != DisplayType::TableCell)
            continue;
        if (readSpanAttribute(kTableSpanLimit, *cell, "rowspan", "colrows") != 1 ||
            cell->getWidthSpec().mode == SizeMode::Percent || !holdsInlineContent(*cell))
            return false;
        TableCell entry;
        entry.widget = cell;
        entry.column = cursor;
        entry.colspan = std::clamp<uint64_t>(readSpanAttribute(kTableSpanLimit, *cell, "colspan", {}), 1, kTableSpanLimit);
        entry.rowspan = 1;
        cursor += entry.colspan;
        if (cursor > columns)
            return false;
        cells.push_back(std::move(entry));
    }
    return true;
}

bool inFlowRow(const UIWidget& widget)
{
    return widget.getDisplay() == DisplayType::TableRow && widget.isInHtmlLayout() && !widget.isDestroyed() &&
           widget.getPositionType() != PositionType::Absolute && widget.getFloatKind() == 0;
}

} // namespace

bool TableParts::layOutRows(UIWidget& table, RowEditsView edits)
{
    KeptTable* keptPointer = keptTableOf(&table);
    if (!keptPointer)
        return false;
    KeptTable& kept = *keptPointer;
    const int32_t generation = UIWidget::getHtmlLayoutGeneration();
    const uint64_t columns = kept.columns;

    // The rows to lay out: those edited, then those appended, in their boxes' order.
    std::vector<RowWork> work;
    for (const UIWidget* edited : *edits.rows) {
        const auto index = kept.rowIndex.find(edited);
        if (index == kept.rowIndex.end())
            return false;
        const KeptRow& keptRow = kept.rows[index->second];
        RowWork item;
        item.row = const_cast<UIWidget*>(edited)->static_self_cast();
        item.kept = static_cast<int64_t>(index->second);
        item.group = keptRow.group;
        if (!inFlowRow(*item.row) || item.row->getParent().get() != keptRow.box ||
            !readRowCells(*item.row, columns, item.cells) || item.cells.size() != keptRow.cells.size())
            return false;
        for (size_t i = 0; i < item.cells.size(); ++i) {
            const KeptCell& was = keptRow.cells[i];
            const TableCell& is = item.cells[i];
            const SizeSpec& width = is.widget->getWidthSpec();
            if (is.widget.get() != was.widget || is.colspan != was.colspan || is.column != was.column ||
                width.mode != was.widthMode || width.value != was.widthValue)
                return false;
        }
        work.push_back(std::move(item));
    }
    if (edits.appended)
        for (const auto& [box, covered] : kept.covered) {
            const UIWidgetList& children = box->getChildren();
            for (size_t i = covered; i < children.size(); ++i) {
                const UIWidgetPtr& row = children[i];
                // Only rows: anything else appended stands beside them in the table's measure.
                if (!inFlowRow(*row))
                    return false;
                RowWork item;
                item.row = row;
                item.group = box->getDisplay() == DisplayType::Table ? nullptr : box;
                if (!readRowCells(*row, columns, item.cells))
                    return false;
                work.push_back(std::move(item));
            }
        }
    if (work.empty())
        return true;

    const UIWidgetPtr self = table.static_self_cast();
    htmlLayoutState().layingOutRows = &table;
    struct End
    {
        ~End() { htmlLayoutState().layingOutRows = nullptr; }
    } end;

    // Measured anew, as after any edit: the cells of the rows edited, and the rows appended with
    // their cells. An edited row keeps its size until the layout writes it: it is the row's own.
    for (RowWork& item : work) {
        if (item.kept < 0)
            resetForMeasure(*item.row);
        for (TableCell& cell : item.cells)
            resetForMeasure(*cell.widget);
        forgetHtmlMeasure(*item.row);
    }
    int measuredWidth = 0, measuredHeight = 0;
    table.measureHtmlContent(measuredWidth, measuredHeight);
    if (table.isDestroyed())
        return false;

    // The table's own width gives the content width to share, as after a measure of its content.
    int64_t tableWidth = kept.tableWidth;
    int64_t available = kept.available;
    if (automatic(table.m_widthSpec)) {
        tableWidth = std::max<int64_t>(0, horizontalPaddings(table) + measuredWidth);
        available = tableWidth <= 0 ? 0 : std::max<int64_t>(0, tableWidth - horizontalPaddings(table));
    }

    // No column may change: every cell asks no more of its columns than their widest, and each
    // column still has a cell that asks that much.
    std::vector<int64_t> asked = kept.asked;
    std::vector<uint32_t> atWidest = kept.atWidest;
    std::vector<uint32_t> fixedCells = kept.fixedCells;
    for (RowWork& item : work) {
        if (item.kept >= 0)
            for (const KeptCell& was : kept.rows[static_cast<size_t>(item.kept)].cells)
                for (uint64_t c = was.column; c < was.column + was.spanned; ++c) {
                    if (was.share == asked[c])
                        --atWidest[c];
                    if (was.fixed)
                        --fixedCells[c];
                }
        for (TableCell& cell : item.cells) {
            if (cell.widget->isDestroyed())
                return false;
            readCell(cell, available);
            const uint64_t spanned = std::min(cell.colspan, columns - cell.column);
            const int64_t share = spanned == 0 ? 0 : columnShare(cell, spanned);
            for (uint64_t c = cell.column; c < cell.column + spanned; ++c) {
                if (share > asked[c])
                    return false;
                if (share == asked[c])
                    ++atWidest[c];
                if (cell.fixed)
                    ++fixedCells[c];
            }
        }
    }
    std::vector<bool> fixedColumn(columns);
    for (uint64_t c = 0; c < columns; ++c) {
        if (atWidest[c] == 0 || (fixedCells[c] > 0) != (kept.fixedCells[c] > 0))
            return false;
        fixedColumn[c] = fixedCells[c] > 0;
    }
    std::vector<int64_t> widths = asked;
    distributeTableWidth(widths, fixedColumn, available);
    if (widths != kept.widths)
        return false;
    // The column pass gives a column its px width from a cell of one column.
    if (kept.columnPass)
        for (const RowWork& item : work)
            for (const TableCell& cell : item.cells) {
                const SizeSpec& width = cell.widget->getWidthSpec();
                if (cell.colspan != 1 || cell.column >= columns || width.mode != SizeMode::Px || width.value <= 0)
                    continue;
                if (int64_t(width.value) + cell.widget->getPaddingLeft() + cell.widget->getPaddingRight() >
                    kept.pxWidth[cell.column])
                    return false;
            }
    // A row left without height keeps the one it has, which an edited row no longer holds.
    for (RowWork& item : work) {
        for (const TableCell& cell : item.cells)
            if (std::min(cell.colspan, columns - cell.column) > 0)
                item.height = std::max<int64_t>(item.height, cell.height);
        if (item.height <= 0 && item.kept >= 0)
            return false;
    }

    // What the table's height sums changes with the rows and groups that are its children.
    const auto partExtent = [](const UIWidget& part) {
        return outerHeight(part) + verticalPaddings(part) + verticalMargins(part);
    };
    absl::flat_hash_map<const UIWidget*, int64_t> partsBefore;
    for (const RowWork& item : work) {
        const UIWidget* part = item.group ? item.group : item.row.get();
        if (part->getParent().get() == &table && !partsBefore.contains(part))
            partsBefore.emplace(part, item.kept >= 0 || item.group ? partExtent(*part) : 0);
    }
    const Rect tableBefore = table.getRect();

    // The layout's writes for these rows, in its order: widths, cell heights, row heights.
    const int64_t total = kept.total;
    for (RowWork& item : work) {
        UIWidget& row = *item.row;
        if (flexibleWidth(row.m_widthSpec) && total > 0)
            commitWidth(row, total, generation);
        for (const TableCell& cell : item.cells) {
            const uint64_t n = std::min(cell.colspan, columns - cell.column);
            if (n == 0)
                continue;
            int64_t cellWidth = 0;
            for (uint64_t c = cell.column; c < cell.column + n; ++c)
                cellWidth += widths[c];
            commitCellWidth(cell, cellWidth, generation);
        }
        if (item.height > 0)
            for (const TableCell& cell : item.cells)
                commitCellHeight(cell, item.height, generation);
        int64_t height = item.height;
        if (automatic(row.m_heightSpec) && height > 0)
            commitHeight(row, height, generation);
        if (height <= 0)
            height = outerHeight(row);
        item.stacked = height + verticalPaddings(row) + verticalMargins(row);
        if (item.group) {
            const int64_t before = item.kept >= 0 ? kept.rows[static_cast<size_t>(item.kept)].stacked : 0;
            kept.groupHeights[item.group] += item.stacked - before;
        }
    }
    absl::flat_hash_set<const UIWidget*> groupsDone;
    for (const RowWork& item : work)
        if (item.group && groupsDone.insert(item.group).second) {
            UIWidget& group = *const_cast<UIWidget*>(item.group);
            const int64_t height = kept.groupHeights[item.group];
            if (automatic(group.m_heightSpec) && height > 0)
                commitHeight(group, height, generation);
        }
    int64_t partsHeight = kept.partsHeight;
    for (const auto& [part, before] : partsBefore)
        partsHeight += partExtent(*part) - before;
    if (automatic(table.m_heightSpec) && partsHeight > 0)
        commitHeight(table, partsHeight, generation);
    if (automatic(table.m_widthSpec) && total + horizontalPaddings(table) > 0)
        rememberTableExtent(table.m_tableWidthMemo, tableWidth, outerWidth(table));

    // The column pass's widths for these rows' cells.
    if (kept.columnPass)
        for (const RowWork& item : work)
            for (const TableCell& cell : item.cells) {
                if (cell.widget->isDestroyed() || cell.column >= columns)
                    continue;
                int64_t width = 0;
                for (uint64_t c = cell.column; c < columns && c < cell.column + cell.colspan; ++c)
                    width += kept.final[c];
                applyColumnWidth(*cell.widget, width);
            }
    if (table.isDestroyed())
        return true;

    // What the table keeps now holds these rows.
    kept.asked = std::move(asked);
    kept.atWidest = std::move(atWidest);
    kept.fixedCells = std::move(fixedCells);
    kept.available = available;
    kept.tableWidth = tableWidth;
    kept.partsHeight = partsHeight;
    for (const RowWork& item : work) {
        KeptRow keptRow;
        keptRow.widget = item.row.get();
        keptRow.box = item.row->getParent().get();
        keptRow.group = item.group;
        keptRow.height = item.height;
        keptRow.stacked = item.stacked;
        for (const TableCell& cell : item.cells) {
            KeptCell keptCell;
            keptCell.widget = cell.widget.get();
            keptCell.column = cell.column;
            keptCell.colspan = cell.colspan;
            keptCell.spanned = std::min(cell.colspan, columns - cell.column);
            keptCell.share = keptCell.spanned == 0 ? 0 : columnShare(cell, keptCell.spanned);
            keptCell.fixed = cell.fixed;
            keptCell.widthMode = cell.widget->getWidthSpec().mode;
            keptCell.widthValue = cell.widget->getWidthSpec().value;
            keptRow.cells.push_back(keptCell);
        }
        if (item.kept >= 0) {
            kept.rows[static_cast<size_t>(item.kept)] = std::move(keptRow);
        } else {
            kept.rowIndex.emplace(item.row.get(), kept.rows.size());
            kept.rows.push_back(std::move(keptRow));
        }
    }
    for (auto& [box, covered] : kept.covered)
        covered = box->getChildren().size();
    const int64_t contentBefore = kept.contentWidth;
    kept.contentWidth = measuredWidth;
    ++htmlLayoutState().rowLayoutsRun;
    stampTableLayout(table);

    // As after a whole layout: a cell whose blocks were laid out at another width lays them out
    // again (and the table then whole), and the parts left waiting get their own pass.
    bool outdated = false;
    const auto waiting = [](const SizeSpec& sizeSpec) {
        return sizeSpec.pending && (sizeSpec.mode == SizeMode::Auto || sizeSpec.mode == SizeMode::FitContent ||
                                    sizeSpec.mode == SizeMode::Percent);
    };
    for (const RowWork& item : work) {
        if (!item.row->isDestroyed() && (waiting(item.row->m_widthSpec) || waiting(item.row->m_heightSpec)))
            item.row->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
        for (const TableCell& cell : item.cells) {
            if (cell.widget->markFollowersOfAnOldWidth()) {
                cell.widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
                outdated = true;
            } else if (!cell.widget->isDestroyed() && (waiting(cell.widget->m_widthSpec) || waiting(cell.widget->m_heightSpec)))
                cell.widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
        }
    }
    if (outdated && !table.isDestroyed())
        noteTableEdited(table);

    // Above the table the change shows only through its size and the width of its content.
    const Rect& tableAfter = table.getRect();
    if (!table.isDestroyed() && (tableAfter.width() != tableBefore.width() || tableAfter.height() != tableBefore.height() ||
                                 contentBefore != measuredWidth))
        table.noteMeasuredChange(true);
    return true;
}

bool layOutTableRowEdits(UIWidget& table)
{
    auto& all = rowEdits();
    if (all.empty())
        return false;
    const auto it = all.find(&table);
    if (it == all.end())
        return false;
    RowEdits edits = std::move(it->second);
    all.erase(it);
    const UIWidgetPtr self = table.static_self_cast();
    if (edits.table.lock() != self || table.isDestroyed())
        return false;
    if (TableParts::layOutRows(table, TableParts::RowEditsView{&edits.rows, edits.appended}))
        return true;
    // The table is laid out whole, and the walks it stopped go on above it.
    forgetTableRows(table);
    noteTableEdited(table);
    for (const RowEdits::Stop& stop : edits.stops)
        if (const UIWidgetPtr at = stop.at.lock(); at && !at->isDestroyed()) {
            const UIWidgetPtr through = stop.through.lock();
            TableParts::walkInFull(*at, stop.relayout, through.get());
        }
    return false;
}
