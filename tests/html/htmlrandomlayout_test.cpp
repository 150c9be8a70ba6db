// Seeded random documents of flex, table, block, inline, floated and absolute boxes with random CSS,
// loaded through g_html: the deferred pass settles within a bounded number of polls, no widget has a
// negative extent, and a second pass forced over every widget gives the same rectangles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "htmlpassfixture.h"
#include "htmltrees.h"

using namespace htmltest;

namespace {

// Written in front of every generated page. The tag rules give each element its kind of box, and
// the class rules give a base that the inline styles of the generated elements repeat or override.
constexpr const char* kSheet = R"(<style>
div { display: block; width: auto; height: auto; }
span { display: inline; }
table { display: table; width: auto; height: auto; }
tbody { display: table-row-group; width: auto; height: auto; }
thead { display: table-header-group; width: auto; height: auto; }
tfoot { display: table-footer-group; width: auto; height: auto; }
tr { display: table-row; width: auto; height: auto; }
td { display: table-cell; width: auto; height: auto; }
.flex { display: flex; }
.float { float: left; }
.abs { position: absolute; }
.rel { position: relative; }
</style>)";

// Builds a random tree by recursion: box() chooses a kind, the method for that kind calls
// children() or box() one level deeper, and depth 4 ends it. All choices draw from one generator,
// so adding, removing or moving a single pick() changes the rest of that document and with it what
// each seed covers.
class DocumentWriter
{
public:
    explicit DocumentWriter(uint32_t seed) : m_random(seed) {}

    // One to three boxes at depth 0. The percentage flag is still false here, so the outermost
    // boxes never get a percentage as their own width or height.
    std::vector<WNode> document()
    {
        std::vector<WNode> top;
        const int count = 1 + pick(3);
        for (int i = 0; i < count; ++i)
            top.push_back(box(0));
        return top;
    }

private:
    // Gives 0 to n - 1, so n must be above zero. The remainder is taken unsigned, since a signed
    // one could be negative and index before an array.
    int pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }
    // The array's length is deduced, so a word can be added to a list without changing a count
    // elsewhere.
    template<size_t N>
    const char* oneOf(const char* const (&words)[N])
    {
        return words[pick(static_cast<int>(N))];
    }

    // Percentages only where the containing box has a pixel width and height: a percentage of a
    // size that its own content sets has no fixed point, and a second pass would rightly move it.
    std::string length()
    {
        // Order matters: the nine entries without a percentage come first and the three
        // percentages last, because the choice below limits itself to the first nine by count. A
        // new plain length belongs before "50%", and both counts must then grow.
        static const char* const lengths[] = {"auto", "fit-content", "12px", "30px", "2em", "0", "-10px", "300px",
                                              "2147483647px", "50%", "100%", "33%"};
        return lengths[pick(m_definite ? 12 : 9)];
    }

    // "0" and "-10px" pass, while "2em", "auto" and the empty string for an undeclared size do
    // not.
    static bool isPixels(const std::string& length) { return length.ends_with("px") || length == "0"; }

    // Random declarations every kind of box may take; whether both sizes came out in pixels is
    // what the box's children may take percentages of.
    std::string commonStyle() { bool definite = false; return commonStyle(definite); }
    // Besides the text, tells the caller whether the box's children may use percentages. The
    // lengths drawn here depend on m_definite as set by the containing box, so it has to be called
    // before that flag is changed for the children.
    std::string commonStyle(bool& definite)
    {
        std::string style;
        const std::string width = pick(2) ? length() : "";
        const std::string height = pick(2) ? length() : "";
        // An undeclared size is empty and fails the check, so "width: 300px" alone still leaves
        // the children without percentages.
        definite = isPixels(width) && isPixels(height);
        if (!width.empty())
            style += "width: " + width + "; ";
        if (!height.empty())
            style += "height: " + height + "; ";
        if (pick(3) == 0)
            style += "padding: " + std::to_string(pick(12)) + "px; ";
        // Runs from -3px to 8px, so some boxes overlap their neighbours.
        if (pick(3) == 0)
            style += "margin: " + std::to_string(pick(12) - 3) + "px; ";
        if (pick(5) == 0)
            style += std::string("clear: ") + (pick(2) ? "both" : "left") + "; ";
        return style;
    }

    // Appends a style attribute without looking for one, so it is meant for a node just made. To
    // extend a style already there, withClass() is the one that merges.
    WNode withStyle(WNode node, const std::string& style)
    {
        if (!style.empty())
            node.attributes.emplace_back("style", style);
        return node;
    }

    WNode box(int depth)
    {
        // Every path down ends here: at depth 4 a box is a span with text and no children, which
        // bounds the size of the document.
        if (depth >= 4)
            return withStyle(el("span", {}, {txt("words")}), commonStyle());
        switch (pick(6)) {
        case 0: return flex(depth);
        case 1: return table(depth);
        case 2: return inlineRun();
        case 3: return withClass(block(depth), "float", std::string("float: ") + (pick(2) ? "left" : "right") + "; ");
        case 4: return absolute(depth);
        default: return block(depth);
        }
    }

    // Joins the new declarations to an existing style, or adds the attribute if there is none.
    // Joining by plain concatenation works because every style built here ends in "; ", and a
    // later declaration overrides an earlier one of the same name.
    WNode withClass(WNode node, const char* cls, const std::string& style)
    {
        node.attributes.emplace_back("class", cls);
        for (auto& [name, value] : node.attributes)
            if (name == "style") {
                value += style;
                return node;
            }
        node.attributes.emplace_back("style", style);
        return node;
    }

    // Makes from zero to `most` boxes, both included. The flag is set for them and put back
    // afterwards, so a sibling built after an auto-sized box does not inherit that box's answer.
    std::vector<WNode> children(int depth, int most, bool definite)
    {
        const bool outer = m_definite;
        m_definite = definite;
        std::vector<WNode> out;
        const int count = pick(most + 1);
        for (int i = 0; i < count; ++i)
            out.push_back(box(depth + 1));
        m_definite = outer;
        return out;
    }

    WNode block(int depth)
    {
        bool definite = false;
        // The style comes first because it fills in `definite`, which the children need before any
        // of their lengths are drawn.
        const std::string style = commonStyle(definite);
        return withStyle(el("div", {}, children(depth, 3, definite)), style);
    }

    WNode inlineRun()
    {
        static const char* const displays[] = {"inline", "inline-block", "block"};
        return withStyle(el("span", {}, {txt(pick(2) ? "a few words" : "x")}),
                         std::string("display: ") + oneOf(displays) + "; " + commonStyle());
    }

    WNode flex(int depth)
    {
        static const char* const directions[] = {"row", "row-reverse", "column", "column-reverse"};
        static const char* const wraps[] = {"nowrap", "wrap", "wrap-reverse"};
        static const char* const justify[] = {"flex-start", "center", "space-between", "space-around", "space-evenly", "flex-end"};
        static const char* const align[] = {"stretch", "flex-start", "center", "flex-end", "baseline"};
        bool definite = false;
        const std::string own = commonStyle(definite);
        std::vector<WNode> items = children(depth, 4, definite);
        // The item properties are added after the boxes are built, since any kind of box can be a
        // flex item. Grow and shrink run from 0 to 2 and order from -2 to 2, so items can be
        // placed before those that leave order at its default of 0.
        for (WNode& item : items) {
            std::string style;
            if (pick(2))
                style += "flex-grow: " + std::to_string(pick(3)) + "; ";
            if (pick(2))
                style += "flex-shrink: " + std::to_string(pick(3)) + "; ";
            if (pick(3) == 0)
                style += "flex-basis: " + length() + "; ";
            if (pick(4) == 0)
                style += "order: " + std::to_string(pick(5) - 2) + "; ";
            if (!style.empty())
                item = withClass(std::move(item), "item", style);
        }
        const std::string style = std::string("display: flex; flex-direction: ") + oneOf(directions) +
                                  "; flex-wrap: " + oneOf(wraps) + "; justify-content: " + oneOf(justify) +
                                  "; align-items: " + oneOf(align) + "; gap: " + std::to_string(pick(12)) +
                                  "px; " + own;
        return withStyle(el("div", {{"class", "flex"}}, std::move(items)), style);
    }

    // Tables take part of their size from their cells, so boxes inside them get no percentages,
    // whatever surrounds the table. The flag is restored once the rows are built.
    WNode table(int depth)
    {
        // Beside ordinary spans there are zero, a negative, a word, a fraction and 5000, far past
        // the at most four rows and three cells a row made here. The layout has to settle with all
        // of them.
        static const char* const spans[] = {"1", "2", "3", "0", "-2", "abc", "2.6", "5000"};
        const bool outer = m_definite;
        m_definite = false;
        std::vector<WNode> rows;
        const int rowCount = 1 + pick(4);
        for (int r = 0; r < rowCount; ++r) {
            std::vector<WNode> cells;
            // May be zero, so rows without any cell occur, and rows of one table may differ in
            // their number of cells.
            const int cellCount = pick(4);
            for (int c = 0; c < cellCount; ++c) {
                std::vector<std::pair<std::string, std::string>> attributes;
                if (pick(3) == 0)
                    attributes.emplace_back("colspan", oneOf(spans));
                if (pick(3) == 0)
                    attributes.emplace_back(pick(2) ? "rowspan" : "colrows", oneOf(spans));
                static const char* const cellLengths[] = {"auto", "fit-content", "0"};
                // Half of the calls take a keyword or 0, the rest 0 to most - 1 pixels: up to 59px
                // for a width and 39px for a height.
                const auto cellLength = [&](int most) {
                    return pick(2) ? std::string(oneOf(cellLengths)) : std::to_string(pick(most)) + "px";
                };
                std::string style = "width: " + cellLength(60) + "; height: " + cellLength(40) + "; ";
                if (pick(3) == 0)
                    style += "padding: " + std::to_string(pick(8)) + "px; ";
                std::vector<WNode> content;
                // Half of the cells stay empty. A table at depth 3 puts plain text in a cell where
                // a box would pass the depth limit.
                if (pick(2))
                    content.push_back(depth + 1 < 4 ? box(depth + 1) : txt("cell"));
                cells.push_back(withStyle(el("td", std::move(attributes), std::move(content)), style));
            }
            rows.push_back(withStyle(el("tr", {}, std::move(cells)), pick(3) == 0 ? tableSize() : ""));
        }
        m_definite = outer;
        static const char* const groups[] = {"tbody", "thead", "tfoot", ""};
        // The empty word leaves the rows directly in the table, with no group around them.
        const std::string group = oneOf(groups);
        if (group.empty())
            return withStyle(el("table", {}, std::move(rows)), tableSize());
        return withStyle(el("table", {}, {el(group, {}, std::move(rows))}), tableSize());
    }

    // Always declares both sizes and never a percentage, so it can be called whatever m_definite
    // holds. The largest int is among them to push the sums of the table layout to their limit.
    std::string tableSize()
    {
        static const char* const sizes[] = {"auto", "fit-content", "12px", "300px", "0", "2147483647px"};
        std::string style = std::string("width: ") + oneOf(sizes) + "; height: " + oneOf(sizes) + "; ";
        if (pick(3) == 0)
            style += "padding: " + std::to_string(pick(10)) + "px; ";
        return style;
    }

    WNode absolute(int depth)
    {
        static const char* const offsets[] = {"0", "10px", "10%", "-5px", "auto"};
        static const char* const sides[] = {"left", "top", "right", "bottom"};
        std::string style = "position: absolute; ";
        // Each side is drawn on its own, so a box may have none, or opposite sides together with a
        // width.
        for (const char* side : sides)
            if (pick(2))
                style += std::string(side) + ": " + oneOf(offsets) + "; ";
        // Its containing block may be sized by content.
        const bool outer = m_definite;
        // Covers only the box's own width and height. It is put back before children() runs, which
        // then gets the box's own answer in `definite`.
        m_definite = false;
        bool definite = false;
        style += commonStyle(definite);
        m_definite = outer;
        WNode inner = withStyle(el("div", {}, children(depth, 2, definite)), style);
        // Half of them sit in a relative box, half find their containing block further up.
        if (pick(2))
            return withStyle(el("div", {{"class", "rel"}}, {std::move(inner)}),
                             "position: relative; left: " + std::string(oneOf(offsets)) + "; " + commonStyle());
        return inner;
    }

    std::mt19937 m_random;
    // Whether the box now being styled sits in one with a pixel width and height. Methods that
    // change it save the old value and put it back before they return.
    bool m_definite = false;
};

} // namespace

class HtmlRandomLayoutTest : public HtmlPassTest
{};

// Each seed goes through one load and two forced passes. Extents are checked after all three, but
// rectangles are compared only between the two forced passes.
TEST_F(HtmlRandomLayoutTest, RandomDocumentsSettleWithoutNegativeExtentsAndRepeatTheirRectangles)
{
    m_parent->setRect(Rect(0, 0, 800, 600));
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        DocumentWriter writer(seed * 7919u);
        const std::string html = std::string(kSheet) + "<html>" + writeHtml(writer.document()) + "</html>";
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + html);
        const uint32_t id = loadText(html);
        // An id of 0 means the load failed. These asserts leave the whole test, so the remaining
        // seeds do not run either.
        ASSERT_GT(id, 0u);
        ASSERT_TRUE(settle());

        std::vector<UIWidgetPtr> widgets;
        // Collected once and used for every later check, so index i means the same widget in both
        // sets of rectangles.
        collect(m_parent, widgets);
        // With no widgets the loops below would check nothing and the seed would pass.
        ASSERT_FALSE(widgets.empty());
        const auto noNegativeExtent = [&widgets](const char* when) {
            for (const UIWidgetPtr& widget : widgets) {
                EXPECT_GE(widget->getWidth(), 0) << widget->getId() << " " << when;
                EXPECT_GE(widget->getHeight(), 0) << widget->getId() << " " << when;
            }
        };
        noNegativeExtent("after the load");
        // Tables complete with the load, but sizes near the int maximum, and some tables inside
        // content-sized flex items, still settle only on the next pass; from then on a pass changes
        // nothing.
        forcePass(widgets);
        ASSERT_TRUE(settle());
        noNegativeExtent("after a forced pass");
        std::vector<Rect> first;
        for (const UIWidgetPtr& widget : widgets)
            first.push_back(widget->getRect());

        forcePass(widgets);
        ASSERT_TRUE(settle());
        noNegativeExtent("after a second forced pass");
        // Boxes out near the int limits are held there by saturating sums, which do not settle to
        // one answer; the pixel sizes a window can show must.
        const auto onScreenScale = [](const Rect& r) {
            // 2^24 is 16777216, far above the 800 by 600 parent. The values are widened to 64 bits
            // first, because abs() of the smallest int does not fit in an int.
            constexpr int64_t kLimit = int64_t{1} << 24;
            return std::abs(int64_t{r.left()}) < kLimit && std::abs(int64_t{r.top()}) < kLimit &&
                   int64_t{r.width()} < kLimit && int64_t{r.height()} < kLimit;
        };
        for (size_t i = 0; i < widgets.size(); ++i) {
            const Rect& again = widgets[i]->getRect();
            // Skipped only if both rectangles are out of range. A box that goes from 100 pixels
            // wide to 2147483647 is still compared, and fails.
            if (!onScreenScale(first[i]) && !onScreenScale(again))
                continue;
            EXPECT_EQ(again, first[i]) << widgets[i]->getId() << " moved from " << first[i].left() << "," << first[i].top()
                                       << " " << first[i].width() << "x" << first[i].height() << " to " << again.left()
                                       << "," << again.top() << " " << again.width() << "x" << again.height();
        }
        // The next seed loads under the same parent and collects everything below it, so this
        // document has to be gone first, along with any updates still queued for it.
        g_html.destroy(id);
        UIWidget::discardHtmlUpdates();
        poll();
        // The checks above mostly do not stop the test, so the loop ends at the first failing seed
        // and the report shows one document.
        if (HasFailure())
            break;
    }
}
