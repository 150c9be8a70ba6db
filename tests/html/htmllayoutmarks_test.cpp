// The marks the widget operations leave on HTML widgets: child edits, order changes, showing and
// hiding and the position re-size the content-sized ancestors and re-place the siblings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "htmllayoutfixture.h"

using namespace htmltest;

namespace {

// Checks which marks an operation on the widget tree leaves behind, before any pass has run. The
// tests build a small tree, make a box fit-content, discard the marks of that setup, perform one
// edit and read the flags. The size mark is expected on the content-sized box, the placement mark
// on its children. The last test interleaves edits with changes that leave one child unmarked
// among marked siblings, and requires the next edit to reach it.
constexpr uint64_t kSizeMark = UIWidget::FlagHtmlSizeDirty;
constexpr uint64_t kPlaceMark = UIWidget::FlagHtmlLayoutDirty;

} // namespace

TEST_F(HtmlLayoutTest, TreeEditsResizeTheContentSizedParentAndReplaceItsChildren)
{
    struct Case
    {
        const char* name;
        // The box, its first child and a loose HTML widget.
        std::function<void(const UIWidgetPtr& box, const UIWidgetPtr& first, const UIWidgetPtr& loose)> edit;
        // Whether the first child must carry the placement mark afterwards. Appending at the end
        // expects false; inserting in front of it, taking a sibling away or changing the order by
        // a single move expects true.
        bool siblingsPlaced;
    };
    // Child indices count from 1, so getChildByIndex(2) is b and insertChild(1, loose) puts the
    // loose widget before a. The edits run on a box holding exactly a and b, and a row that names
    // index 2 depends on that.
    const Case cases[] = {
        {"addChild", [](auto& box, auto&, auto& loose) { box->addChild(loose); }, false},
        {"setParent", [](auto& box, auto&, auto& loose) { loose->setParent(box); }, false},
        {"insertChild", [](auto& box, auto&, auto& loose) { box->insertChild(1, loose); }, true},
        {"removeChild", [](auto& box, auto& first, auto&) { box->removeChild(box->getChildByIndex(2)); (void)first; }, true},
        {"destroy a child", [](auto& box, auto&, auto&) { box->getChildByIndex(2)->destroy(); }, true},
        {"lowerChild", [](auto& box, auto&, auto&) { box->lowerChild(box->getChildByIndex(2)); }, true},
        {"raiseChild", [](auto& box, auto& first, auto&) { box->raiseChild(first); }, true},
        {"moveChildToIndex", [](auto& box, auto& first, auto&) { box->moveChildToIndex(first, 2); }, true},
        {"reorderChildren", [](auto& box, auto&, auto&) {
             box->reorderChildren({box->getChildByIndex(2), box->getChildByIndex(1)});
         }, false},
        {"hide", [](auto& box, auto&, auto&) { box->getChildByIndex(2)->hide(); }, true},
        {"static position", [](auto& box, auto&, auto&) { box->getChildByIndex(2)->setPositionType(PositionType::Relative); }, false},
    };
    for (const Case& c : cases) {
        const auto widgets = build(R"(<div id="outer"><div id="box"><span id="a"></span><span id="b"></span></div></div>)");
        const auto& outer = widgets[0];
        const auto& box = widgets[1];
        const auto& first = widgets[2];
        outer->setRect(Rect(0, 0, 300, 100));
        box->setWidth("fit-content");
        // Made without a parent but linked to a node, so that adding it counts as an edit of the
        // HTML flow rather than of a plain widget.
        const auto loose = htmlWidget("loose", "span");
        // Setting fit-content marks the box by itself; only with that mark gone does the check
        // below prove that the edit set it.
        UIWidget::discardHtmlUpdates();

        c.edit(box, first, loose);
        EXPECT_TRUE(box->hasFlag(kSizeMark)) << c.name << ": the content-sized box is measured again";
        EXPECT_TRUE(box->getWidthSpec().pending) << c.name;
        EXPECT_FALSE(outer->hasFlag(kSizeMark)) << c.name << ": sized by pixels, not by its content";
        EXPECT_EQ(first->hasFlag(kPlaceMark), c.siblingsPlaced) << c.name << ": the children are placed again";
        // Lets the pass finish before the trees are destroyed, so each case also shows that its
        // marks do not keep the pass scheduled, and the next case starts with nothing waiting.
        poll();
        EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled()) << c.name;
        outer->destroy();
        loose->destroy();
    }
}

TEST_F(HtmlLayoutTest, ShowingAWidgetAgainMarksItsContentSizedAncestors)
{
    const auto widgets = build(R"(<div id="box"><span id="a"></span></div>)");
    const auto& box = widgets[0];
    const auto& child = widgets[1];
    box->setHeight("fit-content");
    child->hide();
    // Hiding marks the box as well, so those marks go before show is tried.
    UIWidget::discardHtmlUpdates();
    child->show();
    EXPECT_TRUE(box->hasFlag(kSizeMark));
    EXPECT_TRUE(child->hasFlag(kPlaceMark));
    UIWidget::discardHtmlUpdates();
    // The child is already visible here. A call that changes nothing must not cost a new
    // measurement of the ancestors.
    child->show();
    EXPECT_FALSE(box->hasFlag(kSizeMark)) << "no change, no mark";
    box->destroy();
}

TEST_F(HtmlLayoutTest, TreeEditsBesideHtmlWidgetsMarkNothing)
{
    const auto widgets = build(R"(<div id="box"><span id="a"></span></div>)");
    const auto& box = widgets[0];
    box->setWidth("fit-content");
    UIWidget::discardHtmlUpdates();

    // A widget a script or a markup style made is no part of the HTML flow around it.
    const UIWidgetPtr plain = UIWidget::create();
    m_made.push_back(plain);
    box->addChild(plain);
    // Both directions are tried, since adding and removing a widget without a node must each leave
    // the box and its HTML child unmarked.
    box->removeChild(plain);
    EXPECT_FALSE(box->hasFlag(kSizeMark));
    EXPECT_FALSE(widgets[1]->hasFlag(kPlaceMark));

    const UIWidgetPtr plainParent = UIWidget::create();
    m_made.push_back(plainParent);
    // Now the roles are swapped: the children are HTML widgets but their parent has no node, so
    // neither inserting nor reordering may mark them.
    plainParent->addChild(box);
    plainParent->insertChild(1, htmlWidget("other"));
    plainParent->lowerChild(box);
    EXPECT_FALSE(box->hasFlag(kPlaceMark));
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 0u);
    EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled());
}

TEST_F(HtmlLayoutTest, EveryChildWithoutAPlacementMarkIsMarkedByTheNextEdit)
{
    // The children of the box that edits mark: a, late (given its node after the first edit), c, d
    // and e; each case ends with an edit that must leave every one of them marked.
    struct Case
    {
        const char* name;
        std::function<void(const UIWidgetPtr& box, const UIWidgetPtr& late, const HtmlNodePtr& node)> between;
    };
    const Case cases[] = {
        {"the child gains its node", [](auto&, auto& late, auto& node) { late->setHtmlNode(node); }},
        {"the child gains its node after a sibling left",
         [](auto& box, auto& late, auto& node) {
             // This edit comes while late still has no node, so it cannot mark late; the edit
             // after the case has to.
             box->removeChild(box->getChildById("c"));
             late->setHtmlNode(node);
         }},
        {"the holes close after the child gains its node",
         [](auto& box, auto& late, auto& node) {
             box->removeChild(box->getChildById("a"));
             box->removeChild(box->getChildById("d"));
             late->setHtmlNode(node);
             EXPECT_EQ(box->getChildren().size(), 4u) << "edit, late, c, e";
         }},
        {"the pass ran", [](auto&, auto& late, auto& node) {
             // The node comes first, then the pass clears the marks, so the closing edit has to
             // mark all remaining children anew and not just late.
             late->setHtmlNode(node);
             poll();
         }},
        {"the queue was dropped", [](auto&, auto& late, auto& node) {
             late->setHtmlNode(node);
             UIWidget::discardHtmlUpdates();
         }},
        {"the child moved to the front", [](auto& box, auto& late, auto& node) {
             late->setHtmlNode(node);
             // Moving late changes its place among siblings that are already marked, so a position
             // remembered from before the move would point at another child.
             box->lowerChild(late);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto widgets = build(R"(<div id="box"><span id="a"></span></div>)");
        const auto& box = widgets[0];
        const UIWidgetPtr late = UIWidget::create();
        m_made.push_back(late);
        late->setId("late");
        box->addChild(late);
        for (const char* id : {"c", "d", "e"})
            box->addChild(htmlWidget(id, "span"));
        UIWidget::discardHtmlUpdates();
        // Marks every child that takes marks; the late one has no node yet.
        box->insertChild(0, htmlWidget("edit", "span"));
        // Without a node the widget takes no mark, which makes it the one unmarked child among
        // marked siblings.
        EXPECT_FALSE(late->hasFlag(kPlaceMark));

        const HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Element, "span");
        // The fixture's list holds the node for the rest of the test. Only the widget is linked to
        // it here; the node's own widget pointer is not set.
        m_nodes.push_back(node);
        c.between(box, late, node);
        // The edit under test. It removes the widget inserted earlier, so none of the children
        // checked below is new.
        box->removeChild(box->getChildById("edit"));
        for (const UIWidgetPtr& child : box->getChildren())
            EXPECT_TRUE(child->hasFlag(kPlaceMark)) << child->getId();
        EXPECT_TRUE(late->hasFlag(kPlaceMark));
        poll();
        box->destroy();
    }
}
