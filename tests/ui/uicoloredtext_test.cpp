// Coloured text and clickable spans: the markup (against std::regex running the same patterns), the
// runs and spans it leaves, the span regions on wrapped lines with their underline dots, recolouring,
// and the text listeners, on a real script state with the uniform test font.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "text/fontmanager.h"
#include "text/textfixture.h"
#include "platform/inputevent.h"
#include "platform/platformwindow.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"
#include "ui/uitextmarkup.h"

namespace {

using Runs = std::vector<std::pair<int, uint32_t>>;

// All channels are full, so this value is the same in whatever order they are packed; kRed goes
// through Color to get the packing right.
constexpr uint32_t kWhite = 0xffffffff;
const uint32_t kRed = Color(255, 0, 0, 255).rgba();

// A comparable, printable copy of a TextEvent. start and end are byte offsets into the text
// without its tags, end exclusive: "abc" in "x abc" is 2 to 5.
struct Span
{
    std::string text;
    std::size_t start;
    std::size_t end;
    bool noUnderline;

    // Member by member, which lets EXPECT_EQ compare whole vectors of spans.
    bool operator==(const Span&) const = default;
};

// Has to stand in Span's own namespace, where GoogleTest finds it by argument lookup when it
// prints a mismatch.
std::ostream& operator<<(std::ostream& out, const Span& span)
{
    return out << "{" << span.text << ", " << span.start << ", " << span.end << ", " << span.noUnderline << "}";
}

// Exposes the drawn text, so the wrap mapping can be given a drawn text of any shape.
class ProbeWidget : public UIWidget
{
public:
    using UIWidget::m_drawText;
};

// Fixture for the widget tests. It makes widgets with a font of fixed glyph size, which is what
// allows exact pixel rectangles below, and turns the widgets' runs and spans into plain values for
// comparison.
class ColoredTextTest : public UiTest
{
protected:
    // The font is set before a test makes its first widget, so that widgets relying on the default
    // font take this one.
    void SetUp() override
    {
        UiTest::SetUp();
        g_fonts.setDefaultWidgetFont(texttest::uniformFont());
    }
    // Undoes SetUp in reverse order, so the test font does not stay behind in the global font
    // manager.
    void TearDown() override
    {
        g_fonts.setDefaultWidgetFont(nullptr);
        UiTest::TearDown();
    }

    // A top-left aligned widget with the uniform font: glyph i of a line stands at x = 6 i, lines 12 apart.
    UIWidgetPtr textWidget(const Rect& rect = Rect(0, 0, 200, 40))
    {
        UIWidgetPtr widget = makeWidget("w", rect);
        widget->setTextAlign(Fw::AlignTopLeft);
        return widget;
    }

    // Flattens runs to pairs of start and packed colour. A run has no end of its own: it lasts
    // until the next start, so starts 0, 6 and 11 make bytes 6 to 10 the second run.
    static Runs runsOf(const TextColorRuns& runs)
    {
        Runs result;
        for (const auto& [start, color] : runs)
            result.emplace_back(start, color.rgba());
        return result;
    }

    // Copies the four compared fields of each event, in the widget's order.
    static std::vector<Span> spansOf(const UIWidgetPtr& widget)
    {
        std::vector<Span> result;
        for (const TextEvent& event : widget->getTextEvents())
            result.push_back({event.text, event.start, event.end, event.noUnderline});
        return result;
    }
};

TEST_F(ColoredTextTest, MarkupGivesTextRunsAndSpans)
{
    struct Case
    {
        std::string input;
        std::string text;
        Runs runs;
        std::vector<Span> spans;
    };
    // The split falls at the last comma that still leaves a colour behind it. "{a, b, red}"
    // therefore keeps "a, b" as text, and "{a, rgb(1,2,}" has nothing after its last comma, so it
    // splits one comma earlier into "a, rgb(1" and the colour "2,". Neighbouring runs of one
    // colour are not merged, as "{a, }x" shows with two white runs, and an empty input has no run
    // at all.
    const std::vector<Case> cases = {
        {"Hello {world, #ff0000}!", "Hello world!", {{0, kWhite}, {6, kRed}, {11, kWhite}}, {}},
        {"{a, b, red}", "a, b", {{0, kRed}}, {}},
        {"{red}", "{red}", {{0, kWhite}}, {}},
        {"x {[text-event]abc[/text-event], red}", "x abc", {{0, kWhite}, {2, kRed}}, {{"abc", 2, 5, false}}},
        {"ab [text-event]abc[/text-event] [text-event]def[/text-event]", "ab abc def", {{0, kWhite}},
         {{"abc", 3, 6, false}, {"def", 7, 10, false}}},
        {"[text-event]\x01" "abc[/text-event]!", "abc!", {{0, kWhite}}, {{"abc", 0, 3, true}}},
        // A span holding a line break loses its tags, but the pattern records no span for it.
        {"[text-event]a\nb[/text-event]", "a\nb", {{0, kWhite}}, {}},
        // Unmatched tags and braces stay as they are.
        {"[text-event]abc", "[text-event]abc", {{0, kWhite}}, {}},
        {"a[/text-event]b", "a[/text-event]b", {{0, kWhite}}, {}},
        {"{a, b", "{a, b", {{0, kWhite}}, {}},
        // An empty colour group is no colour segment; a blank one is a colour that does not parse.
        {"{a,}", "{a,}", {{0, kWhite}}, {}},
        {"{a, }x", "ax", {{0, kWhite}, {1, kWhite}}, {}},
        // A malformed functional colour is white, and the text is still set.
        {"{a, rgb(1,2,}", "a, rgb(1", {{0, kWhite}}, {}},
        {"{a, rgb(}", "a", {{0, kWhite}}, {}},
        {"", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // A new widget for each case, so no runs or spans of the case before can hide a fault.
        const UIWidgetPtr widget = textWidget();
        widget->setColoredText(c.input);
        EXPECT_EQ(widget->getText(), c.text);
        EXPECT_EQ(runsOf(widget->getColorRuns()), c.runs);
        EXPECT_EQ(spansOf(widget), c.spans);
    }
}

// The scanners against the two patterns as std::regex runs them, on random texts made of the
// markup's pieces: the same leftmost match with the same groups.
TEST(TextMarkupScanner, FindsWhatTheRegularExpressionsFind)
{
    const std::regex colorPattern(R"(\{([^\}]+),[ ]*([^\}]+)\})");
    // In this grammar the dot matches neither \n nor \r, which is why a span with a line break is
    // not found; the colour pattern's negated classes do accept line breaks.
    const std::regex eventPattern(R"(\[text-event\](.*?)\[/text-event\])");
    // Whole tags are mixed with single characters; from single characters alone a complete tag
    // would almost never form.
    const std::vector<std::string> pieces = {"{", "}", ",", " ", "a", "b", "\n", "[text-event]", "[/text-event]",
                                             "[", "]", "\x01", "\r"};
    // A fixed seed, and the remainder instead of a library distribution, give the same texts on
    // each run and platform.
    std::mt19937 random(48);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % pieces.size()];
        SCOPED_TRACE(text);
        // Later starting points imitate a scan resumed after an earlier match, and may fall inside
        // a tag. An empty text is still scanned once, from 0.
        for (std::size_t from = 0; from <= text.size(); from += 3) {
            std::smatch match;
            const auto begin = text.cbegin() + static_cast<std::ptrdiff_t>(from);
            const bool colorFound = std::regex_search(begin, text.cend(), match, colorPattern);
            const auto color = uitextmarkup::findColorSegment(text, from);
            // Must stop the test on a mismatch, since the optional is dereferenced next.
            ASSERT_EQ(color.has_value(), colorFound);
            if (colorFound) {
                // The regex counts positions from where its search began, the scanner from the
                // start of the text, so from is added.
                EXPECT_EQ(color->begin, from + static_cast<std::size_t>(match.position(0)));
                EXPECT_EQ(color->end, color->begin + static_cast<std::size_t>(match.length(0)));
                EXPECT_EQ(color->text, match.str(1));
                EXPECT_EQ(color->color, match.str(2));
            }
            // Reuses match, so the colour groups have to be compared before this search.
            const bool eventFound = std::regex_search(begin, text.cend(), match, eventPattern);
            const auto span = uitextmarkup::findTextEvent(text, from);
            ASSERT_EQ(span.has_value(), eventFound);
            if (eventFound) {
                EXPECT_EQ(span->begin, from + static_cast<std::size_t>(match.position(0)));
                EXPECT_EQ(span->end, span->begin + static_cast<std::size_t>(match.length(0)));
                EXPECT_EQ(span->text, match.str(1));
            }
        }
    }
}

// A chat line of 100 KB of markup, which a backtracking engine recursing per character cannot take.
TEST_F(ColoredTextTest, LongMarkupLinesNeedNoDeepStack)
{
    std::string line;
    for (int i = 0; i < 4000; ++i)
        line += "{ab, red} [text-event]x[/text-event] ";
    // 65536 opening braces with no closing one: a scan that reread the rest of the line for each
    // brace would take about two thousand million steps.
    line += std::string(1 << 16, '{');
    const UIWidgetPtr widget = textWidget();
    widget->setColoredText(line);
    // One span for each repetition. A repetition shows as "ab x " of five bytes, so the sixth byte
    // checked below already belongs to the second.
    EXPECT_EQ(widget->getTextEvents().size(), 4000u);
    EXPECT_EQ(widget->getText().substr(0, 6), "ab x a");
}

TEST_F(ColoredTextTest, SpanWrappedOverTwoLinesGivesTwoRegions)
{
    // 20 pixels take three glyphs a line: "ab \ncd \nef".
    const UIWidgetPtr widget = textWidget(Rect(0, 0, 20, 60));
    widget->setTextWrap(true);
    widget->setEventListener(UIWidget::EventTextClick);
    widget->setColoredText("ab [text-event]cd ef[/text-event]");
    // The rectangles below hold only for this wrapping, so the test stops if it differs.
    ASSERT_EQ(widget->getDrawText(), "ab \ncd \nef");
    widget->buildTextEventRegions();
    const auto& regions = widget->getTextEventRegions();
    ASSERT_EQ(regions.size(), 2u);
    // Glyphs are 5 pixels wide and stand 6 apart, so the three of "cd " reach from 0 to 3 * 6 - 2
    // = 16, with the blank before the break belonging to the span. The two of "ef" end at 10, one
    // line of 12 pixels further down.
    EXPECT_EQ(regions[0].rect, Rect::fromCoords(0, 12, 16, 21));
    EXPECT_EQ(regions[1].rect, Rect::fromCoords(0, 24, 10, 33));
    // The rectangles include their last pixel: (16, 21) is the corner of the first and still hits,
    // while 17 and 11 in the next list are one pixel past the right edges. A hit on either line
    // gives the text of the whole span.
    for (const Point& p : {Point(3, 15), Point(16, 21), Point(8, 30)})
        EXPECT_EQ(widget->getTextEventAt(p), "cd ef") << p.x << "," << p.y;
    for (const Point& p : {Point(3, 5), Point(17, 15), Point(11, 30)})
        EXPECT_EQ(widget->getTextEventAt(p), "") << p.x << "," << p.y;
    // The same lookup from a script, on a widget without text, gives an empty string.
    EXPECT_EQ(eval<std::string>("(function() local w = UIWidget.create() return w:getTextByPos({x = 1, y = 1}) end)()"), "");
}

TEST_F(ColoredTextTest, WrapMappingSkipsInsertedHyphensAndDroppedBlanks)
{
    auto widget = std::make_shared<ProbeWidget>();
    // Made without makeWidget, so it is entered in the fixture's list by hand.
    m_made.push_back(widget);
    widget->setRect(Rect(0, 0, 100, 40));
    widget->setTextWrap(true);
    // "ab cdef [span]" drawn as "ab\ncd-\nef span": the blank after "ab" dropped, a hyphen and a
    // break inserted into "cdef".
    widget->setColoredText("ab cdef [text-event]span[/text-event]");
    ASSERT_EQ(widget->getText(), "ab cdef span");
    // Replaces the drawn text after the markup was set, so the mapping has to work from this text
    // and not from a wrapping of its own.
    widget->m_drawText = "ab\ncd-\nef span";
    std::vector<Rect> glyphs;
    // One box for each drawn byte, line breaks included, all in a single row. The left edge is ten
    // times the byte's index, so a region's edges tell which bytes it covers.
    for (std::size_t i = 0; i < widget->m_drawText.size(); ++i)
        glyphs.emplace_back(Point(static_cast<int>(i) * 10, 0), Size(8, 10));
    widget->updateTextEventRegions(glyphs);
    const auto& regions = widget->getTextEventRegions();
    ASSERT_EQ(regions.size(), 1u);
    // The span's four bytes are drawn at 10..13.
    EXPECT_EQ(regions[0].rect, Rect::fromCoords(100, 0, 137, 9));
}

TEST_F(ColoredTextTest, UnderlineDotsEveryFourPixelsAndNoneForMarkedSpans)
{
    CoordsBuffer dots;
    // The rectangle covers x 10 to 18. Dots are 2 by 2 pixels on its two lowest rows and start at
    // each fourth pixel up to the right edge, so the one at 18 reaches a pixel beyond it.
    UIWidget::addUnderlineDots(Rect(10, 0, 9, 10), dots);
    EXPECT_EQ(texttest::floats(dots.getVertexArray()),
              texttest::rectFloats({Rect::fromCoords(10, 8, 11, 9), Rect::fromCoords(14, 8, 15, 9),
                                    Rect::fromCoords(18, 8, 19, 9)}));

    const UIWidgetPtr widget = textWidget();
    widget->setEventListener(UIWidget::EventTextHover);
    // The literal is split after \x01 because a and b are hexadecimal digits and would otherwise
    // be read as part of the escape.
    widget->setColoredText("[text-event]\x01" "ab[/text-event] [text-event]cd[/text-event]");
    widget->buildTextEventRegions();
    ASSERT_EQ(widget->getTextEventRegions().size(), 2u);
    // Only "cd" (x 18..28, 11 pixels) is underlined: dots at 18, 22, 26.
    EXPECT_EQ(widget->getUnderlineCoords()->getVertexCount(), 3u * 6u);
}

TEST_F(ColoredTextTest, SetColorRecoloursTheBaseColouredRunsOnly)
{
    const UIWidgetPtr widget = textWidget();
    widget->setColoredText("a{b, red}c");
    const uint32_t green = Color(0, 255, 0, 255).rgba();
    const uint32_t blue = Color(0, 0, 255, 255).rgba();
    widget->setColor(Color(green));
    // The runs in the old base colour, white, take the new one; the red run came from the markup
    // and stays.
    EXPECT_EQ(runsOf(widget->getColorRuns()), (Runs{{0, green}, {1, kRed}, {2, green}}));
    // The drawn text has its own list of runs, which has to be recoloured along with the first.
    EXPECT_EQ(runsOf(widget->getDrawColorRuns()), (Runs{{0, green}, {1, kRed}, {2, green}}));
    widget->setColor(Color(blue));
    // A second change shows that green had become the base colour: runs are matched against the
    // current base, not against white.
    EXPECT_EQ(runsOf(widget->getColorRuns()), (Runs{{0, blue}, {1, kRed}, {2, blue}}));
    // A plain text drops the runs, and the same text again is new while runs were there.
    widget->setText("abc");
    EXPECT_TRUE(widget->getColorRuns().empty());
}

TEST_F(ColoredTextTest, ListenersDecideWhetherSetTextTakesTheMarkupOut)
{
    const UIWidgetPtr listening = textWidget();
    setGlobal("listening", listening);
    run(R"(
        changes = {}
        listening.onTextChange = function(self, text, old) table.insert(changes, text .. '|' .. old) end
    )");
    listening->setEventListener(UIWidget::EventTextClick);
    listening->setText("x [text-event]y[/text-event]");
    EXPECT_EQ(listening->getText(), "x y");
    listening->setText("x [text-event]y[/text-event]");
    // The second call passes the same markup but still raises a change, with "x y" as both new and
    // old text. The first entry has an empty old text.
    EXPECT_EQ(eval<std::string>("table.concat(changes, ';')"), "x y|;x y|x y");
    EXPECT_EQ(spansOf(listening), (std::vector<Span>{{"y", 2, 3, false}}));

    const UIWidgetPtr plain = textWidget();
    plain->setText("x [text-event]y[/text-event]");
    // Without a text listener setText keeps the tags as ordinary characters.
    EXPECT_EQ(plain->getText(), "x [text-event]y[/text-event]");
    EXPECT_TRUE(plain->getTextEvents().empty());
}

TEST_F(ColoredTextTest, RemovingOneListenerDropsTheRegionsAndBothBitsBuildNone)
{
    const UIWidgetPtr widget = textWidget();
    widget->setColoredText("[text-event]ab[/text-event]");
    widget->setEventListener(UIWidget::EventTextClick);
    // The text was there first; adding the listener is enough to build its regions.
    EXPECT_EQ(widget->getTextEventRegions().size(), 1u);
    widget->setEventListener(UIWidget::EventTextHover);
    // Click is still listened for, yet the regions and dots go with the hover listener.
    widget->removeEventListener(UIWidget::EventTextHover);
    EXPECT_TRUE(widget->getTextEventRegions().empty());
    EXPECT_TRUE(widget->getUnderlineCoords()->isEmpty());
    EXPECT_TRUE(widget->hasEventListener(UIWidget::EventTextClick));

    const UIWidgetPtr both = textWidget();
    both->setColoredText("[text-event]ab[/text-event]");
    // Both bits in one call, unlike the separate calls above, leave the regions unbuilt although
    // the two listeners are registered.
    both->setEventListener(UIWidget::EventTextClick | UIWidget::EventTextHover);
    EXPECT_TRUE(both->getTextEventRegions().empty());
    EXPECT_EQ(both->getEventListeners(), 3);
}

TEST_F(ColoredTextTest, ClicksAndHoverOnASpanRaiseTheTextEventsWithTheirArguments)
{
    g_ui.init();
    g_ui.resizeRoot({400, 400});
    const UIWidgetPtr widget = textWidget(Rect(0, 0, 200, 40));
    // Input enters at the root widget, so the widget has to be in its tree to receive any.
    g_ui.getRootWidget()->addChild(widget);
    widget->setEventListener(UIWidget::EventTextClick);
    // Added by a call of its own, since setting both bits at once builds no regions.
    widget->setEventListener(UIWidget::EventTextHover);
    setGlobal("w", widget);
    run(R"(
        events = {}
        w.onTextClick = function(self, text, pos) table.insert(events, 'click ' .. text .. ' ' .. pos.x .. ',' .. pos.y) end
        w.onTextHoverChange = function(self, text, hovered) table.insert(events, 'hover ' .. text .. ' ' .. tostring(hovered)) end
    )");
    widget->setColoredText("go to [text-event]gate[/text-event] now");
    widget->buildTextEventRegions();
    ASSERT_EQ(widget->getTextEventRegions().size(), 1u);
    const Point onSpan = widget->getTextEventRegions()[0].rect.center();
    // Sends one event as the window would. For a move the window's own pointer position is updated
    // first, so that it agrees with the event, and the poll runs what was deferred before the next
    // event follows.
    const auto send = [](Fw::InputEventType type, const Point& pos) {
        InputEvent event;
        event.reset(type);
        event.mousePosition = pos;
        event.mouseButton = Fw::MouseLeftButton;
        if (type == Fw::InputEventType::MouseMove)
            g_window.handleMouseMove(pos);
        g_ui.inputEvent(event);
        poll();
    };
    send(Fw::InputEventType::MouseMove, onSpan);
    send(Fw::InputEventType::MousePress, onSpan);
    send(Fw::InputEventType::MouseRelease, onSpan);
    // Still inside the widget, on the "g" of "go", so the hover ends by leaving the span and not
    // the widget.
    send(Fw::InputEventType::MouseMove, Point(2, 5));
    // One joined string checks the order and the number of events as well as their arguments.
    EXPECT_EQ(eval<std::string>("table.concat(events, '; ')"),
              "hover gate true; click gate " + std::to_string(onSpan.x) + "," + std::to_string(onSpan.y) +
                  "; hover gate false");
    // The window is shared, so its pointer is moved off the widget before the interface is shut
    // down.
    g_window.handleMouseMove({399, 399});
    g_ui.terminate();
}

} // namespace

namespace {

// setColoredText and the span collection written the plain way, with std::regex for the spans, a
// string erased tag by tag for the text pass and a sum over the removals for each run: what the
// linear forms must give on every input.
struct PlainColoredText
{
    std::string text;
    std::vector<int> runStarts;
    std::vector<Span> spans;
};

// Builds the expected result in two stages. Each colour segment, and each stretch between
// segments, becomes a run with its own tags removed. Only for a listening widget, and only when no
// run held a complete span, the joined text is then searched again. Segments come from
// findColorSegment, which the scanner test above compares with its regular expression, so this
// function does not check it independently.
PlainColoredText plainColoredText(const std::string& input, bool listening)
{
    static const std::regex eventPattern(R"(\[text-event\](.*?)\[/text-event\])");
    const std::string open = "[text-event]";
    const std::string close = "[/text-event]";
    PlainColoredText result;
    const auto addRun = [&](const std::string& segment) {
        std::string plain = segment;
        // origins[i] is the place in the segment that byte i of plain came from. Each erase is
        // made in both, which keeps them equally long and origins ascending, as the binary search
        // below requires.
        std::vector<std::size_t> origins(plain.size());
        for (std::size_t i = 0; i < origins.size(); ++i)
            origins[i] = i;
        const std::size_t offset = result.text.size();
        if (segment.size() >= open.size() && segment.find(open) != std::string::npos) {
            // The search resumes at the same place, where a nested tag now stands. It never goes
            // back: in "[text-[text-event][/text-event]event]" the inner pair is removed at 6, and
            // the tag this forms at 0 stays in the text.
            for (std::size_t at = plain.find(open); at != std::string::npos; at = plain.find(open, at)) {
                const std::size_t end = plain.find(close, at + open.size());
                // An opening tag without a closing one ends the pass and stays, as do all tags
                // after it.
                if (end == std::string::npos)
                    break;
                // The closing tag goes first; it lies behind the opening one, so at and inner
                // remain valid.
                plain.erase(end, close.size());
                origins.erase(origins.begin() + static_cast<std::ptrdiff_t>(end),
                              origins.begin() + static_cast<std::ptrdiff_t>(end + close.size()));
                const std::size_t inner = at + open.size();
                // The \x01 mark is removed with the opening tag. For an empty span inner equals
                // end, and the byte there follows the span, so it must not be taken for a mark.
                const std::size_t length = open.size() + (inner < end && plain[inner] == '\x01' ? 1 : 0);
                plain.erase(at, length);
                origins.erase(origins.begin() + static_cast<std::ptrdiff_t>(at),
                              origins.begin() + static_cast<std::ptrdiff_t>(at + length));
            }
            // Spans are matched in the segment with its tags still in place, so an inner opening
            // tag stays part of the span's text.
            std::smatch match;
            for (auto from = segment.cbegin(); std::regex_search(from, segment.cend(), match, eventPattern);
                 from = match[0].second) {
                std::string shown = match.str(1);
                const bool mark = !shown.empty() && shown.front() == '\x01';
                if (mark)
                    shown.erase(0, 1);
                const auto textAt = static_cast<std::size_t>(match[1].first - segment.cbegin()) + (mark ? 1 : 0);
                // Counts the kept bytes that came from before the span's text. In "ab
                // [text-event]abc[/text-event]" the text begins at 15 and the kept origins are 0,
                // 1, 2, 15, 16, 17, so the span starts at 3.
                const auto before =
                    static_cast<std::size_t>(std::lower_bound(origins.begin(), origins.end(), textAt) - origins.begin());
                const std::size_t start = std::min(offset + before, offset + plain.size());
                // The end is cut at the run's end because the recorded text may be longer than
                // what is shown. "[text-event]a[text-event]b[/text-event]c[/text-event]d" shows
                // "abcd", while the span's text has 14 bytes, so it ends at 4.
                result.spans.push_back({shown, start, std::min(start + shown.size(), offset + plain.size()), mark});
            }
        }
        // Recorded even when nothing of the segment is left, so two runs can share a start.
        result.runStarts.push_back(static_cast<int>(offset));
        result.text += plain;
    };
    std::size_t rest = 0;
    while (const auto segment = uitextmarkup::findColorSegment(input, rest)) {
        // Adjacent segments have nothing between them and must not give an empty run.
        if (segment->begin > rest)
            addRun(input.substr(rest, segment->begin - rest));
        addRun(std::string(segment->text));
        rest = segment->end;
    }
    if (rest < input.size())
        addRun(input.substr(rest));
    // Spans are still to be found when their tags lie in different runs, as in "{[text-event],
    // red}x{[/text-event], blue}".
    if (!listening || !result.spans.empty())
        return result;

    // The collection of a listening widget: spans matched over the whole text, runs moved back with
    // the tags taken out before them.
    std::vector<std::pair<std::size_t, std::size_t>> removals;
    std::string text;
    std::smatch match;
    auto from = result.text.cbegin();
    while (std::regex_search(from, result.text.cend(), match, eventPattern)) {
        text.append(from, match[0].first);
        std::string shown = match.str(1);
        const bool mark = !shown.empty() && shown.front() == '\x01';
        if (mark)
            shown.erase(0, 1);
        // text.size() is the span's start only until its text is appended.
        result.spans.push_back({shown, text.size(), text.size() + shown.size(), mark});
        text += shown;
        const auto begin = static_cast<std::size_t>(match[0].first - result.text.cbegin());
        const auto end = static_cast<std::size_t>(match[0].second - result.text.cbegin());
        // Removals are kept in positions of the joined text, which is also what the run starts
        // refer to at this point.
        removals.emplace_back(begin, open.size() + (mark ? 1 : 0));
        removals.emplace_back(end - close.size(), close.size());
        from = match[0].second;
    }
    text.append(from, result.text.cend());
    for (int& start : result.runStarts) {
        std::size_t shift = 0;
        // A run that starts inside a removed tag moves back only by the part before it. In
        // "[text-{event]x[/text-event], red}y" the runs start at 0, 6 and 26 and the removals are
        // 12 bytes at 0 and 13 at 13. The second moves by 6 to 0, the third by 25 to 1.
        for (const auto& [at, length] : removals)
            if (at < static_cast<std::size_t>(start))
                shift += std::min(length, static_cast<std::size_t>(start) - at);
        start -= static_cast<int>(shift);
    }
    // Assigned last, because from and match hold iterators into the old text.
    result.text = text;
    return result;
}

} // namespace

TEST_F(ColoredTextTest, LinearMarkupPassesGiveWhatThePlainOnesGive)
{
    std::vector<std::string> inputs = {
        "[text-event][text-event][text-event]x[/text-event][/text-event][/text-event]",
        "[text-event]a[text-event]b[/text-event]c[/text-event]d",
        "[text-event]unclosed [text-event]twice",
        "[/text-event]closed first[text-event]then[/text-event]",
        // Tags that only form once an inner pair is gone.
        "[text-[text-event][/text-event]event]x[/text-event]",
        "[text-event][text-[/text-event]event]y[/text-event]z",
        "[text-event]a[/text-[text-event][/text-event]event]b",
        "[text-event]\x01[text-event]\x01q[/text-event][/text-event]",
        "[text-event]\x01[/text-event][text-event][/text-event]",
        "[text-event]line\nbreak[/text-event] and [text-event]none[/text-event]",
        "[text-event]{red, red}[/text-event] {[text-event]in[/text-event], #00ff00} [text-event]a{b, blue}c[/text-event]",
        "{[text-event], red}x{[/text-event], blue}",
        // Runs that start inside a tag taken out by the collection.
        "[text-{event]x[/text-event], red}y",
        "[text-event]a[/text-{event]b, red}[text-event]c[/text-event]",
    };
    // Halves of tags are included, so that tags also form across colour segments or once another
    // pair is taken out.
    const std::vector<std::string> pieces = {"[text-event]", "[/text-event]", "[text-", "event]", "[/text-",
                                             "\x01",         "\n",            "a",      "b",      "{",
                                             "}",            ", red",         ",",      " ",      "\r"};
    std::mt19937 random(69);
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        for (int i = static_cast<int>(random() % 24); i > 0; --i)
            input += pieces[random() % pieces.size()];
        inputs.push_back(input);
    }
    for (const bool listening : {false, true}) {
        // One widget takes all inputs of a mode in turn, so each setColoredText also has to
        // replace the runs and spans of the one before.
        const UIWidgetPtr widget = textWidget();
        if (listening)
            widget->setEventListener(UIWidget::EventTextClick);
        for (const std::string& input : inputs) {
            const PlainColoredText expected = plainColoredText(input, listening);
            widget->setColoredText(input);
            ASSERT_EQ(widget->getText(), expected.text) << input << (listening ? " (listening)" : "");
            ASSERT_EQ(spansOf(widget), expected.spans) << input << (listening ? " (listening)" : "");
            // Only the starts are compared; the plain form does not work out colours.
            std::vector<int> starts;
            for (const auto& [start, color] : widget->getColorRuns())
                starts.push_back(start);
            ASSERT_EQ(starts, expected.runStarts) << input << (listening ? " (listening)" : "");
        }
    }
}
