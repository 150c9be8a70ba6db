// Feeds a style sheet and an inline style to the cascade of a fixed document with widgets: the sheet
// is written into the node tree, each widget takes its inline style and merges its style node, the
// state blocks are switched, a fragment is seeded, and the layout pass runs. A key a widget cannot
// read is logged by its style code; nothing may throw out of the cascade or crash.
//
// Input: the sheet, then optionally a line "%%" and the inline style, which goes to two elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzuisandbox.h"
#include "html/cssparser.h"
#include "html/htmlcascade.h"
#include "html/htmlparser.h"
#include "markup/qxmlnode.h"

namespace {

constexpr std::string_view kDocument =
    "<html><div id=main class='a b'><p class=a>x<span>y</span></p><ul><li>1<li class=b>2<li id=l3>3</ul>"
    "<a href='x-y'>{{ v }}</a><input disabled><button><b>z</b></button></div>"
    "<section id=side><div><p id=deep>w</p></div></section></html>";

constexpr std::string_view kSeparator = "\n%%\n";

// One widget per element, parented like the nodes, in build order; the "html" element gets none.
std::vector<UIWidgetPtr> buildWidgets(const HtmlNodePtr& root, const std::string& inlineStyle)
{
    std::vector<UIWidgetPtr> made;
    struct Step
    {
        HtmlNodePtr node;
        UIWidgetPtr parent;
    };
    std::vector<Step> pending;
    const auto pushChildren = [&pending](const HtmlNodePtr& node, const UIWidgetPtr& parent) {
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back({*it, parent});
    };
    pushChildren(root, g_ui.getRootWidget());
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        if (!step.node->isElement())
            continue;
        if (step.node->tag == "html") {
            pushChildren(step.node, step.parent);
            continue;
        }
        const std::string id = step.node->getAttr("id");
        if (id == "main" || id == "deep")
            step.node->attributes["style"] = inlineStyle;
        UIWidgetPtr widget = UIWidget::create();
        widget->setId(id.empty() ? step.node->tag : id);
        widget->setHtmlNode(step.node);
        step.node->widget = widget;
        widget->ensureUniqueHtmlId();
        widget->setStyleFromNode(QXMLNode::createWithTag("UIWidget"));
        step.parent->addChild(widget);
        made.push_back(widget);
        pushChildren(step.node, widget);
    }
    return made;
}

void cascade(const std::string& sheetText, const std::string& inlineStyle)
{
    const HtmlNodePtr root = HtmlParser::parse(kDocument);
    const std::vector<UIWidgetPtr> widgets = buildWidgets(root, inlineStyle);
    htmlcascade::applyStyleSheet(root, css::parse(sheetText));
    for (const UIWidgetPtr& widget : widgets) {
        const HtmlNodePtr node = std::static_pointer_cast<HtmlNode>(widget->getHtmlNode());
        htmlcascade::applyInlineStyle(widget, node);
        const htmlcascade::MergedStyle merged = htmlcascade::applyStyleNode(widget, *node);
        htmlcascade::raiseInheritedSources(widget, merged);
        node->processed = true;
    }
    for (const UIWidgetPtr& widget : widgets) {
        for (const int32_t state : {Fw::HoverState, Fw::PressedState}) {
            widget->updateState(state, true);
            widget->updateState(state, false);
        }
        widget->setEnabled(false);
        widget->setEnabled(true);
    }
    // A fragment below the deepest widget, seeded and styled like a later build.
    const HtmlNodePtr fragment = HtmlParser::parse("<html><i id=frag>f</i></html>");
    if (!widgets.empty() && !fragment->children.empty() && !fragment->children[0]->children.empty()) {
        const HtmlNodePtr top = fragment->children[0]->children[0];
        htmlcascade::seedFragmentChild(top, widgets.back());
        htmlcascade::applyStyleSheet(fragment, css::parse(sheetText));
        htmlcascade::MergedStyle merged;
        (void)htmlcascade::buildStyleNode(*top, merged);
    }
    // The layout pass the style keys marked for runs before the tree goes.
    g_dispatcher.poll();
    for (const UIWidgetPtr& widget : widgets)
        if (!widget->isDestroyed())
            widget->destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzzui::setUp("fuzz_cascade");
        return true;
    }();
    (void)ready;

    fuzzui::startInput();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find(kSeparator);
    const std::string sheet(text.substr(0, split));
    const std::string inlineStyle(split == std::string_view::npos ? std::string_view() : text.substr(split + kSeparator.size()));
    try {
        cascade(sheet, inlineStyle);
    } catch (const std::exception&) {
        // The widget's style code logs what its keys and their scripts throw; nothing gets out.
        std::abort();
    }
    g_ui.getRootWidget()->destroyChildren();
    g_dispatcher.poll();
    UIWidget::discardHtmlUpdates();
    fuzzui::cleanUp();
    g_ui.clearStyles();
    return 0;
}
