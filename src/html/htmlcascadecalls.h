// The calls the document build makes into the style cascade: writing sheets into the nodes' style
// maps, inline styles, the widget's style node, the inherited sources and the seeding of fragment
// nodes from the node of the widget a fragment is built under.
//
// Thread ownership: logic thread only, like the node trees and the widgets.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "html/cssparser.h"
#include "html/htmlnode.h"
#include "ui/uiwidget.h"

namespace htmlcascade {

// One of the inherited CSS properties; one leading "*" of the name is dropped first.
bool isInheritedProperty(std::string_view name);

// Writes one sheet into the style maps of the matching nodes under root that have a widget and are
// not processed yet.
void applyStyleSheet(const HtmlNodePtr& root, const css::StyleSheet& sheet);
// Records an inherited value on node and writes it into its descendants.
void propagateInheritedStyle(const std::string& sourceId, const HtmlNodePtr& node, const std::string& stateKey,
                             const std::string& property, const std::string& value);
// Name-colon-value pairs separated by semicolons into the map.
void parseInlineStyle(const std::string& text, std::map<std::string, std::string>& values);

// The steps of giving a widget its node: the inline style (passing its inherited properties down),
// the style node merged into the widget, and the table of inherited properties to the HTML id of
// the widget whose node passed each one down.
void applyInlineStyle(const UIWidgetPtr& widget, const HtmlNodePtr& node);
void applyStyleNode(const UIWidgetPtr& widget, const HtmlNodePtr& node);
std::map<std::string, std::string> inheritedSources(const HtmlNodePtr& node);

// Before a top-level node of a fragment gets its widget: the inherited styles of the node of the
// widget it is built under.
void seedFragmentNode(const HtmlNodePtr& child, const HtmlNodePtr& parentNode, const std::string& parentHtmlId);

} // namespace htmlcascade
