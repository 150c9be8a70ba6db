// The document operations scripts call on widgets built from HTML: selector queries over the
// widget's node subtree, and fragments built into the widget's own document.
//
// Thread ownership: logic thread (the Lua thread) only; the builders raise script handlers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/uiwidget.h"

namespace htmldom {

// Widgets of the matched nodes in the query's order; nodes without a widget are skipped.
std::vector<UIWidgetPtr> querySelectorAll(UIWidget* widget, const std::string& selectors);
UIWidgetPtr querySelector(UIWidget* widget, const std::string& selectors);
UIWidgetPtr insert(UIWidget* widget, int32_t position, const std::string& fragment);
UIWidgetPtr append(UIWidget* widget, const std::string& fragment);
UIWidgetPtr prepend(UIWidget* widget, const std::string& fragment);
// Destroys every child first, also on a widget not built from HTML.
UIWidgetPtr html(UIWidget* widget, const std::string& fragment);
// The number of matched widgets, each destroyed in the query's order.
uint32_t remove(UIWidget* widget, const std::string& selectors);

} // namespace htmldom
