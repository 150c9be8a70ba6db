// The cell record and the span reader of the HTML table layout (UIWidget::layoutTable).
//
// Thread ownership: logic thread only, like the widget tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class UIWidget;
using UIWidgetPtr = std::shared_ptr<UIWidget>;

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
};

// Both spans stop here, so a stray attribute cannot grow the grid without bound.
constexpr uint64_t kTableSpanLimit = 1000;

// The span an attribute gives, 1 to limit: 1 without an HTML node or for an empty, zero, negative or
// digitless value. The fallback name (empty: none) is read when the attribute itself is empty.
uint64_t readSpanAttribute(uint64_t limit, const UIWidget& widget, std::string_view name, std::string_view fallback);
