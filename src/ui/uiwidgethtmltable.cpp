// The HTML table layout: cells on an occupancy grid by their spans, one width per column and one
// height per row, written to the table, its row groups, rows, cells and captions. It never moves a
// widget; the flow placement places rows and cells.
//
// Thread ownership: logic thread only, inside the geometry pass.
// Preferred widths reach the int maximum and a table may have a thousand columns, so sums and the
// percent product are taken in 64 bits and clamped back to int where a size is written; the
// divisions stay truncating integer divisions.
#include "ui/uiwidget.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/stringutils.h"
#include "ui/uihtmllayoutstate.h"
#include "ui/uihtmltable.h"
#include "ui/uihtmltableparts.h"

using namespace tableparts;

namespace {

// The stamps of an earlier generation say nothing about this one.
std::unordered_map<const UIWidget*, HtmlLayoutState::TableStamp>& currentTableStamps()
{
    HtmlLayoutState& state = htmlLayoutState();
    const int32_t now = UIWidget::getHtmlLayoutGeneration();
    if (state.tableStampGeneration != now) {
        state.tableStamps.clear();
        state.tableStampGeneration = now;
    }
    return state.tableStamps;
}

// What keeps one layout per edit sound: an edited table's entry lasts from the edit to the table's
// own geometry pass, which takes it, resets the parts and lays them out; until then no part's pass
// lays the table out (it would read the sizes the edit outdated), and a table that is marked and not
// queued is queued again. A pass that runs dry or is discarded drops what is left. The layout stamps
// are not kept across runs of the pass: each run is a generation of its own, since scripts between
// runs may change spans, paddings or styles that no extent shows; every edit that can change a
// part's size (a part added, removed or moved, a size, display, text, padding or margin) marks the
// table edited and so outdates what its last layout wrote.
std::unordered_set<const UIWidget*>& editedTables() { return htmlLayoutState().editedTables; }

// The table whose layout reads this part: itself for a table, else its nearest table ancestor.
const UIWidget* tableOf(const UIWidget& part)
{
    const UIWidget* widget = &part;
    while (widget && widget->getDisplay() != DisplayType::Table)
        widget = widget->getParent().get();
    return widget;
}

} // namespace

void noteTablePartResized(const UIWidget& part)
{
    if (part.getDisplay() < DisplayType::Table || part.getDisplay() > DisplayType::TableCaption)
        return;
    if (const UIWidget* table = tableOf(part))
        ++currentTableStamps()[table].changes;
    noteTablePartResizedForRows(part);
}

bool tableLayoutIsCurrent(const UIWidget& table)
{
    // What a table keeps of its last layout lasts while nothing it read changed, across runs too.
    if (tableRowsAreCurrent(table) && !editedTables().contains(&table))
        return true;
    auto& stamps = currentTableStamps();
    const auto it = stamps.find(&table);
    return it != stamps.end() && it->second.laidOut && it->second.laidOutAt == it->second.changes;
}

void stampTableLayout(const UIWidget& table)
{
    HtmlLayoutState::TableStamp& stamp = currentTableStamps()[&table];
    stamp.laidOut = true;
    stamp.laidOutAt = stamp.changes;
}

void noteTableEdited(const UIWidget& table)
{
    editedTables().insert(&table);
    forgetTableRows(table);
}

bool takeTableEdit(const UIWidget& table) { return editedTables().erase(&table) > 0; }

bool tableIsEdited(const UIWidget& table) { return editedTables().contains(&table) || tableHasRowEdits(table); }

void forgetTableEdits()
{
    editedTables().clear();
    forgetTableRowEditsLeft();
}

void forgetTableNotes(const UIWidget& table)
{
    if (!editedTables().empty())
        editedTables().erase(&table);
    if (!htmlLayoutState().tableStamps.empty())
        htmlLayoutState().tableStamps.erase(&table);
    forgetTableRows(table);
    dropTableRowEdits(table);
}

bool keepsTableNotesOf(const UIWidget& table)
{
    return editedTables().contains(&table) || htmlLayoutState().tableStamps.contains(&table) || keepsTableRows(table) ||
           tableHasRowEdits(table) || tableRowsList(table);
}

void noteTablePartRestyled(UIWidget& part)
{
    if (part.getDisplay() < DisplayType::Table || part.getDisplay() > DisplayType::TableCaption || !part.isOnHtml())
        return;
    UIWidget* table = &part;
    while (table && table->getDisplay() != DisplayType::Table)
        table = table->getParent().get();
    if (!table || table->isDestroyed())
        return;
    noteTablePartResized(part);
    noteTableEdited(*table);
    table->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
}

uint64_t tableLayoutsRun() { return htmlLayoutState().tableLayoutsRun; }

uint64_t readSpanAttribute(uint64_t limit, const UIWidget& widget, std::string_view name, std::string_view fallback)
{
    const UIHtmlNodePtr& node = widget.getHtmlNode();
    if (!node)
        return 1;
    std::string value = node->getAttr(name);
    if (value.empty() && !fallback.empty())
        value = node->getAttr(fallback);
    if (value.empty())
        return 1;
    const int64_t n = stdext::toNumber(value);
    return n > 0 ? std::min(limit, static_cast<uint64_t>(n)) : 1;
}

TableGrid placeTableGrid(const UIWidget& table)
{
    TableGrid grid;
    // Rows under the table first, then the groups' rows, the group found last first: the order the
    // stack gives, which a footer before its body relies on.
    struct Visit
    {
        const UIWidget* widget;
        UIWidget* group;
    };
    std::vector<Visit> stack{{&table, nullptr}};
    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        for (const UIWidgetPtr& child : visit.widget->getChildren()) {
            const DisplayType display = child->getDisplay();
            if (isRowGroup(display)) {
                grid.groups.push_back(child);
                stack.push_back({child.get(), child.get()});
            } else if (display == DisplayType::TableRow) {
                grid.rows.push_back(child);
                if (visit.group)
                    grid.groupOfRow.try_emplace(child.get(), visit.group);
            } else if (display == DisplayType::TableCaption && visit.widget == &table) {
                grid.captions.push_back(child);
            }
        }
    }

    const uint64_t rowCount = grid.rows.size();
    grid.cellsOfRow.resize(rowCount);
    std::vector<uint64_t> occupancy;
    for (uint64_t r = 0; r < rowCount; ++r) {
        uint64_t cursor = 0;
        const auto skipOccupied = [&] {
            while (cursor < occupancy.size() && occupancy[cursor] > 0)
                ++cursor;
        };
        for (const UIWidgetPtr& cell : grid.rows[r]->getChildren()) {
            if (cell->getDisplay() != DisplayType::TableCell)
                continue;
            skipOccupied();
            const uint64_t colspan = std::clamp<uint64_t>(readSpanAttribute(kTableSpanLimit, *cell, "colspan", {}), 1, kTableSpanLimit);
            const uint64_t rowspan =
                std::clamp<uint64_t>(readSpanAttribute(kTableSpanLimit, *cell, "rowspan", "colrows"), 1, kTableSpanLimit);
            for (;;) {
                if (occupancy.size() < cursor + colspan)
                    occupancy.resize(cursor + colspan, 0);
                const auto first = std::find_if(occupancy.begin() + cursor, occupancy.begin() + cursor + colspan,
                                                [](uint64_t covered) { return covered > 0; });
                if (first == occupancy.begin() + cursor + colspan)
                    break;
                cursor = static_cast<uint64_t>(first - occupancy.begin()) + 1;
                skipOccupied();
            }
            grid.columns = std::max(grid.columns, cursor + colspan);

            TableCell entry;
            entry.widget = cell;
            entry.column = cursor;
            entry.colspan = colspan;
            entry.rowspan = std::max<uint64_t>(1, std::min(rowspan, rowCount - r));
            for (uint64_t c = cursor; c < cursor + colspan; ++c)
                occupancy[c] = std::max(occupancy[c], entry.rowspan);
            cursor += colspan;
            grid.cellsOfRow[r].push_back(std::move(entry));
        }
        for (uint64_t& covered : occupancy)
            if (covered > 0)
                --covered;
    }
    return grid;
}

int64_t ownTableExtent(const TableSizeMemo& memo, int64_t current)
{
    return memo.written >= 0 && memo.own >= 0 && current == memo.written ? memo.own : current;
}

void rememberTableExtent(TableSizeMemo& memo, int64_t own, int64_t written)
{
    memo.own = clampToInt(own);
    memo.written = clampToInt(written);
}

void TableParts::commitWidth(UIWidget& widget, int64_t width, int32_t generation)
{
    if (widget.isDestroyed())
        return;
    widget.setWidthPx(clampToInt(width));
    widget.m_widthSpec.resolved = clampToInt(outerWidth(widget));
    widget.m_widthSpec.generation = generation;
    widget.m_widthSpec.pending = false;
}

void TableParts::commitHeight(UIWidget& widget, int64_t height, int32_t generation)
{
    if (widget.isDestroyed())
        return;
    widget.setHeightPx(clampToInt(height));
    widget.m_heightSpec.resolved = clampToInt(outerHeight(widget));
    widget.m_heightSpec.generation = generation;
    widget.m_heightSpec.pending = false;
}

void TableParts::readCell(TableCell& entry, int64_t available)
{
    UIWidget& cell = *entry.widget;
    const int64_t around = horizontalPaddings(cell) + horizontalMargins(cell);
    const SizeSpec& width = cell.m_widthSpec;
    if (width.mode == SizeMode::Px && !neverGiven(width)) {
        entry.preferredWidth = clampToInt(width.value + around);
        entry.fixed = true;
    } else if (width.mode == SizeMode::Percent && available > 0) {
        entry.preferredWidth = clampToInt(percentOf(available, width.value) + around);
        entry.fixed = true;
    } else {
        entry.ownWidth = clampToInt(ownTableExtent(cell.m_tableWidthMemo, outerWidth(cell)));
        entry.preferredWidth = clampToInt(int64_t(entry.ownWidth) + around);
    }
    // A cell's rectangle holds its paddings (a pixel height is applied with them added), so
    // its height is the row's as it stands: added again, they would make the row taller
    // than the cell, and than the box its parent's measure gives the table.
    int64_t height = 0;
    if (cell.m_heightSpec.mode == SizeMode::Px && !neverGiven(cell.m_heightSpec)) {
        height = cell.m_heightSpec.value;
    } else {
        entry.ownHeight = clampToInt(ownTableExtent(cell.m_tableHeightMemo, outerHeight(cell)));
        height = entry.ownHeight;
    }
    entry.height = clampToInt(std::max<int64_t>(0, height));
}

void TableParts::commitCellWidth(const TableCell& cell, int64_t cellWidth, int32_t generation)
{
    UIWidget& widget = *cell.widget;
    const int64_t inner =
        std::max<int64_t>(0, std::max<int64_t>(0, cellWidth - horizontalMargins(widget)) - horizontalPaddings(widget));
    // A cell of a column no content widens is committed too: left waiting, its own pass
    // would size it anew after the column pass gave it its share.
    if (flexibleWidth(widget.m_widthSpec))
        commitWidth(widget, inner, generation);
    // Its width memo too, in an empty column as in any: the column pass gives the cell a
    // share, which a later layout would otherwise read as its content's width.
    if (flexibleWidth(widget.m_widthSpec) && cell.ownWidth >= 0 && !widget.isDestroyed())
        rememberTableExtent(widget.m_tableWidthMemo, cell.ownWidth, outerWidth(widget));
}

void TableParts::commitCellHeight(const TableCell& cell, int64_t rowHeight, int32_t generation)
{
    if (!automatic(cell.widget->m_heightSpec))
        return;
    commitHeight(*cell.widget, rowHeight, generation);
    if (cell.ownHeight >= 0)
        rememberTableExtent(cell.widget->m_tableHeightMemo, cell.ownHeight, outerHeight(*cell.widget));
}

bool TableParts::resetForMeasure(UIWidget& part)
{
    const auto remeasure = [](SizeSpec& sizeSpec) {
        if (sizeSpec.mode != SizeMode::Auto && sizeSpec.mode != SizeMode::FitContent && sizeSpec.mode != SizeMode::Percent)
            return false;
        sizeSpec.resolved = -1;
        sizeSpec.generation = 0;
        sizeSpec.pending = true;
        return true;
    };
    part.m_tableWidthMemo = {};
    part.m_tableHeightMemo = {};
    // A part left empty (its last row removed, a cell emptied) has no content to measure: the
    // table's layout would read the extents its last content gave it, and its own pass, after
    // the table's, would take back what the columns gave it. It is left as its own pass
    // leaves an empty box, as when it is built empty.
    const bool empty = !part.hasChildren() && part.m_text.empty();
    const bool width = remeasure(part.m_widthSpec);
    if (width && empty) {
        part.m_widthSpec.pending = false;
        if (part.m_rect.width() > 0)
            part.setWidthPx(0);
    }
    const bool height = remeasure(part.m_heightSpec);
    if (height && empty && !part.isDestroyed()) {
        part.m_heightSpec.pending = false;
        if (part.m_rect.height() > 0)
            part.setHeightPx(0);
    }
    return width || height;
}

void TableParts::applyColumnWidth(UIWidget& cell, int64_t columnsWidth)
{
    const int64_t width = std::max<int64_t>(0, columnsWidth - cell.getPaddingLeft() - cell.getPaddingRight());
    cell.setWidthPx(clampToInt(width));
    // The cell's own width stays what the table layout read; this is only what was written.
    if (cell.m_tableWidthMemo.own >= 0)
        cell.m_tableWidthMemo.written = cell.getRect().width();
}

void UIWidget::layoutTable()
{
    if (m_display != DisplayType::Table || isDestroyed())
        return;
    ++htmlLayoutState().tableLayoutsRun;
    // Resize handlers reached from a commit may drop this widget's last other owner.
    const UIWidgetPtr self = static_self_cast();
    const int32_t generation = getHtmlLayoutGeneration();
    const auto commitWidth = [generation](UIWidget& widget, int64_t width) { TableParts::commitWidth(widget, width, generation); };
    const auto commitHeight = [generation](UIWidget& widget, int64_t height) {
        TableParts::commitHeight(widget, height, generation);
    };

    TableGrid grid = placeTableGrid(*this);
    const UIWidgetList& groups = grid.groups;
    const UIWidgetList& rows = grid.rows;
    const UIWidgetList& captions = grid.captions;
    const auto& groupOfRow = grid.groupOfRow;
    auto& cellsOfRow = grid.cellsOfRow;
    const uint64_t columns = grid.columns;
    if (rows.empty() || columns == 0)
        return;
    const uint64_t rowCount = rows.size();

    // The table's own width, not the one its last layout wrote, gives the content width to share.
    const int64_t rectWidth = int64_t(m_rect.right()) - m_rect.left() + 1;
    const int64_t tableWidth = automatic(m_widthSpec) ? ownTableExtent(m_tableWidthMemo, rectWidth) : rectWidth;
    const int64_t available = tableWidth <= 0 ? 0 : std::max<int64_t>(0, tableWidth - horizontalPaddings(*this));

    for (auto& cells : cellsOfRow)
        for (TableCell& entry : cells)
            TableParts::readCell(entry, available);

    std::vector<int64_t> widths(columns, 0);
    std::vector<bool> fixedColumn(columns, false);
    for (const auto& cells : cellsOfRow)
        for (const TableCell& cell : cells) {
            const uint64_t n = std::min(cell.colspan, columns - cell.column);
            if (n == 0)
                continue;
            const int64_t share = columnShare(cell, n);
            for (uint64_t c = cell.column; c < cell.column + n; ++c) {
                widths[c] = std::max(widths[c], share);
                if (cell.fixed)
                    fixedColumn[c] = true;
            }
        }
    TableLayoutRecord record;
    record.table = this;
    record.widths = widths;
    record.available = available;
    record.tableWidth = tableWidth;

    distributeTableWidth(widths, fixedColumn, available);
    // Widths are never negative, so the sum of a million int-sized columns still fits.
    int64_t total = 0;
    for (const int64_t width : widths)
        total += width;

    if (automatic(m_widthSpec) && total + horizontalPaddings(*this) > 0) {
        commitWidth(*this, total);
        rememberTableExtent(m_tableWidthMemo, tableWidth, outerWidth(*this));
    }

    std::vector<int64_t> rowHeights(rowCount, 0);
    for (uint64_t r = 0; r < rowCount; ++r) {
        const UIWidgetPtr& row = rows[r];
        if (flexibleWidth(row->m_widthSpec) && total > 0)
            commitWidth(*row, total);
        for (const TableCell& cell : cellsOfRow[r]) {
            const uint64_t n = std::min(cell.colspan, columns - cell.column);
            if (n == 0)
                continue;
            int64_t cellWidth = 0;
            for (uint64_t c = cell.column; c < cell.column + n; ++c)
                cellWidth += widths[c];
            TableParts::commitCellWidth(cell, cellWidth, generation);
            int64_t height = cell.height;
            if (cell.rowspan > 1)
                height = (height + int64_t(cell.rowspan) - 1) / int64_t(cell.rowspan);
            for (uint64_t j = 0; j < cell.rowspan && r + j < rowCount; ++j)
                rowHeights[r + j] = std::max(rowHeights[r + j], height);
        }
    }

    // A cell over several rows takes its first row's height only.
    for (uint64_t r = 0; r < rowCount; ++r) {
        if (rowHeights[r] <= 0)
            continue;
        for (const TableCell& cell : cellsOfRow[r])
            TableParts::commitCellHeight(cell, rowHeights[r], generation);
    }

    std::unordered_map<const UIWidget*, int64_t> groupHeights;
    for (uint64_t r = 0; r < rowCount; ++r) {
        const UIWidgetPtr& row = rows[r];
        int64_t height = rowHeights[r];
        if (automatic(row->m_heightSpec) && height > 0)
            commitHeight(*row, height);
        if (height <= 0)
            height = outerHeight(*row);
        const int64_t stacked = height + verticalPaddings(*row) + verticalMargins(*row);
        record.rowStacked.push_back(stacked);
        const auto group = groupOfRow.find(row.get());
        if (group != groupOfRow.end())
            groupHeights[group->second] += stacked;
    }

    for (const UIWidgetPtr& group : groups) {
        if (flexibleWidth(group->m_widthSpec) && total > 0)
            commitWidth(*group, total);
        const auto accumulated = groupHeights.find(group.get());
        const int64_t height = accumulated == groupHeights.end() ? 0 : accumulated->second;
        if (automatic(group->m_heightSpec) && height > 0)
            commitHeight(*group, height);
    }

    if (total > 0)
        for (const UIWidgetPtr& caption : captions)
            if (flexibleWidth(caption->m_widthSpec))
                commitWidth(*caption, total);

    if (isDestroyed())
        return;
    int64_t height = 0;
    const UIWidgetList parts = getChildren();
    for (const UIWidgetPtr& part : parts)
        if (part->m_display >= DisplayType::Table && part->m_display <= DisplayType::TableCaption)
            height += outerHeight(*part) + verticalPaddings(*part) + verticalMargins(*part);
    if (automatic(m_heightSpec) && height > 0)
        commitHeight(*this, height);

    if (!tableLayoutRecordExpected(*this))
        return;
    record.rowHeights = std::move(rowHeights);
    record.groupHeights = std::move(groupHeights);
    record.partsHeight = height;
    record.grid = std::move(grid);
    keepTableLayoutRecord(std::move(record));
}

void distributeTableWidth(std::vector<int64_t>& widths, const std::vector<bool>& fixedColumn, int64_t available)
{
    int64_t sum = 0;
    for (const int64_t width : widths)
        sum += width;
    if (available <= 0 || available <= sum)
        return;
    const int64_t columns = static_cast<int64_t>(widths.size());
    const int64_t extra = available - sum;
    const int64_t free = std::count(fixedColumn.begin(), fixedColumn.end(), false);
    const bool allEligible = free == 0;
    const int64_t eligible = allEligible ? columns : free;
    const int64_t per = extra / eligible;
    int64_t rest = extra - per * eligible;
    for (int64_t c = 0; c < columns; ++c)
        if (allEligible || !fixedColumn[static_cast<size_t>(c)]) {
            widths[static_cast<size_t>(c)] += per;
            if (rest > 0) {
                ++widths[static_cast<size_t>(c)];
                --rest;
            }
        }
}
