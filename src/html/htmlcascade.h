// The style cascade: style sheets written into the style maps of a node tree, and the maps of each
// node turned into one qxui-shaped style (plain keys plus "$state" blocks) merged into its widget.
// Selectors are matched once, when a sheet is applied; afterwards the widget's own state machinery
// switches the state blocks, so hover and the other states never match again.
//
// The document build calls the steps in its own order: sheets first, then per widget (parents
// before children) the inline style, the style node and the inherited sources; fragment seeding
// before a fragment's widgets are made.
//
// Thread ownership: logic thread only, like the node trees and the widgets; nothing is locked.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "html/cssparser.h"
#include "html/cssselector.h"
#include "html/htmlnode.h"
#include "html/htmlstylevalue.h"

class QXMLNode;
using QXMLNodePtr = std::shared_ptr<QXMLNode>;
class UIWidget;
using UIWidgetPtr = std::shared_ptr<UIWidget>;

namespace htmlcascade {

// The stateless values a widget receives: the sheet values of the node with its inline ones on top.
using MergedStyle = std::map<std::string, HtmlStyleValue>;
// Inherited property name to the HTML id of the widget whose node passed it down.
using InheritedSources = std::map<std::string, std::string>;

// Where a sheet's text came from, for the lines about the declarations it drops: a file, or the
// page (or fragment) whose <style> element held it.
struct SheetOrigin
{
    std::string name;
    bool styleElement = false;
};

// The sheet of a CSS text, less each declaration whose value the style keys of every widget cannot
// read: one warning per such declaration, naming the file and line (the page and rule for a <style>
// element), and the rest of its rule stays. Decided once here, so that no widget's style fails on it.
css::StyleSheet readStyleSheet(const std::string& text, const SheetOrigin& origin);

// One leading "*" is dropped before the exact (case-sensitive) lookup.
bool isInheritedProperty(std::string_view property);

// Writes every rule of the sheet, in order, into the style maps of the matching nodes under root that
// have a widget and are not yet processed. The sheet's first declaration has that order (the sheets
// of a build count their declarations on from one to the next); returns the order after its last.
uint32_t applyStyleSheet(const HtmlNodePtr& root, const css::StyleSheet& sheet, uint32_t order = 1);

// The nodes of top's subtree that have a widget and are not processed, in the order in which
// HtmlNode::insertChild enters a subtree in the indexes (a node before its children, later siblings
// before earlier ones), which is also the order of a query's walk.
std::vector<HtmlNodePtr> unstyledNodes(const HtmlNodePtr& top);

// Writes the sheet exactly as applyStyleSheet(root, sheet) would, for a tree in which the only nodes
// that can take a style (a widget, not processed) are those of fresh, given in the order of
// unstyledNodes and entered in root's indexes once, after every other element still listed there:
// in the order the indexes and walks give them, so rules that write to a node and to its descendants
// write in the same order. Each rule then tests those nodes alone, looking up their ancestors and
// siblings as its combinators need, instead of every candidate of the tree.
uint32_t applyStyleSheetToFresh(const HtmlNodePtr& root, const css::StyleSheet& sheet,
                                const std::vector<HtmlNodePtr>& fresh, uint32_t order = 1);

// The nodes root->querySelectorAll(selectors) returns, in its order, found the way a sheet's rules
// are matched: when root is the top of its tree and its indexes list every element of it (a parsed
// document), a subject class or type that the indexes have no live element for matches nothing, and
// no walk of the tree is made to find that out. Tree memberships are remembered across calls with one memo, which is
// valid while the tree is not edited.
class RuleMatcher
{
public:
    explicit RuleMatcher(HtmlNodePtr root);
    std::vector<HtmlNodePtr> matches(const std::string& selectors);

private:
    HtmlNodePtr m_root;
    bool m_rootIsTop;
    css::detail::ScopeTest m_inside;
};

// Records the value as inherited on node and writes it into the descendants, leaving alone each
// subtree whose top holds an important value of the property, or one a later declaration than
// `order` gave (HtmlStyleValue::order). Walks with an explicit stack in the order of a pre-order
// recursion, so tree depth costs heap only.
void propagateInheritedStyle(const std::string& sourceId, const HtmlNodePtr& node, const std::string& stateKey,
                             const std::string& property, const std::string& value, uint32_t order = kInlineOrder);

// Parses the node's "style" attribute into its inline style and passes the inherited properties down
// under the widget's HTML id. Nothing happens when the attribute is empty. A declaration whose value
// cannot be read is dropped alone, as in a sheet; the page gets one warning for each such text, not
// one for every element that repeats it.
void applyInlineStyle(const UIWidgetPtr& widget, const HtmlNodePtr& node);

// The node's style maps and inline style as one untagged markup node; merged receives the stateless
// values (inline over sheet) that the node's plain keys were written from.
QXMLNodePtr buildStyleNode(const HtmlNode& node, MergedStyle& merged);

// Builds the style node and merges it into the widget, also when it is empty; a key the widget
// cannot read is logged by the widget's style code. Returns the merged stateless values.
MergedStyle applyStyleNode(const UIWidgetPtr& widget, const HtmlNode& node);

// The inherited properties among merged that came from an ancestor (an inline value has no source).
InheritedSources inheritedSources(const MergedStyle& merged);

// Raises "__onHtmlProcessFinished" on the widget with the inherited sources of merged.
void raiseInheritedSources(const UIWidgetPtr& widget, const MergedStyle& merged);

// Seeds a top-level element of a fragment, and every node below it, with the inherited values of
// the parent widget's node, before their widgets are made: a fresh build's sheets pass them down
// the whole subtree, text runs included.
void seedFragmentChild(const HtmlNodePtr& child, const UIWidgetPtr& parentWidget);

} // namespace htmlcascade
