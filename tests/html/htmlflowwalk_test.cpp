// The sibling walk the flow placement keeps between the widgets of one pass: a change to a sibling
// it has passed, or widgets taken out of order, give the contexts a fresh walk gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmllayoutfixture.h"

using namespace htmltest;

namespace {

class HtmlFlowWalkTest : public HtmlLayoutTest
{
protected:
    // A block parent 200 wide without alignment holding inline-blocks 40 x 10, all placed by the
    // flow handler itself.
    std::vector<RecordingWidgetPtr> line(const std::string& html)
    {
        auto widgets = build(html);
        const auto& parent = widgets[0];
        parent->setDisplay(DisplayType::Block);
        parent->setTextAlign(Fw::AlignTopLeft);
        parent->setRect(Rect(0, 0, 200, 100));
        for (size_t i = 1; i < widgets.size(); ++i) {
            widgets[i]->setDisplay(DisplayType::InlineBlock);
            widgets[i]->resize(40, 10);
        }
        for (const auto& widget : widgets)
            widget->onAnchors = [](RecordingWidget& w) { w.UIWidget::updateHtmlAnchors(); };
        for (int i = 0; i < 20; ++i)
            poll();
        return widgets;
    }
};

} // namespace

TEST_F(HtmlFlowWalkTest, ASiblingWidenedAfterTheWalkPassedItIsWalkedAgain)
{
    const auto widgets = line("<p><i id=a></i><i id=b></i><i id=c></i><i id=d></i></p>");
    const auto& a = widgets[1];
    const auto& c = widgets[3];
    const auto& d = widgets[4];
    ASSERT_EQ(d->getRect().left(), 120) << "four boxes of 40 share one line of 200";

    // In one run: c is placed (the walk has passed a and b), a's size pass widens it to 100, then d
    // is placed. a + b + c are 180 now, so d no longer fits beside c.
    a->onGeometry = [](RecordingWidget& w) { w.resize(100, 10); };
    c->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
    a->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    d->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
    for (int i = 0; i < 20; ++i)
        poll();
    EXPECT_EQ(d->getRect().left(), 0) << "d starts a new line";
    EXPECT_EQ(d->getRect().top(), c->getRect().bottom() + 1);
    widgets[0]->destroy();
}

TEST_F(HtmlFlowWalkTest, WidgetsTakenInReverseOrderGetTheSameRectangles)
{
    const auto widgets = line("<p><i id=a></i><i id=b></i><i id=c></i><i id=d></i><i id=e></i><i id=f></i></p>");
    std::vector<Rect> inOrder;
    for (const auto& widget : widgets)
        inOrder.push_back(widget->getRect());
    ASSERT_EQ(widgets[6]->getRect().left(), 0) << "the sixth box breaks the line";
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        (*it)->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
    for (int i = 0; i < 20; ++i)
        poll();
    for (size_t i = 0; i < widgets.size(); ++i)
        EXPECT_EQ(widgets[i]->getRect(), inOrder[i]) << widgets[i]->getId();
    widgets[0]->destroy();
}
