// The box and grid layouts: placement along and across the stacking axis, hidden children, the
// deferred fit-children resize, the grid's flow and line limit, and the layout style keys read from
// qxml text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/qxmldocument.h"
#include "markup/qxmlexception.h"
#include "markup/qxmlnode.h"
#include "ui/uiboxlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uitest.h"

namespace {

// The first node of a qxml text: a style's layout block as the style application hands it over.
QXMLNodePtr layoutNode(const std::string& text)
{
    const QXMLDocumentPtr doc = QXMLDocument::parseText(text, "/test/layout.qxui");
    return doc->children().front();
}

class BoxLayoutTest : public UiTest
{
protected:
    UIWidgetPtr parent(const Rect& rect)
    {
        const UIWidgetPtr widget = makeWidget("parent", rect);
        return widget;
    }

    UIWidgetPtr child(const UIWidgetPtr& parent, const Size& size, int marginTop = 0, int marginBottom = 0)
    {
        const UIWidgetPtr widget = makeWidget({}, Rect(Point(0, 0), size));
        widget->setMarginTop(marginTop);
        widget->setMarginBottom(marginBottom);
        parent->addChild(widget);
        return widget;
    }
};

} // namespace

TEST_F(BoxLayoutTest, VerticalStacksWithMarginsAndSpacing)
{
    const UIWidgetPtr box = parent(Rect(0, 0, 100, 200));
    box->setPaddingTop(10);
    box->setPaddingBottom(4);
    const auto layout = UIVerticalLayout::create(box);
    layout->setSpacing(3);
    layout->setFitChildren(true);
    box->setLayout(layout);
    const UIWidgetPtr a = child(box, Size(10, 20), 2, 2);
    const UIWidgetPtr b = child(box, Size(10, 20), 2, 2);
    const UIWidgetPtr c = child(box, Size(10, 20), 2, 2);
    EXPECT_EQ(a->getY(), 12);
    EXPECT_EQ(b->getY(), 39);
    EXPECT_EQ(c->getY(), 66);
    // Not fixed size: the width fills the content, the heights stay.
    EXPECT_EQ(a->getWidth(), 100);
    EXPECT_EQ(c->getHeight(), 20);

    // The fit-children resize waits for the dispatcher: 78 of children plus the paddings.
    EXPECT_EQ(box->getHeight(), 200);
    poll();
    EXPECT_EQ(box->getHeight(), 78 + 14);
}

TEST_F(BoxLayoutTest, HiddenChildTakesNoRoomAndKeepsItsRectangle)
{
    const UIWidgetPtr box = parent(Rect(0, 0, 100, 200));
    const auto layout = UIVerticalLayout::create(box);
    layout->setSpacing(5);
    box->setLayout(layout);
    const UIWidgetPtr a = child(box, Size(10, 20));
    const UIWidgetPtr hidden = makeWidget({}, Rect(50, 50, 7, 7));
    hidden->setVisible(false);
    box->addChild(hidden);
    const UIWidgetPtr c = child(box, Size(10, 20));
    EXPECT_EQ(a->getY(), 0);
    EXPECT_EQ(c->getY(), 25);
    EXPECT_EQ(hidden->getRect(), Rect(50, 50, 7, 7));
}

TEST_F(BoxLayoutTest, AlignBottomStacksUpFromTheContentBottom)
{
    const UIWidgetPtr box = parent(Rect::fromCoords(0, 0, 49, 99));
    const auto layout = UIVerticalLayout::create(box);
    layout->setAlignBottom(true);
    box->setLayout(layout);
    const UIWidgetPtr a = child(box, Size(10, 10));
    EXPECT_EQ(a->getRect().top(), 89);
    EXPECT_EQ(a->getRect().bottom(), 98);
    const UIWidgetPtr b = child(box, Size(10, 10));
    // The last child is placed first, at the bottom.
    EXPECT_EQ(b->getRect().top(), 89);
    EXPECT_EQ(a->getRect().top(), 79);
}

TEST_F(BoxLayoutTest, FixedSizeChildrenAlignAcrossTheAxis)
{
    struct Case
    {
        Fw::AlignmentFlag align;
        int width;
        int marginLeft;
        int expectedX;
    };
    const std::vector<Case> cases = {
        {Fw::AlignCenter, 30, 0, 35},
        {Fw::AlignLeftCenter, 30, 5, 5},
        // The vertical box knows no right alignment: centred.
        {Fw::AlignRightCenter, 30, 0, 35},
        // Wider than the content: the centring offset stops at 0.
        {Fw::AlignCenter, 130, 0, 0},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr box = parent(Rect(0, 0, 100, 100));
        box->setLayout(UIVerticalLayout::create(box));
        const UIWidgetPtr fixed = makeWidget({}, Rect(0, 0, c.width, 10));
        fixed->setFixedSize(true);
        fixed->setTextAlign(c.align);
        fixed->setMarginLeft(c.marginLeft);
        box->addChild(fixed);
        EXPECT_EQ(fixed->getX(), c.expectedX) << "alignment " << c.align << " width " << c.width;
        EXPECT_EQ(fixed->getWidth(), c.width);
        box->destroy();
    }
}

TEST_F(BoxLayoutTest, HorizontalStacksAndAlignsFixedChildrenVertically)
{
    const UIWidgetPtr box = parent(Rect(0, 0, 200, 50));
    const auto layout = UIHorizontalLayout::create(box);
    layout->setSpacing(4);
    box->setLayout(layout);
    const UIWidgetPtr a = makeWidget({}, Rect(0, 0, 20, 10));
    a->setMarginLeft(3);
    box->addChild(a);
    const UIWidgetPtr top = makeWidget({}, Rect(0, 0, 20, 10));
    top->setFixedSize(true);
    top->setTextAlign(Fw::AlignTopLeft);
    box->addChild(top);
    const UIWidgetPtr bottom = makeWidget({}, Rect(0, 0, 20, 10));
    bottom->setFixedSize(true);
    bottom->setTextAlign(Fw::AlignBottomCenter);
    bottom->setMarginBottom(2);
    box->addChild(bottom);

    EXPECT_EQ(a->getRect(), Rect(3, 0, 20, 50));
    EXPECT_EQ(top->getRect(), Rect(27, 0, 20, 10));
    EXPECT_EQ(bottom->getX(), 51);
    EXPECT_EQ(bottom->getRect().bottom(), 49 - 2 - 1);

    layout->setAlignRight(true);
    // Last to first from the right edge.
    EXPECT_EQ(bottom->getRect().right(), 199 - 1);
}

TEST_F(BoxLayoutTest, StyleKeysFromQxmlText)
{
    const UIWidgetPtr box = parent(Rect(0, 0, 100, 100));
    const auto layout = UIVerticalLayout::create(box);
    box->setLayout(layout);
    layout->applyStyle(layoutNode("layout\n  type: verticalBox\n  spacing: 200\n  fit-children: true\n"
                                  "  align-bottom: true\n"));
    // Kept in 8 bits, signed.
    EXPECT_EQ(layout->getSpacing(), -56);
    EXPECT_TRUE(layout->isFitChildren());
    EXPECT_TRUE(layout->isAlignBottom());

    const auto horizontal = UIHorizontalLayout::create(box);
    horizontal->applyStyle(layoutNode("layout\n  align-right: true\n  spacing: 7\n"));
    EXPECT_TRUE(horizontal->isAlignRight());
    EXPECT_EQ(horizontal->getSpacing(), 7);

    EXPECT_THROW(layout->applyStyle(layoutNode("layout\n  spacing: wide\n")), QXMLException);
    EXPECT_THROW(layout->applyStyle(layoutNode("layout\n  fit-children: maybe\n")), QXMLException);
}

TEST_F(BoxLayoutTest, GridFlowComputesColumnsAndLines)
{
    const UIWidgetPtr grid = parent(Rect(0, 0, 150, 300));
    const auto layout = UIGridLayout::create(grid);
    layout->setCellSize(Size(32, 32));
    layout->setCellSpacing(4);
    layout->setFlow(true);
    grid->setLayout(layout);
    std::vector<UIWidgetPtr> cells;
    for (int i = 0; i < 10; ++i)
        cells.push_back(child(grid, Size(5, 5)));
    EXPECT_EQ(layout->getNumColumns(), 4);
    EXPECT_EQ(layout->getNumLines(), 3);
    EXPECT_EQ(cells[5]->getRect(), Rect(36, 36, 32, 32));
    EXPECT_EQ(cells[9]->getRect(), Rect(36, 72, 32, 32));

    // Narrower than one cell: one column, the stored numbers stay.
    grid->setRect(Rect(0, 0, 20, 300));
    EXPECT_EQ(layout->getNumColumns(), 4);
    EXPECT_EQ(layout->getNumLines(), 3);
    EXPECT_EQ(cells[1]->getRect(), Rect(0, 36, 32, 32));
}

TEST_F(BoxLayoutTest, GridLineLimitAutoSpacingAndMargins)
{
    const UIWidgetPtr grid = parent(Rect(0, 0, 100, 300));
    const auto layout = UIGridLayout::create(grid);
    layout->setCellSize(Size(30, 30));
    layout->setNumColumns(2);
    layout->setNumLines(2);
    grid->setLayout(layout);
    std::vector<UIWidgetPtr> cells;
    for (int i = 0; i < 7; ++i)
        cells.push_back(child(grid, Size(5, 5)));
    EXPECT_EQ(cells[3]->getRect(), Rect(30, 30, 30, 30));
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(cells[i]->getRect(), Rect(0, 0, 5, 5)) << i;

    layout->setNumLines(0);
    layout->setNumColumns(3);
    layout->setAutoSpacing(true);
    // (100 - 3 * 30) / 2 = 5 between columns and rows.
    EXPECT_EQ(cells[1]->getX(), 35);
    EXPECT_EQ(cells[4]->getRect(), Rect(35, 35, 30, 30));

    cells[0]->setMarginLeft(2);
    cells[0]->setMarginBottom(3);
    layout->update();
    EXPECT_EQ(cells[0]->getRect(), Rect::fromCoords(2, 0, 29, 26));

    layout->setFitChildren(true);
    poll();
    // Three rows: 2 * 35 + 30.
    EXPECT_EQ(grid->getHeight(), 100);
}

TEST_F(BoxLayoutTest, GridStyleKeysFromQxmlText)
{
    const UIWidgetPtr grid = parent(Rect(0, 0, 100, 100));
    const auto layout = UIGridLayout::create(grid);
    grid->setLayout(layout);
    layout->applyStyle(layoutNode("layout\n  type: grid\n  cell-size: 20 24\n  cell-spacing: 300\n"
                                  "  num-columns: 300\n  num-lines: 70000\n  flow: true\n  auto-spacing: true\n"
                                  "  fit-children: true\n"));
    EXPECT_EQ(layout->getCellSize(), Size(20, 24));
    // The narrow settings keep their values modulo their widths.
    EXPECT_EQ(layout->getCellSpacing(), 44);
    EXPECT_TRUE(layout->isFlow());
    EXPECT_TRUE(layout->isAutoSpacing());
    EXPECT_TRUE(layout->isFitChildren());

    const auto plain = UIGridLayout::create(nullptr);
    plain->applyStyle(layoutNode("layout\n  num-columns: 300\n  num-lines: 70000\n  cell-width: 9\n"
                                 "  cell-height: 11\n"));
    EXPECT_EQ(plain->getNumColumns(), 44);
    EXPECT_EQ(plain->getNumLines(), 70000 - 65536);
    EXPECT_EQ(plain->getCellSize(), Size(9, 11));
    EXPECT_THROW(plain->applyStyle(layoutNode("layout\n  cell-size: big\n")), QXMLException);
}

namespace {

// Counts the placement passes, so that a test can tell one coalesced pass from one per child.
class CountingVerticalLayout : public UIVerticalLayout
{
public:
    using UIVerticalLayout::UIVerticalLayout;
    int passes = 0;

protected:
    bool internalUpdate() override
    {
        ++passes;
        return UIVerticalLayout::internalUpdate();
    }
};

} // namespace

TEST_F(BoxLayoutTest, ChildrenAndTheirMarginsCostOnePassAndGeometryReadsRunItEarly)
{
    const UIWidgetPtr box = parent(Rect(0, 0, 100, 200));
    const auto layout = std::make_shared<CountingVerticalLayout>(box);
    box->setLayout(layout);
    poll();
    layout->passes = 0;

    // Unread: however many children and margin changes, nothing runs until the dispatcher does;
    // then one pass, and at most the one more that its own width changes ask for.
    std::vector<UIWidgetPtr> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(child(box, Size(10, 20), 1, 1));
    rows[2]->setMarginLeft(3);
    EXPECT_EQ(layout->passes, 0);
    EXPECT_TRUE(layout->isUpdatePending());
    poll();
    EXPECT_LE(layout->passes, 2);
    EXPECT_FALSE(layout->isUpdatePending());
    EXPECT_EQ(rows[4]->getY(), 4 * 22 + 1);

    // Read before the dispatcher runs: the owed pass runs at the read.
    int before = layout->passes;
    const UIWidgetPtr late = child(box, Size(10, 20), 1, 1);
    EXPECT_EQ(layout->passes, before);
    EXPECT_EQ(late->getY(), 20 * 22 + 1);
    EXPECT_EQ(layout->passes, before + 1);
    EXPECT_EQ(late->getWidth(), 100);
    poll();

    // Removing a child closes the gap at the next read.
    box->removeChild(rows[0]);
    EXPECT_EQ(rows[1]->getY(), 1);
    poll();

    // Disabled updates stay disabled: no pass at a read, none from the queue.
    before = layout->passes;
    layout->disableUpdates();
    box->addChild(makeWidget({}, Rect(0, 0, 10, 20)));
    EXPECT_EQ(rows[1]->getY(), 1);
    poll();
    EXPECT_EQ(layout->passes, before);
    layout->enableUpdates();
}

TEST_F(BoxLayoutTest, TableRowCellsTakeTheirColumnWidthsInOrder)
{
    const UIWidgetPtr row = UIWidget::create();
    std::vector<UIWidgetPtr> children;
    // cell, a non-cell in between, a cell whose paddings exceed its column, a cell past the columns.
    for (const DisplayType display : {DisplayType::TableCell, DisplayType::Block, DisplayType::TableCell,
                                      DisplayType::TableCell}) {
        const UIWidgetPtr child = UIWidget::create();
        child->setDisplay(display);
        child->setRect(Rect(3, 4, 9, 9));
        row->addChild(child);
        children.push_back(child);
    }
    children[0]->setPaddingLeft(2);
    children[0]->setPaddingRight(3);
    children[2]->setPaddingLeft(20);
    children[2]->setPaddingRight(20);

    applyTableRowCellWidths(*row, {40, 30});
    EXPECT_EQ(children[0]->getRect(), Rect(3, 4, 35, 9)) << "the column less the paddings, left and height kept";
    EXPECT_EQ(children[1]->getWidth(), 9) << "a non-cell uses no column";
    EXPECT_EQ(children[2]->getWidth(), 0) << "paddings wider than the column";
    EXPECT_EQ(children[3]->getWidth(), 9) << "past the last column";
    row->destroy();
}
