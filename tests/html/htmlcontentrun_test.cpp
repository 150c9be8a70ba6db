// A list of rows keeps the totals of its measure before each row, and a measure after rows were
// appended reads the new rows alone. These pages grow a list with the pass running between the
// appends and change earlier rows as the list's measure reads them (margins that meet, heights,
// paddings, display, text, children, order, removal); after each change and its pass the page must
// lay out as a fresh build of its markup does (with the same widget changes made before its first
// pass) and as a pass forced over every widget does.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "html/htmldom.h"
#include "htmlfreshbuild.h"

using namespace htmltest;

namespace {

constexpr const char* kSheet = R"(<style>
div { display: block; width: auto; height: auto; }
span { display: inline; }
.gap { margin-top: 7px; margin-bottom: 3px; }
.tall { height: 20px; }
.pad { padding-top: 4px; padding-bottom: 2px; }
</style>)";

} // namespace

class HtmlContentRunTest : public HtmlFreshBuildTest
{
protected:
    void SetUp() override
    {
        HtmlFreshBuildTest::SetUp();
        m_parent->setRect(Rect(0, 0, 400, 600));
    }

    int pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }

    std::string row()
    {
        const std::string id = " id='r" + std::to_string(m_next++) + "'";
        switch (pick(7)) {
        case 0: return "<div" + id + " class='gap'>gap row</div>";
        case 1: return "<div" + id + " class='tall'>tall row</div>";
        case 2: return "<div" + id + " class='pad'>padded row</div>";
        case 3: return "<div" + id + "><div class='gap'>inner</div><div>second inner</div></div>";
        case 4: return "<div" + id + ">a row of words long enough to wrap once the list grows narrow, and then some</div>";
        // Rare: an inline row ends what the list's kept totals can stand for.
        case 5: return pick(4) == 0 ? "<span" + id + ">inline</span>" : "<div" + id + ">row</div>";
        default: return "<div" + id + ">row " + std::to_string(pick(100)) + "</div>";
        }
    }

    UIWidgetPtr list() const { return m_list; }

    // Some listed row of the list, or null.
    UIWidgetPtr someRow()
    {
        const UIWidgetList& rows = m_list->getChildren();
        return rows.empty() ? nullptr : rows[static_cast<size_t>(pick(static_cast<int>(rows.size())))];
    }

    // A change made through the widget, kept with the row's id to be made on the fresh build too
    // (the markup does not hold it), in the order the page had them: a pixel height takes in the
    // paddings the box has when it is set.
    void change(const UIWidgetPtr& target, std::function<void(UIWidget&)> apply)
    {
        apply(*target);
        m_changes.emplace_back(target->getId(), std::move(apply));
    }

    void edit()
    {
        const UIWidgetPtr target = someRow();
        const int margin = pick(12), height = 5 + pick(30), padding = pick(9);
        switch (pick(12)) {
        case 0:
        case 1: htmldom::append(m_list.get(), row()); break;
        case 2:
            if (target)
                change(target, [margin](UIWidget& w) { w.setMarginTop(margin); });
            break;
        case 3:
            if (target)
                change(target, [margin](UIWidget& w) { w.setMarginBottom(margin); });
            break;
        case 4:
            if (target)
                change(target, [height](UIWidget& w) { w.setHeight(std::to_string(height) + "px"); });
            break;
        case 5:
            if (target) {
                const DisplayType display = target->getDisplay() == DisplayType::None ? DisplayType::Block : DisplayType::None;
                change(target, [display](UIWidget& w) { w.setDisplay(display); });
            }
            break;
        case 6:
            if (target)
                htmldom::html(target.get(), pick(2) ? "short" : "a much longer text that wraps over more than one line of the list");
            break;
        case 7:
            if (target)
                htmldom::append(target.get(), "<div class='gap'>nested</div>");
            break;
        case 8: htmldom::insert(m_list.get(), 1 + pick(static_cast<int>(m_list->getChildren().size()) + 1), row()); break;
        case 9:
            if (target)
                htmldom::remove(m_list.get(), "#" + target->getId());
            break;
        case 10:
            if (target)
                change(target, [padding](UIWidget& w) { w.setPaddingTop(padding); });
            break;
        default:
            if (target)
                m_list->moveChildToIndex(target, 1 + pick(static_cast<int>(m_list->getChildren().size())));
            break;
        }
    }

    // The page's markup loaded anew beside it, the widget changes made on it before its pass.
    ::testing::AssertionResult matchesFresh()
    {
        return matchesFreshBuild(markup(), m_parent, 8, [this](const UIWidgetPtr& fresh) {
            for (const auto& [element, apply] : m_changes)
                if (const UIWidgetPtr widget = fresh->recursiveGetChildById(element))
                    apply(*widget);
        });
    }

    std::string markup() const
    {
        return std::string(kSheet) + "<html><body>" + m_list->getHtmlNode()->getOuterHTML() + "</body></html>";
    }

    uint32_t loadList(int rows)
    {
        std::string body = "<div id='list'>";
        for (int i = 0; i < rows; ++i)
            body += row();
        const uint32_t page = loadText(std::string(kSheet) + "<html><body>" + body + "</div></body></html>");
        m_list = m_parent->recursiveGetChildById("list");
        return page;
    }

    std::mt19937 m_random;
    int m_next = 0;
    UIWidgetPtr m_list;
    std::vector<std::pair<std::string, std::function<void(UIWidget&)>>> m_changes;
};

TEST_F(HtmlContentRunTest, AListGrownOneRowAPassLaysOutAsItsMarkupLoadedFresh)
{
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        m_random.seed(seed);
        const uint32_t page = loadList(3 + pick(20));
        ASSERT_GT(page, 0u);
        ASSERT_TRUE(m_list);
        ASSERT_TRUE(settle());
        for (int i = 0; i < 40; ++i) {
            htmldom::append(m_list.get(), row());
            ASSERT_TRUE(settle());
        }
        EXPECT_TRUE(matchesFreshBuild(markup(), m_parent)) << "seed " << seed;
        EXPECT_TRUE(matchesForcedPass()) << "seed " << seed;
        m_list.reset();
        g_html.destroy(page);
        UIWidget::discardHtmlUpdates();
        if (HasFailure())
            return;
    }
}

TEST_F(HtmlContentRunTest, EarlierRowsChangedBetweenAppendsLayOutAsAForcedPassAndAFreshBuildDo)
{
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        m_random.seed(seed);
        m_changes.clear();
        const uint32_t page = loadList(5 + pick(30));
        ASSERT_GT(page, 0u);
        ASSERT_TRUE(m_list);
        ASSERT_TRUE(settle());
        for (int sequence = 0; sequence < 25; ++sequence) {
            // The comparisons below measure every row afresh; two rows appended a pass apart give
            // the list its kept totals again, which the changes then reach.
            for (int i = 0; i < 2; ++i) {
                htmldom::append(m_list.get(), row());
                ASSERT_TRUE(settle());
            }
            // Mostly one change a pass, as a window receiving offers sees; now and then several.
            for (int step = 0, steps = pick(4) == 0 ? 2 + pick(4) : 1; step < steps; ++step)
                edit();
            ASSERT_TRUE(settle()) << "seed " << seed;
            EXPECT_TRUE(matchesFresh()) << "seed " << seed << " sequence " << sequence << "\n" << markup();
            EXPECT_TRUE(matchesForcedPass()) << "seed " << seed << " sequence " << sequence << "\n" << markup();
            if (HasFailure())
                return;
        }
        m_list.reset();
        g_html.destroy(page);
        UIWidget::discardHtmlUpdates();
    }
}
