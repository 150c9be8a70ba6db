// What the table layout and the layout of a table's changed rows share: how a part's sizes are
// read and written. Internal to src/ui.
//
// Thread ownership: logic thread only, inside the geometry pass.
// Preferred widths reach the int maximum and a table may have a thousand columns, so sums and the
// percent product are taken in 64 bits and clamped back to int where a size is written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "ui/uihtmltable.h"
#include "ui/uiwidget.h"

namespace tableparts {

constexpr int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

inline bool isRowGroup(DisplayType display)
{
    return display == DisplayType::TableRowGroup || display == DisplayType::TableHeaderGroup ||
           display == DisplayType::TableFooterGroup;
}

// A widget starts with a pixel size that holds no value; a part whose size was never given is
// sized by the table like an automatic one, or a bare table of rows would stay empty.
inline bool neverGiven(const SizeSpec& sizeSpec) { return sizeSpec.mode == SizeMode::Px && sizeSpec.value < 0; }

inline bool flexibleWidth(const SizeSpec& sizeSpec)
{
    return sizeSpec.mode == SizeMode::Auto || sizeSpec.mode == SizeMode::FitContent || sizeSpec.mode == SizeMode::Percent ||
           neverGiven(sizeSpec);
}

inline bool automatic(const SizeSpec& sizeSpec)
{
    return sizeSpec.mode == SizeMode::Auto || sizeSpec.mode == SizeMode::FitContent || neverGiven(sizeSpec);
}

// The rectangle's extent, or the resolved size while the rectangle has none, never below 0.
inline int64_t outerExtent(int64_t rectExtent, const SizeSpec& sizeSpec)
{
    if (rectExtent < 0 && sizeSpec.resolved >= 0)
        rectExtent = sizeSpec.resolved;
    return std::max<int64_t>(0, rectExtent);
}

inline int64_t outerWidth(const UIWidget& widget)
{
    const Rect& rect = widget.getRect();
    return outerExtent(int64_t(rect.right()) - rect.left() + 1, widget.getWidthSpec());
}

inline int64_t outerHeight(const UIWidget& widget)
{
    const Rect& rect = widget.getRect();
    return outerExtent(int64_t(rect.bottom()) - rect.top() + 1, widget.getHeightSpec());
}

inline int64_t horizontalPaddings(const UIWidget& widget) { return int64_t(widget.getPaddingLeft()) + widget.getPaddingRight(); }
inline int64_t verticalPaddings(const UIWidget& widget) { return int64_t(widget.getPaddingTop()) + widget.getPaddingBottom(); }
inline int64_t horizontalMargins(const UIWidget& widget) { return int64_t(widget.getMarginLeft()) + widget.getMarginRight(); }
inline int64_t verticalMargins(const UIWidget& widget) { return int64_t(widget.getMarginTop()) + widget.getMarginBottom(); }

// W x percent / 100 rounded half away from zero, exact for any two ints.
inline int64_t percentOf(int64_t available, int64_t percent)
{
    const int64_t product = available * percent;
    return product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
}

// The share each column of a cell gets from its preferred width: all of it over one column, else
// the width over the columns rounded up.
inline int64_t columnShare(const TableCell& cell, uint64_t spanned)
{
    return spanned == 1 ? cell.preferredWidth : (int64_t(cell.preferredWidth) + int64_t(spanned) - 1) / int64_t(spanned);
}

} // namespace tableparts

// The writes of the table layout, which set what a part's size record says of the size written.
struct TableParts
{
    // setRect applies the widget's minimum and maximum; the size record keeps the size that resulted.
    static void commitWidth(UIWidget& widget, int64_t width, int32_t generation);
    static void commitHeight(UIWidget& widget, int64_t height, int32_t generation);
    // The preferred width and the height the layout reads off a cell, `available` being the table's
    // content width (0: none).
    static void readCell(TableCell& entry, int64_t available);
    // A cell's width from its columns (their widths summed over `cellWidth`) and the memo of what was
    // written; a cell spanning no column is left alone.
    static void commitCellWidth(const TableCell& cell, int64_t cellWidth, int32_t generation);
    // A cell of automatic height given its row's height.
    static void commitCellHeight(const TableCell& cell, int64_t rowHeight, int32_t generation);
    // The part waits for a new measure of its content, as after an edit of its table; an empty one
    // is left as its own pass leaves an empty box. True when an axis was reset.
    static bool resetForMeasure(UIWidget& part);
    // The width the column pass gives a cell of these columns' final widths summed.
    static void applyColumnWidth(UIWidget& cell, int64_t columnsWidth);

    // The rows a table owes a layout for: those whose content changed, and whether rows were
    // appended after the ones it kept.
    struct RowEditsView
    {
        const std::vector<const UIWidget*>* rows = nullptr;
        bool appended = false;
    };
    // Lays out those rows alone against what the table kept; false, having changed nothing the
    // table's whole layout would not write again, when a column would change.
    static bool layOutRows(UIWidget& table, RowEditsView edits);
    // The walk up from a change, made in full: no table stops it.
    static void walkInFull(UIWidget& from, bool relayout, const UIWidget* through);
};
