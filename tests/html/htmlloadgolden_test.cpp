// Pages loaded with what data/html ships, then changed by script as a module would (appends,
// inserts, removals, new texts), each laid out to the end and written down widget by widget: the
// element, its id and classes, its display, visibility, rectangle and text, in tree order. The
// table in golden/loadedpages.txt holds what these pages gave when it was written; the build and
// the layout pass must keep giving exactly that. VESKAR_WRITE_GOLDEN=1 writes the table anew.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "html/shippedhtmlfixture.h"
#include "testpaths.h"

using namespace htmltest;

namespace {

// Compares whole pages, as loaded and laid out, with a stored text table. Each page is built,
// settled, changed by its script if it has one, settled again, and turned into one line per
// widget, which is shortened to a digest when the page is large. The same routine produces the
// text for writing the table and for checking it, so both sides always have the same form. The
// page names are the keys that join the code to the table.
constexpr const char* kGoldenFile = VESKAR_TESTS_DIR "/html/golden/loadedpages.txt";
// Pages with more widgets than this are written down by their ends and a digest of every line.
constexpr size_t kFullListingLimit = 400;
// Twice this number has to stay below the full listing limit, so that the first and last lines of
// a shortened page never overlap.
constexpr size_t kEndsShown = 24;

// The pages are written as brace lists in the order of these fields. The cap comes last with a
// default, so only a page that needs one has to name it.
struct GoldenPage
{
    const char* name;
    std::string html;
    // Run after the load has settled; the page settles again before it is written down.
    std::string script;
    // The build's widget cap for this page; 0 keeps the shipped one.
    size_t widgetLimit = 0;
};

std::string page(const std::string& body) { return "<html><body id=\"body\">" + body + "</body></html>"; }

// Joins count copies with their index, counted from 0, set between the two texts: a count of 2
// with "<li>" and "</li>" gives "<li>0</li><li>1</li>". The index can also land inside an
// attribute, which is how the removal page gets its classes c0 to c11.
std::string repeated(int count, const std::string& before, const std::string& after)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += before + std::to_string(i) + after;
    return text;
}

// A rows x columns table whose cells hold a short text each, the widths varying by column.
std::string gridTable(int rows, int columns)
{
    std::string text = "<table id=\"grid\">";
    for (int r = 0; r < rows; ++r) {
        text += "<tr>";
        // The text is 1 to 4 letters long and shifts by three from row to row: row 0 runs 1, 2, 3,
        // 4, 1 and row 1 runs 4, 1, 2, 3, 4. No column therefore has the same length in each row,
        // and its width has to come from its widest cell.
        for (int c = 0; c < columns; ++c)
            text += "<td>" + std::string(1 + (r * 3 + c) % 4, 'x') + "</td>";
        text += "</tr>";
    }
    return text + "</table>";
}

// Put in front of a page's script to give it the local variable list. The page must contain an
// element with the id "list", and the line break at the end separates this statement from the
// script's own.
constexpr const char* kFindList = "local list = g_ui.getRootWidget():recursiveGetChildById('list')\n";

// The names must differ from each other, since the table reader joins sections of equal name into
// one. The order only decides how the table is written, as reading looks pages up by name.
// Changing a page's markup or script changes its expected section too, so the table has to be
// written again with it.
std::vector<GoldenPage> goldenPages()
{
    // The number ends up behind the span, as in "<li><span>item</span> 7</li>", so each item holds
    // both an element and a text run.
    const std::string listItems = repeated(40, "<li><span>item</span> ", "</li>");
    return {
        {"flat list", page("<ul id=\"list\">" + listItems + "</ul>"), ""},
        {"flat divs", page(repeated(40, "<div>row ", "</div>")), ""},
        {"flat spans in the body", page(repeated(60, "<span>s", "</span>")), ""},
        {"text runs between flat spans", page(repeated(30, "word <span>s", "</span> ")), ""},
        {"nested lists",
         page("<ul id=\"outer\"><li>one<ul><li>one.one</li><li>one.two<ul><li>deep</li></ul></li></ul></li>"
              "<li>two</li><li><span>three</span><ol><li>three.one</li><li>three.two</li></ol></li></ul>"),
         ""},
        {"inline runs of text and spans",
         page("<p id=\"p\">Some <b>bold</b> and <span class=\"s\">a span</span> with <i>italic</i> words, long "
              "enough to wrap over <span>more <b>nested bold</b> text</span> lines <code>code</code> end.</p>"),
         ""},
        {"mixed inline and block siblings",
         page("<div id=\"mix\">lead text <span>s1</span><div>block one</div>tail <b>b</b> more<p>para</p>"
              "<span>s2</span> last<div class=\"x\">block two</div></div>"),
         ""},
        {"table",
         page("<table id=\"t\"><caption>cap</caption><thead><tr><th>h1</th><th>h2</th></tr></thead><tbody>"
              "<tr><td>a</td><td>bb <span>in</span></td></tr><tr><td style=\"text-align: right\">c</td>"
              "<td style=\"vertical-align: middle\">d</td></tr></tbody></table><div>after</div>"),
         ""},
        {"table of spans",
         page("<table id=\"spans\"><tr><td rowspan=\"2\">tall cell</td><td colspan=\"2\">wide over two</td></tr>"
              "<tr><td>b</td><td>c <span>in</span></td></tr><tr><td colspan=\"3\">the whole row</td></tr>"
              "<tr><td>d</td><td rowspan=\"5\">cut to one</td><td colrows=\"2\">e</td></tr>"
              "<tr><td colspan=\"0\">f</td><td colspan=\"2.6\">g</td></tr></table><div>after</div>"),
         ""},
        {"table of widths",
         page("<table id=\"w\" style=\"width: 240px; padding: 3px\"><tr><td style=\"width: 40px\">px</td>"
              "<td style=\"width: 25%\">pct</td><td>free</td><td style=\"padding: 2px; margin: 1px\">pad</td></tr>"
              "<tr><td>a</td><td style=\"height: 30px\">tall</td><td style=\"width: 60px\">b</td><td>c</td></tr>"
              "</table><table><tr><td style=\"width: 90%\">over</td><td style=\"width: 50%\">full</td></tr></table>"),
         ""},
        {"table of groups",
         page("<table id=\"g\"><tfoot><tr><td>foot</td><td rowspan=\"2\">foot span</td></tr></tfoot>"
              "<tbody><tr style=\"padding: 2px\"><td>body one</td></tr><tr><td>body two</td><td>x</td></tr></tbody>"
              "<thead><tr><th>head</th><th>h2</th></tr></thead><caption>the caption</caption></table>"),
         ""},
        {"nested tables",
         page("<table id=\"outer\"><tr><td>left</td><td><table id=\"inner\"><tr><td>i1</td><td>i2 longer</td></tr>"
              "<tr><td colspan=\"2\">i3</td></tr></table></td></tr><tr><td><div>block in cell</div></td>"
              "<td><table><tr><td><table><tr><td>deep</td></tr></table></td></tr></table></td></tr></table>"),
         ""},
        {"grid table", page(gridTable(24, 20)), ""},
        {"grid table cut by the widget cap", page(gridTable(20, 20) + "<div>after</div>"), "", 150},
        {"flex row",
         page("<div id=\"row\" style=\"display: flex; flex-direction: row; justify-content: space-between\">"
              "<div style=\"width: 30px\">a</div><div style=\"flex-grow: 1\">b grows</div><span>c</span>"
              "<div style=\"width: 20px; height: 40px\">d</div></div><div>below</div>"),
         ""},
        {"display none children",
         page("<style>.gone { display: none; }</style><ul id=\"list\"><li>shown</li>"
              "<li style=\"display: none\">hidden</li><li class=\"gone\">gone <span>too</span></li><li>shown "
              "<span style=\"display: none\">no</span> again</li></ul><div class=\"gone\">x</div><div>end</div>"),
         ""},
        {"text next to inline blocks",
         page("<div id=\"d\">before <span style=\"display: inline-block; width: 40px; height: 20px\">box</span> "
              "after <span style=\"display: inline-block\">auto <b>box</b></span> end <div style=\"display: "
              "inline-block; padding: 3px\">ib</div> tail</div>"),
         ""},
        {"content-sized parents",
         page("<div id=\"ib\" style=\"display: inline-block\"><div>inner wide text</div><span>x</span></div>"
              "<div style=\"width: fit-content; padding: 2px\">fit <b>bold</b> <span>more</span></div>"
              "<span style=\"float: left\">float <i>left</i></span><span style=\"float: right\">right</span>"
              "<div style=\"clear: both\">cleared</div><div style=\"position: relative; height: 60px\">"
              "<div style=\"position: absolute; left: 10px; top: 5px\">abs <span>in abs</span></div></div>"
              "<div style=\"display: inline-block\"><div style=\"display: inline-block\">a</div>"
              "<div style=\"display: inline-block\">bb <span>c</span></div></div>"),
         ""},
        {"long flat list past one pass run", page("<ul id=\"list\">" + repeated(600, "<li><span>item</span> ", "</li>") + "</ul>"),
         ""},
        {"appends and inserts after load", page("<ul id=\"list\">" + repeated(6, "<li><span>item</span> ", "</li>") + "</ul>"),
         std::string(kFindList) +
             "for i = 1, 5 do list:append('<li><span>item</span> new ' .. i .. '</li>') end\n"
             "list:prepend('<li>first</li>')\n"
             "list:insert(3, '<li class=\"third\">third <b>bold</b></li>')\n"
             "list:append('<li>a</li><li>b</li>')\n"},
        {"removals after load",
         page("<ul id=\"list\">" + repeated(12, "<li class=\"c", "\"><span>item</span> i</li>") + "</ul><div>after</div>"),
         std::string(kFindList) +
             "list:remove('.c1, .c4, .c5, .c11')\n"
             "list:querySelector('.c7 span'):destroy()\n"},
        {"appends into a content-sized parent",
         page("<div id=\"list\" style=\"display: inline-block; padding: 1px\"><span>a</span></div><div>after</div>"),
         std::string(kFindList) +
             "list:append('<div>a much longer block of text</div>')\n"
             "list:append('<span>tail</span>')\n"},
        {"removals from a content-sized parent",
         page("<div id=\"list\" style=\"display: inline-block\"><div id=\"wide\">a much longer block of text</div>"
              "<span>a</span></div><span>beside</span>"),
         "g_ui.getRootWidget():recursiveGetChildById('wide'):destroy()\n"},
        {"inline appends beside text runs", page("<p id=\"list\">lead <b>b</b></p><p id=\"other\">x</p>"),
         std::string(kFindList) +
             "list:append('<i>i</i>')\n"
             "list:append(' more <i>i2</i> end ')\n"
             "list:prepend('<span>s</span> start ')\n"
             "g_ui.getRootWidget():recursiveGetChildById('other'):append('<span>y</span> tail')\n"},
        {"new texts after load",
         page("<div id=\"list\" style=\"display: inline-block\"><span id=\"a\">a</span> <span id=\"b\">b</span></div>"
              "<p>x <span id=\"c\">c</span> y</p>"),
         "local root = g_ui.getRootWidget()\n"
         "root:recursiveGetChildById('a'):setText('a longer text')\n"
         "root:recursiveGetChildById('c'):setText('')\n"},
    };
}

std::string textOf(const UIWidgetPtr& widget)
{
    std::string text;
    // Line breaks have to be escaped because the table is read line by line and each widget owns
    // exactly one. Quotes are escaped since the text stands between quotes at the end of the line.
    for (const char c : widget->getText())
        text += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
    return text;
}

// One line per widget: depth, element, id and classes, display, visibility, rectangle, text.
void listWidget(const UIWidgetPtr& widget, int depth, std::vector<std::string>& lines)
{
    std::string what;
    // The cast gives null for a widget without an HTML node. Such a widget is still listed, by its
    // style name in parentheses, so that it does not vanish from the comparison.
    if (const auto node = std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode())) {
        what = node->type == HtmlNodeType::Text ? "#text" : node->tag;
        if (const std::string id = node->getAttr("id"); !id.empty())
            what += "#" + id;
        // The attribute is written as it stands, so a class of "a b" appears as ".a b".
        if (const std::string classes = node->getAttr("class"); !classes.empty())
            what += "." + classes;
    } else {
        what = "(" + widget->getStyleName() + ")";
    }
    const Rect& rect = widget->getRect();
    // The first argument is an empty string padded to twice the depth, which makes the indent. A
    // visible div with the id a at depth 1, display value 2, rectangle 0,0 10x5 and no text gives
    // "  div#a d2 0,0 10x5 \"\"". The display is written as its number, so renumbering the enum
    // changes the whole table.
    lines.push_back(fmt::format("{:{}}{} d{}{} {},{} {}x{} \"{}\"", "", depth * 2, what,
                                static_cast<int>(widget->getDisplay()), widget->isVisible() ? "" : " hidden",
                                rect.x(), rect.y(), rect.width(), rect.height(), textOf(widget)));
    // Going down right after writing the parent keeps tree order, and the indent alone tells which
    // parent a line belongs to.
    for (const UIWidgetPtr& child : widget->getChildren())
        listWidget(child, depth + 1, lines);
}

std::string listing(const std::vector<std::string>& lines)
{
    std::string text;
    // A page of exactly 400 lines is still written in full; from 401 on only the ends and the
    // digest remain.
    if (lines.size() <= kFullListingLimit) {
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
    // A 64-bit FNV-1a hash over all lines with their line breaks, the shown ones included, so a
    // change in the unshown middle still alters the text. The cast to unsigned char matters: where
    // char is signed, bytes above 127 would otherwise extend their sign into the upper bits and
    // give another digest.
    uint64_t digest = 0xcbf29ce484222325ull;
    for (const std::string& line : lines)
        for (const char c : line + "\n")
            digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    for (size_t i = 0; i < kEndsShown; ++i)
        text += lines[i] + "\n";
    text += fmt::format("... {} widgets, digest {:016x}\n", lines.size(), digest);
    // The subtraction cannot wrap below zero, since more than 400 lines are present here. With
    // 1000 lines this writes those at index 976 to 999.
    for (size_t i = lines.size() - kEndsShown; i < lines.size(); ++i)
        text += lines[i] + "\n";
    return text;
}

// Splits the table at its "== " headers into sections by page name. A file that cannot be opened
// yields an empty map, which the test reports as a missing table.
std::map<std::string, std::string> readGolden()
{
    std::map<std::string, std::string> sections;
    std::ifstream in(kGoldenFile);
    std::string line;
    // Points at the text of the section being filled. Adding further sections does not invalidate
    // it, because std::map keeps its elements in place.
    std::string* current = nullptr;
    while (std::getline(in, line)) {
        if (line.starts_with("== ")) {
            // Cuts the three characters of the marker, so "== flat list" opens the section "flat
            // list".
            current = &sections[line.substr(3)];
            continue;
        }
        // Lines ahead of the first header belong to no section and are dropped. The line break
        // taken off by getline is put back, because the listing ends each line with one and the
        // comparison is exact.
        if (current)
            *current += line + "\n";
    }
    return sections;
}

class HtmlLoadGoldenTest : public ShippedHtmlTest
{
protected:
    // Expects a root widget without other HTML pages on it, and leaves it that way for the next
    // page.
    std::string loadAndList(const GoldenPage& golden)
    {
        // The cap belongs to g_html and outlives the page, so it is saved here and put back right
        // after loading. Otherwise a cap of 150 would also cut the pages that follow. The script
        // runs under the shipped cap again.
        const size_t shippedLimit = g_html.getBuildWidgetLimit();
        if (golden.widgetLimit > 0)
            g_html.setBuildWidgetLimit(golden.widgetLimit);
        loadPage(golden.html);
        g_html.setBuildWidgetLimit(shippedLimit);
        if (!golden.script.empty()) {
            run(golden.script);
            // Changes made by the script are laid out by a deferred pass; listing without waiting
            // for it would record rectangles from before the change.
            settle();
        }
        std::vector<std::string> lines;
        // Direct children of the root that do not belong to an HTML page are left out, so the
        // table depends on the page alone.
        for (const UIWidgetPtr& top : g_ui.getRootWidget()->getChildren())
            if (top->isOnHtml())
                listWidget(top, 0, lines);
        // The lines are plain strings by now, so the page can go. If it stayed, its widgets would
        // show up in the listing of the next page.
        run("g_html.destroy(pageId)");
        settle();
        return listing(lines);
    }
};

TEST_F(HtmlLoadGoldenTest, PagesBuildAndLayOutAsTheTableWritesThemDown)
{
    const std::vector<GoldenPage> pages = goldenPages();
    // Only the presence of the variable counts, so even an empty value or 0 switches to writing.
    // Such a run replaces the table and returns without comparing anything.
    if (std::getenv("VESKAR_WRITE_GOLDEN")) {
        std::ofstream out(kGoldenFile);
        for (const GoldenPage& golden : pages)
            out << "== " << golden.name << "\n" << loadAndList(golden);
        ASSERT_TRUE(out.good()) << kGoldenFile;
        return;
    }
    const std::map<std::string, std::string> expected = readGolden();
    // Stops before the loop, where a missing table would otherwise show up as a missing first
    // page.
    ASSERT_FALSE(expected.empty()) << "no table in " << kGoldenFile;
    for (const GoldenPage& golden : pages) {
        SCOPED_TRACE(golden.name);
        const auto it = expected.find(golden.name);
        // A page without a section ends the test here, while a differing listing below is noted
        // and the remaining pages are still compared. Sections that no page asks for go unnoticed.
        ASSERT_NE(it, expected.end()) << "the table has no page '" << golden.name << "'";
        EXPECT_EQ(loadAndList(golden), it->second);
    }
}

} // namespace
