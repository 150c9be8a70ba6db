// Fixture of the HTML layout tests: widgets linked by hand to the elements of a parsed tree (both
// links, the widget id), parented like the nodes, on a real script state with the logic dispatcher.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "html/htmlnode.h"
#include "html/htmlparser.h"
#include "ui/uitest.h"

namespace htmltest {

// Records the calls of the two pass handlers; a test may hang its own work on them.
class RecordingWidget : public UIWidget
{
public:
    void updateHtmlGeometry() override
    {
        if (log)
            log->push_back("size:" + getId());
        if (onGeometry)
            onGeometry(*this);
        else
            UIWidget::updateHtmlGeometry();
    }
    void updateHtmlAnchors() override
    {
        if (log)
            log->push_back("place:" + getId());
        if (onAnchors)
            onAnchors(*this);
    }

    std::vector<std::string>* log = nullptr;
    std::function<void(RecordingWidget&)> onGeometry;
    std::function<void(RecordingWidget&)> onAnchors;
};
using RecordingWidgetPtr = std::shared_ptr<RecordingWidget>;

class HtmlLayoutTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_lua.registerScriptClass<RecordingWidget, UIWidget>();
        UIWidget::discardHtmlUpdates();
    }

    void TearDown() override
    {
        UIWidget::discardHtmlUpdates();
        UiTest::TearDown();
    }

    // A widget for an element of no tree, linked both ways.
    RecordingWidgetPtr htmlWidget(const std::string& id, const std::string& tag = "div")
    {
        return link(HtmlNode::create(HtmlNodeType::Element, tag), id);
    }

    RecordingWidgetPtr link(const HtmlNodePtr& node, const std::string& id)
    {
        auto widget = std::make_shared<RecordingWidget>();
        m_made.push_back(widget);
        widget->log = &m_log;
        widget->setId(id);
        widget->setHtmlNode(node);
        node->widget = widget;
        m_nodes.push_back(node);
        return widget;
    }

    // One widget per element of the parsed text, each named by its id attribute (else its tag) and
    // parented like its node; the widgets of the top-level elements go under parent when given.
    std::vector<RecordingWidgetPtr> build(std::string_view html, const UIWidgetPtr& parent = nullptr)
    {
        m_roots.push_back(HtmlParser::parse(html));
        std::vector<RecordingWidgetPtr> made;
        struct Step
        {
            HtmlNodePtr node;
            UIWidgetPtr parent;
        };
        std::vector<Step> pending;
        for (auto it = m_roots.back()->children.rbegin(); it != m_roots.back()->children.rend(); ++it)
            pending.push_back({*it, parent});
        while (!pending.empty()) {
            Step step = pending.back();
            pending.pop_back();
            if (!step.node->isElement())
                continue;
            const std::string id = step.node->getAttr("id");
            RecordingWidgetPtr widget = link(step.node, id.empty() ? step.node->tag : id);
            if (step.parent)
                step.parent->addChild(widget);
            made.push_back(widget);
            for (auto it = step.node->children.rbegin(); it != step.node->children.rend(); ++it)
                pending.push_back({*it, widget});
        }
        return made;
    }

    static HtmlNodePtr nodeOf(const UIWidgetPtr& widget)
    {
        return std::static_pointer_cast<HtmlNode>(widget->getHtmlNode());
    }

    std::vector<std::string> m_log;
    std::vector<HtmlNodePtr> m_nodes;
    std::vector<HtmlNodePtr> m_roots;
};

} // namespace htmltest
