// Seeded random pages of every shape (flex rows, tables of one to three rows and columns with empty
// and spanning cells, inline runs with spans, nested content-sized boxes, boxes of px widths, lists)
// laid out with the shipped fonts and default sheet and edited by every call a script makes on them:
// fragments appended, inserted and set, elements and spans removed, display changed between all
// kinds, visibility, sizes, margins, paddings and alignment set, content put into table parts. After
// each sequence of calls every widget must stand where a fresh build of the markup the page ended
// with puts it (given the calls the markup does not hold) and where a pass forced over every widget
// puts it.
//
// HTML_DIFF_SEEDS=1..2000 (or one seed) runs other seeds than the fixed ones; HTML_DIFF_REDUCE=1
// shrinks each failing case to the fewest boxes and calls that still fail, and prints it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "html/htmldom.h"
#include "html/htmlshippeddiff.h"
#include "support/luarun.h"

using namespace htmltest;

namespace {

constexpr uint32_t kFirstSeed = 1;
constexpr uint32_t kLastSeed = 100;
constexpr int kSequences = 3;

constexpr const char* kSheet = ".flex { display: flex; } .fit { display: inline-block; padding: 1px; }"
                               " .pad { padding: 4px 2px; } .narrow { width: 40px; }";

const char* const kTexts[] = {"a", "ab", "x", "few words", "a few words", "wider text here",
                              "some words that run past the end of a narrow line and wrap"};

// One call of a script on an element, in the form a script writes it.
struct Call
{
    std::string target;
    std::string call;
    // Whether the fresh build needs the call too: the markup does not hold what it changed.
    bool replayed = false;
    // Whether the pass settles after it, before the next call.
    bool settles = false;
    // A new text for the element's first text run, set on the run's widget as a script sets it and
    // on its node, so that the markup holds it too (empty for the other calls).
    std::string runText;

    std::string script() const
    {
        // A call on the element's first child needs that child: an element may have none.
        static const std::string child = ":getFirstChild()";
        const std::string on = call.starts_with(child) ? "w" + child : "w";
        const std::string rest = call.starts_with(child) ? call.substr(child.size()) : call;
        return "do local w = W('" + target + "') if w then local on = " + on + " if on then on" + rest + " end end end\n";
    }
    std::string shown() const { return "W('" + target + "')" + call + (settles ? "  -- settled" : ""); }
};

// A Lua string of the text, which holds single quotes of its own.
std::string luaString(const std::string& text) { return "[[" + text + "]]"; }

class PageWriter
{
public:
    explicit PageWriter(uint32_t seed) : m_random(seed) {}

    int pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }
    std::string text() { return kTexts[pick(static_cast<int>(std::size(kTexts)))]; }
    std::string id() { return " id='e" + std::to_string(m_next++) + "'"; }

    std::string box(int depth)
    {
        switch (pick(depth < 2 ? 10 : 5)) {
        case 0: return "<p" + id() + ">" + text() + "</p>";
        case 1: return "<div" + id() + ">" + text() + " <span" + id() + ">" + text() + "</span> " + text() + "</div>";
        case 2: return "<div" + id() + "><b" + id() + "><span" + id() + ">" + text() + "</span></b> <em" + id() +
                       ">" + text() + "</em></div>";
        case 3: return "<span" + id() + ">" + text() + "</span>";
        case 4: return "<div" + id() + ">" + text() + "</div>";
        case 5: {
            std::string row = "<div" + id() + " class='flex'>";
            for (int i = 0, n = 1 + pick(3); i < n; ++i)
                row += pick(3) ? "<div" + id() + ">" + text() + "</div>" : box(depth + 1);
            return row + "</div>";
        }
        case 6: return table();
        case 7: return "<div" + id() + " class='fit'>" + (pick(2) ? text() : box(depth + 1)) + "</div>";
        case 8: {
            const std::string width = pick(2) ? " class='narrow'" : " style='width: " + std::to_string(20 + 10 * pick(12)) + "px'";
            std::string box = "<div" + id() + width + ">";
            for (int i = 0, n = 1 + pick(2); i < n; ++i)
                box += this->box(depth + 1);
            return box + "</div>";
        }
        default: {
            if (pick(2)) {
                const std::string tag = pick(2) ? "ul" : "ol";
                std::string list = "<" + tag + id() + ">";
                for (int i = 0, n = 1 + pick(3); i < n; ++i)
                    list += "<li" + id() + ">" + text() + "</li>";
                return list + "</" + tag + ">";
            }
            std::string box = "<div" + id() + ">";
            for (int i = 0, n = 1 + pick(3); i < n; ++i)
                box += this->box(depth + 1);
            return box + "</div>";
        }
        }
    }

    // One to three rows of one to three cells, some empty, some spanning, some padded.
    std::string table()
    {
        const int rows = 1 + pick(3), columns = 1 + pick(3);
        std::string text = "<table" + id() + ">";
        const bool body = pick(2);
        if (body)
            text += "<tbody" + id() + ">";
        for (int r = 0; r < rows; ++r) {
            text += "<tr" + id() + ">";
            for (int c = 0; c < columns; ++c) {
                std::string attributes = id();
                if (pick(5) == 0)
                    attributes += " class='pad'";
                if (c + 1 < columns && pick(5) == 0) {
                    attributes += " colspan='2'";
                    ++c;
                } else if (r + 1 < rows && pick(6) == 0)
                    attributes += " rowspan='2'";
                text += "<td" + attributes + ">" + (pick(4) == 0 ? "" : this->text()) + "</td>";
            }
            text += "</tr>";
        }
        return text + (body ? "</tbody>" : "") + "</table>";
    }

    // What a script puts into an element; into a paragraph, which ends where a block begins in
    // markup, phrasing content only.
    std::string fragment(bool phrasing = false)
    {
        switch (pick(phrasing ? 3 : 5)) {
        case 0: return text();
        case 1: return "<b" + id() + ">" + text() + "</b>";
        case 2: return "<span" + id() + ">" + text() + "</span>";
        default: return box(2);
        }
    }

    // A call on the element of that tag (and of the part of a table it is).
    Call call(const std::string& target, const std::string& tag)
    {
        Call c{target, "", false, pick(3) == 0, {}};
        const auto replayed = [&c](std::string call) {
            c.call = std::move(call);
            c.replayed = true;
        };
        const std::string sides[] = {"Top", "Right", "Bottom", "Left"};
        const bool phrasing = tag == "p";
        switch (pick(17)) {
        case 0: c.call = ":append(" + luaString(fragment(phrasing)) + ")"; break;
        case 1: c.call = ":insert(" + std::to_string(1 + pick(3)) + ", " + luaString(fragment(phrasing)) + ")"; break;
        case 2: c.call = ":html(" + luaString(pick(4) ? text() : pick(2) ? fragment(phrasing) : "") + ")"; break;
        case 3: c.call = ":getParent():remove('#" + target + "')"; break;
        case 4: c.call = ":remove('span')"; break;
        case 5:
        case 6: replayed(":setDisplay(" + std::to_string(pick(20)) + ")"); break;
        case 7: replayed(std::string(":setVisible(") + (pick(2) ? "true" : "false") + ")"); break;
        case 8: replayed(":setWidth('" + (pick(4) ? std::to_string(10 + 8 * pick(30)) + "px" : std::string("auto")) + "')"); break;
        case 9: replayed(":setHeight('" + (pick(3) ? std::to_string(6 + 6 * pick(10)) + "px" : std::string("auto")) + "')"); break;
        case 10: replayed(":setMargin" + sides[pick(4)] + "(" + std::to_string(pick(12)) + ")"); break;
        case 11: replayed(":setPadding" + sides[pick(4)] + "(" + std::to_string(pick(9)) + ")"); break;
        case 12: {
            const int aligns[] = {1, 2, 16};
            replayed(":setTextAlign(" + std::to_string(aligns[pick(3)]) + ")");
            break;
        }
        case 13:
            c.runText = text();
            c.call = ":getFirstChild():setText(" + luaString(c.runText) + ")";
            break;
        default:
            // Content put into a part of a table, as the part takes it, or anything into another box.
            if (tag == "table" || tag == "tbody")
                c.call = ":append(" + luaString("<tr" + id() + "><td" + id() + ">" + text() + "</td></tr>") + ")";
            else if (tag == "tr")
                c.call = ":append(" + luaString("<td" + id() + ">" + text() + "</td>") + ")";
            else
                c.call = ":html(" + luaString(text()) + ")";
            break;
        }
        return c;
    }

private:
    std::mt19937 m_random;
    int m_next = 0;
};

// A page and the calls made on it, and where it went wrong.
struct Case
{
    std::vector<std::string> boxes;
    std::vector<Call> calls;
};

std::string markupOf(const std::vector<std::string>& boxes)
{
    std::string body;
    for (const std::string& box : boxes)
        body += box;
    return "<div id='pg'>" + body + "</div>";
}

std::string pageOf(const std::vector<std::string>& boxes)
{
    return std::string("<style>") + kSheet + "</style><html>" + markupOf(boxes) + "</html>";
}

std::string describe(const Case& c)
{
    std::ostringstream out;
    out << "page: " << pageOf(c.boxes) << "\ncalls:\n";
    for (const Call& call : c.calls)
        out << "  " << call.shown() << "\n";
    return out.str();
}

// The seeds of this run: the fixed ones, or those HTML_DIFF_SEEDS names ("N" or "A..B").
std::pair<uint32_t, uint32_t> seedRange()
{
    const char* text = std::getenv("HTML_DIFF_SEEDS");
    if (!text || !*text)
        return {kFirstSeed, kLastSeed};
    const std::string range = text;
    const size_t dots = range.find("..");
    if (dots == std::string::npos)
        return {static_cast<uint32_t>(std::stoul(range)), static_cast<uint32_t>(std::stoul(range))};
    return {static_cast<uint32_t>(std::stoul(range.substr(0, dots))), static_cast<uint32_t>(std::stoul(range.substr(dots + 2)))};
}

} // namespace

class HtmlScriptDiffTest : public HtmlShippedDiffTest
{
protected:
    // The ids of the elements of the edited page, in tree order.
    std::vector<std::pair<std::string, std::string>> elements() const
    {
        std::vector<UIWidgetPtr> widgets;
        collect(m_edited, widgets);
        std::vector<std::pair<std::string, std::string>> found;
        for (const UIWidgetPtr& widget : widgets)
            if (const auto node = std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode()))
                if (const std::string id = node->getAttr("id"); !id.empty() && !widget->isDestroyed())
                    found.emplace_back(id, node->tag);
        return found;
    }

    void make(const Call& call)
    {
        if (call.runText.empty()) {
            testlua::run(call.script());
            return;
        }
        UIWidgetPtr element;
        for (const UIWidgetPtr& top : m_edited->getChildren())
            if (!element)
                element = nodeIdOf(top) == call.target ? top : htmldom::querySelector(top.get(), "#" + call.target);
        const UIWidgetPtr run = element ? element->getFirstChild() : nullptr;
        const auto node = run ? std::dynamic_pointer_cast<HtmlNode>(run->getHtmlNode()) : nullptr;
        if (!node || node->getHtmlNodeType() != 1 || run->hasChildren())
            return;
        run->setText(call.runText);
        node->text = call.runText;
    }

    static std::string nodeIdOf(const UIWidgetPtr& widget)
    {
        const auto node = std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode());
        return node ? node->getAttr("id") : std::string();
    }

    // The calls the fresh build needs, in the order they were made.
    static std::string replayed(const std::vector<Call>& calls)
    {
        std::string script;
        for (const Call& call : calls)
            if (call.replayed)
                script += call.script();
        return script;
    }

    // The edited page against a fresh build and a forced pass; empty when both agree.
    std::string compare(const std::vector<Call>& calls)
    {
        if (const ::testing::AssertionResult done = settled(); !done)
            return std::string("the edited page: ") + done.message();
        const std::string script = replayed(calls);
        const Calls replay = script.empty() ? Calls() : [&script] { testlua::run(script); };
        std::string faults;
        if (const ::testing::AssertionResult fresh = matchesFresh({}, replay); !fresh)
            faults += std::string("against a fresh build:\n") + fresh.message();
        if (const ::testing::AssertionResult forced = matchesForced(); !forced)
            faults += std::string("against a forced pass:\n") + forced.message();
        return faults;
    }

    // Builds the case's page, makes its calls and compares; what differs, or empty.
    std::string replay(const Case& c)
    {
        if (const ::testing::AssertionResult loaded = loadEdited(markupOf(c.boxes), kSheet); !loaded)
            return loaded.message();
        for (const Call& call : c.calls) {
            make(call);
            if (call.settles)
                settled();
        }
        return compare(c.calls);
    }

    // The seed's page and sequences of calls; the case up to the first sequence that differs, and
    // what differs (empty when every sequence agrees).
    std::pair<Case, std::string> runSeed(uint32_t seed)
    {
        PageWriter writer(seed);
        Case c;
        for (int i = 0, n = 1 + writer.pick(3); i < n; ++i)
            c.boxes.push_back(writer.box(0));
        if (const ::testing::AssertionResult loaded = loadEdited(markupOf(c.boxes), kSheet); !loaded)
            return {c, loaded.message()};
        if (std::string faults = compare({}); !faults.empty())
            return {c, "as built: " + faults};
        for (int sequence = 0; sequence < kSequences; ++sequence) {
            for (int step = 0, steps = 1 + writer.pick(5); step < steps; ++step) {
                const auto elements = this->elements();
                const auto& [id, tag] = elements[writer.pick(static_cast<int>(elements.size()))];
                const Call call = writer.call(id, tag);
                c.calls.push_back(call);
                make(call);
                if (call.settles)
                    settled();
            }
            if (std::string faults = compare(c.calls); !faults.empty())
                return {c, faults};
            // The comparison settled the page before the next sequence: a replay that did not
            // would run another pass than the one that failed, and the reduction would lose it.
            c.calls.back().settles = true;
        }
        return {c, ""};
    }

    // The case with boxes and calls taken out, one at a time, while it still differs.
    Case reduce(Case c)
    {
        for (bool shrunk = true; shrunk;) {
            shrunk = false;
            for (size_t i = c.calls.size(); i-- > 0;) {
                Case fewer = c;
                fewer.calls.erase(fewer.calls.begin() + static_cast<std::ptrdiff_t>(i));
                if (!replay(fewer).empty()) {
                    c = std::move(fewer);
                    shrunk = true;
                }
            }
            for (size_t i = c.boxes.size(); i-- > 0 && c.boxes.size() > 1;) {
                Case fewer = c;
                fewer.boxes.erase(fewer.boxes.begin() + static_cast<std::ptrdiff_t>(i));
                if (!replay(fewer).empty()) {
                    c = std::move(fewer);
                    shrunk = true;
                }
            }
            for (Call& call : c.calls)
                if (call.settles) {
                    call.settles = false;
                    if (replay(c).empty())
                        call.settles = true;
                    else
                        shrunk = true;
                }
        }
        return c;
    }
};

TEST_F(HtmlScriptDiffTest, DISABLED_EditedPagesLayOutAsAFreshBuildAndAForcedPassDo)
{
    const auto [first, last] = seedRange();
    const bool reducing = std::getenv("HTML_DIFF_REDUCE") != nullptr;
    uint32_t failed = 0;
    for (uint32_t seed = first; seed <= last; ++seed) {
        auto [c, faults] = runSeed(seed);
        if (faults.empty())
            continue;
        ++failed;
        std::string report = "seed " + std::to_string(seed) + "\n" + describe(c) + faults;
        if (reducing) {
            const Case small = reduce(c);
            report += "reduced:\n" + describe(small) + replay(small);
        }
        ADD_FAILURE() << report;
    }
    EXPECT_EQ(failed, 0u) << "of seeds " << first << ".." << last;
}
