// Differential checks of the HTML layout against a fresh build: a page that was edited (by DOM
// operations, size or display changes, appends and removals) must lay out exactly as the markup it
// ended with does when that markup is loaded anew. The helper loads the markup into a second parent
// of the same rectangle, settles both passes and compares every widget below the two parents: the
// same tree shape and, for each visible widget, the same rectangle relative to the top-left corner
// of its compared parent; a hidden widget is compared by its visibility alone.
//
// Widget ids are not compared (a build numbers its generated ids on from the last one); the path of
// tags and child positions names a widget in the failure text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "html/htmlnode.h"
#include "htmlpassfixture.h"

namespace htmltest {

// A widget's place in its tree for failure texts: the node tags (or widget ids) and child
// positions from the compared parent down, e.g. "table[0]/tr[2]/td[1]".
inline std::string layoutPath(const std::vector<std::string>& steps)
{
    std::string path;
    for (const std::string& step : steps)
        path += (path.empty() ? "" : "/") + step;
    return path.empty() ? "(top)" : path;
}

inline std::string describeRect(const Rect& rect, const Point& origin)
{
    std::ostringstream out;
    out << (rect.left() - origin.x) << "," << (rect.top() - origin.y) << " " << rect.width() << "x" << rect.height();
    return out.str();
}

// Compares the subtrees below two parents, at most `maxFaults` differences listed; with
// `hiddenToo`, the rectangles of widgets hidden by their visibility too, which keep their place.
inline ::testing::AssertionResult sameLayoutBelow(const UIWidgetPtr& edited, const UIWidgetPtr& fresh, size_t maxFaults = 8,
                                                  bool hiddenToo = false)
{
    std::vector<std::string> faults;
    size_t compared = 0;
    const Point editedOrigin = edited->getRect().topLeft();
    const Point freshOrigin = fresh->getRect().topLeft();
    struct Step
    {
        UIWidgetPtr a, b;
        std::vector<std::string> path;
    };
    std::vector<Step> pending{{edited, fresh, {}}};
    while (!pending.empty() && faults.size() < maxFaults) {
        Step step = std::move(pending.back());
        pending.pop_back();
        if (step.a != edited) {
            ++compared;
            if (step.a->isVisible() != step.b->isVisible()) {
                faults.push_back(layoutPath(step.path) + ": visible " + std::to_string(step.a->isVisible()) +
                                 ", fresh " + std::to_string(step.b->isVisible()));
                continue;
            }
            // Nothing of a hidden subtree is drawn, and the flow leaves it where it was.
            if (!step.a->isVisible() && !hiddenToo)
                continue;
            // A box of display none has no box to compare: what its subtree held when it was last
            // laid out stays until it is shown, which lays it out anew. A box hidden by its
            // visibility keeps its place, and is compared as any other.
            if (hiddenToo && (step.a->getDisplay() == DisplayType::None || step.b->getDisplay() == DisplayType::None)) {
                if (step.a->getDisplay() != step.b->getDisplay())
                    faults.push_back(layoutPath(step.path) + ": display " + std::to_string(int(step.a->getDisplay())) +
                                     ", fresh " + std::to_string(int(step.b->getDisplay())));
                continue;
            }
            const std::string a = describeRect(step.a->getRect(), editedOrigin);
            const std::string b = describeRect(step.b->getRect(), freshOrigin);
            if (a != b)
                faults.push_back(layoutPath(step.path) + (step.a->isVisible() ? "" : " (hidden)") + ": edited " + a +
                                 ", fresh " + b);
        }
        const UIWidgetList& ca = step.a->getChildren();
        const UIWidgetList& cb = step.b->getChildren();
        if (ca.size() != cb.size()) {
            faults.push_back(layoutPath(step.path) + ": " + std::to_string(ca.size()) + " children, fresh " +
                             std::to_string(cb.size()));
            continue;
        }
        for (size_t i = ca.size(); i-- > 0;) {
            std::vector<std::string> path = step.path;
            const HtmlNodePtr node = std::dynamic_pointer_cast<HtmlNode>(ca[i]->getHtmlNode());
            std::string name = ca[i]->getId();
            if (node && node->getHtmlNodeType() == 1)
                name = "#text";
            else if (node)
                name = node->tag + (node->getAttr("id").empty() ? "" : "#" + node->getAttr("id"));
            path.push_back(name + "[" + std::to_string(i) + "]");
            pending.push_back({ca[i], cb[i], std::move(path)});
        }
    }
    if (faults.empty())
        return ::testing::AssertionSuccess() << compared << " widgets alike";
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    for (const std::string& fault : faults)
        result << fault << "\n";
    return result;
}

// A widget as a pass left it, for comparing with what a later pass makes of it.
struct PlacedWidget
{
    UIWidgetPtr widget;
    Rect rect;
    bool visible = false;
};

// Every widget below `parent`, each before its children, where it stands now.
inline std::vector<PlacedWidget> placedBelow(const UIWidgetPtr& parent)
{
    std::vector<PlacedWidget> placed;
    const std::function<void(const UIWidgetPtr&)> walk = [&](const UIWidgetPtr& widget) {
        for (const UIWidgetPtr& child : widget->getChildren()) {
            placed.push_back({child, child->getRect(), child->isVisible()});
            walk(child);
        }
    };
    walk(parent);
    return placed;
}

class HtmlFreshBuildTest : public HtmlPassTest
{
protected:
    // Loads `html` (the whole page text: sheet and markup) anew under a second parent with the
    // rectangle of `edited`, makes on it what `beforePass` does (the changes the markup does not
    // hold), settles the pass and compares the two layouts; the fresh page is destroyed again before
    // it returns. `edited` must have settled already.
    ::testing::AssertionResult matchesFreshBuild(const std::string& html, const UIWidgetPtr& edited, size_t maxFaults = 8,
                                                 const std::function<void(const UIWidgetPtr& fresh)>& beforePass = {})
    {
        const UIWidgetPtr fresh = makeWidget("freshParent");
        g_ui.getRootWidget()->addChild(fresh);
        fresh->setRect(edited->getRect());
        writeModule("fresh", "page.html", html);
        const uint32_t id = g_html.load("fresh", "page.html", fresh);
        if (id == 0) {
            fresh->destroy();
            return ::testing::AssertionFailure() << "the fresh page did not load";
        }
        if (beforePass)
            beforePass(fresh);
        ::testing::AssertionResult settled = settle();
        ::testing::AssertionResult result =
            settled ? sameLayoutBelow(edited, fresh, maxFaults) : ::testing::AssertionFailure() << "fresh page: " << settled.message();
        g_html.destroy(id);
        fresh->destroy();
        UIWidget::discardHtmlUpdates();
        return result;
    }

    // The element's tag and id, or the text of a run, and those of its parent.
    static std::string describeNode(const UIWidgetPtr& widget)
    {
        const auto one = [](const UIWidgetPtr& w) -> std::string {
            const HtmlNodePtr node = w ? nodeOf(w) : nullptr;
            if (!node)
                return "-";
            return node->tag.empty() ? "'" + w->getText() + "'" : node->tag + "#" + node->getAttr("id");
        };
        return one(widget) + " in " + one(widget->getParent());
    }

    // Every widget below the test's parent is marked for both passes and the pass settled again:
    // each visible widget must keep the rectangle it had, as a pass over the whole page gives it.
    ::testing::AssertionResult matchesForcedPass()
    {
        const std::vector<PlacedWidget> before = placedBelow(m_parent);
        std::vector<UIWidgetPtr> widgets;
        for (const PlacedWidget& placed : before)
            widgets.push_back(placed.widget);
        forcePass(widgets);
        if (!settle())
            return ::testing::AssertionFailure() << "the forced pass did not settle";
        const std::vector<PlacedWidget> after = placedBelow(m_parent);
        if (before.size() != after.size())
            return ::testing::AssertionFailure() << "tree changed";
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i].visible && before[i].rect != after[i].rect)
                return ::testing::AssertionFailure()
                       << "widget " << i << " in tree order (" << describeNode(before[i].widget)
                       << "): " << describeRect(before[i].rect, Point())
                       << ", after a forced pass " << describeRect(after[i].rect, Point());
        return ::testing::AssertionSuccess();
    }
};

} // namespace htmltest
