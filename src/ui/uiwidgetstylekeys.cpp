// The plain keys of the base style vocabulary: one table from key to the setter call it makes, with
// the value forms and the shorthands (border, margin, padding, flex, events) that the keys read.
#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/stringutils.h"
#include "markup/qxmlexception.h"
#include "markup/qxmlnode.h"
#include "markup/qxmltext.h"
#include "script/luainterface.h"
#include "ui/uidefinitions.h"
#include "ui/uistylekeyplan.h"
#include "ui/uiwidget.h"

namespace {

using KeyHandler = UIStyleKeyPlan::KeyHandler;
// Reads a key's value the way its setter does, and throws what the setter would.
using ValueCheck = void (*)(const QXMLNodePtr&);

// The value is thrown away: what counts is whether the read throws, which styleValueError turns
// into a message.
template<typename T>
void readsAs(const QXMLNodePtr& node)
{
    (void)node->value<T>();
}

// A key's setter call and, for a key whose value can fail to read, the read alone: a CSS sheet is
// checked with it when it is read, and no widget needs to be built for that.
struct KeyEntry
{
    // Not explicit, so a table row can be a bare function or lambda, or a braced pair of setter
    // call and check. A row without a check reports no value as bad.
    template<typename F>
    KeyEntry(F apply, ValueCheck check = nullptr) : apply(apply), check(check)
    {
    }
    // resolveBaseKey copies this into the key it returns, so a planned style calls it later
    // without another table lookup.
    KeyHandler apply;
    // Null for keys whose text is handed on or read leniently, such as "width" or "position".
    ValueCheck check;
};

// A key whose setter takes its value as one T: the check is that very read.
template<typename T, auto Setter>
KeyEntry typed()
{
    // The setter is a template argument, so the lambda captures nothing. Using one T for both the
    // call and the check keeps them from disagreeing about which texts are readable.
    return {[](UIWidget& w, const QXMLNodePtr& n) { (w.*Setter)(n->value<T>()); }, readsAs<T>};
}

// A number text ("12px", "-3") saturates at 64 bits; an int setter takes the value clamped to its
// range, so a huge margin stays huge instead of wrapping to a small one.
int numberText(std::string_view text)
{
    // The clamp is done in 64 bits before the cast: "5000000000" becomes 2147483647, where a bare
    // cast would wrap it to 705032704.
    return static_cast<int>(std::clamp<int64_t>(stdext::toNumber(text), std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// Keys read this way take a number with a unit, such as "12px", and carry no check in the table,
// unlike the typed<int> keys.
int numberValue(const QXMLNodePtr& node) { return numberText(node->value()); }

// Lowers a copy, so the text in the node, which other widgets may share, keeps its letter case.
std::string loweredValue(const QXMLNodePtr& node)
{
    std::string text = node->value();
    stdext::toLowerCase(text);
    return text;
}

// Empty pieces are dropped, so the shorthands can go by the count and position of the words
// whatever the spacing between them.
std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> result;
    for (std::string word : stdext::splitString(text, " \t\r\n")) {
        stdext::trimSpaces(word);
        if (!word.empty())
            result.push_back(std::move(word));
    }
    return result;
}

// The draw order keys take the low 8 bits of the integer as unsigned; the setters cap them at 4.
template<auto Setter>
KeyEntry drawOrderKey()
{
    // The cast comes before the setter sees the number, so its cap works on the wrapped value: 300
    // arrives as 44 and -1 as 255.
    return {[](UIWidget& w, const QXMLNodePtr& n) { (w.*Setter)(static_cast<uint8_t>(n->value<int>())); },
            readsAs<int>};
}

// One word as a whole colour text; false when it is not one.
bool colourWord(const std::string& word, Color& colour)
{
    // Works on a stream because Color::parse reads from one. The result goes to a local first, so
    // the caller's colour stays untouched when the word is refused.
    std::istringstream in(word);
    Color parsed;
    Color::parse(in, parsed);
    if (in.fail())
        return false;
    // An unrecognised text leaves the stream where it began.
    const bool consumed = in.eof() || in.tellg() == std::streampos(static_cast<std::streamoff>(word.size()));
    // Refuses a word of which just the front was read. The test for eof has to come first: once a
    // read has hit the end, tellg fails and returns -1, and a fully read word would look unread.
    if (!consumed)
        return false;
    colour = parsed;
    return true;
}

// What the border shorthand boils down to. It has no field for the line style, so "dashed" and
// "solid" give the same border.
struct BorderShorthand
{
    int width = 0;
    Color colour;
};

// Words may come in any order, and each is tried as a line style, then a colour, then a width.
// With "thick solid" and a colour word, "thick" gives width 3, "solid" is passed over and the last
// word fills the colour. Both the setter call and the sheet check go through here, so they accept
// the same texts.
BorderShorthand readBorderShorthand(const QXMLNodePtr& node)
{
    const std::vector<std::string> list = words(node->value());
    // A lone "none" or "hidden" removes the border and needs neither width nor colour: width 0 and
    // a fully transparent colour. Beside other words the two are plain line styles, and the width
    // and colour are still required.
    if (list.size() == 1) {
        std::string only = list.front();
        stdext::toLowerCase(only);
        if (only == "none" || only == "hidden")
            return {0, Color(0, 0, 0, 0)};
    }
    // Known so that they can be skipped; a line style does not change the result.
    static constexpr std::string_view kStyleWords[] = {"solid", "dashed", "dotted", "double", "groove",
                                                       "ridge", "inset",  "outset", "hidden", "none"};
    bool hasColour = false;
    bool hasWidth = false;
    Color colour;
    int width = 0;
    for (std::string word : list) {
        stdext::toLowerCase(word);
        if (std::find(std::begin(kStyleWords), std::end(kStyleWords), word) != std::end(kStyleWords))
            continue;
        // Tried before the width because a colour text may hold digits: "#ff0000" would otherwise
        // pass the digit test below and be taken for a width. The first colour found is the one
        // kept.
        if (!hasColour && colourWord(word, colour)) {
            hasColour = true;
            continue;
        }
        // The first width wins: in "1px 3px" followed by a colour, the border is 1 wide.
        if (hasWidth)
            continue;
        if (word == "thin")
            width = 1;
        else if (word == "medium")
            width = 2;
        else if (word == "thick")
            width = 3;
        else if (word.find_first_of("0123456789") != std::string::npos)
            width = numberText(word);
        else
            continue;
        hasWidth = true;
    }
    // An empty value or a lone "2px" ends here. During applyStyle the exception also ends the
    // walk, so keys after the border in the same node are not applied.
    if (!hasWidth || !hasColour)
        throw QXMLException(node, "border param must include width and color");
    return {width, colour};
}

// The whole text is read before the first setter runs, so a value that throws leaves the old
// border as it was.
void applyBorderShorthand(UIWidget& widget, const QXMLNodePtr& node)
{
    const BorderShorthand border = readBorderShorthand(node);
    widget.setBorderWidth(border.width);
    widget.setBorderColor(border.colour);
}

// Follows the CSS order of top, right, bottom, left. The words stay text, since a margin may be a
// word such as "auto" and applyMarginText does the reading. Words past the fourth are ignored.
void applyMarginShorthand(UIWidget& widget, const QXMLNodePtr& node)
{
    const std::vector<std::string> list = words(node->value());
    // An empty value leaves the margins alone instead of setting them to zero.
    if (list.empty())
        return;
    const std::string& top = list[0];
    const std::string& right = list.size() >= 2 ? list[1] : list[0];
    const std::string& bottom = list.size() >= 3 ? list[2] : list[0];
    // A missing left copies right, which itself falls back to the first word. So "5 10 15" gives
    // top 5, right 10, bottom 15, left 10, and "5" gives 5 on four sides.
    const std::string& left = list.size() >= 4 ? list[3] : right;
    widget.applyMarginText(Fw::AnchorTop, top);
    widget.applyMarginText(Fw::AnchorBottom, bottom);
    widget.applyMarginText(Fw::AnchorRight, right);
    widget.applyMarginText(Fw::AnchorLeft, left);
}

// Unlike margins, the pieces are turned into numbers here, as padding has no automatic form. "4 8"
// gives 4 at the top and bottom and 8 at the right and left.
void applyPaddingShorthand(UIWidget& widget, const QXMLNodePtr& node)
{
    const std::vector<std::string> list = stdext::splitString(node->value(), " ");
    int top = 0;
    int right = 0;
    int bottom = 0;
    int left = 0;
    switch (list.size()) {
    case 1: top = right = bottom = left = numberText(list[0]); break;
    case 2:
        top = bottom = numberText(list[0]);
        right = left = numberText(list[1]);
        break;
    case 3:
        top = numberText(list[0]);
        right = left = numberText(list[1]);
        bottom = numberText(list[2]);
        break;
    case 4:
        top = numberText(list[0]);
        right = numberText(list[1]);
        bottom = numberText(list[2]);
        left = numberText(list[3]);
        break;
    // With any other count the padding stays as it was: five pieces change nothing, where the
    // margin shorthand would use the first four.
    default: return;
    }
    widget.setPaddingTop(top);
    widget.setPaddingRight(right);
    widget.setPaddingBottom(bottom);
    widget.setPaddingLeft(left);
}

// The words must be lower case, because readDisplay lowers the value before it compares; an entry
// with a capital would not be found.
constexpr std::pair<std::string_view, DisplayType> kDisplayWords[] = {
    {"none", DisplayType::None},
    {"block", DisplayType::Block},
    {"inline", DisplayType::Inline},
    {"inline-block", DisplayType::InlineBlock},
    {"flex", DisplayType::Flex},
    {"inline-flex", DisplayType::InlineFlex},
    {"grid", DisplayType::Grid},
    {"inline-grid", DisplayType::InlineGrid},
    {"table", DisplayType::Table},
    {"table-row-group", DisplayType::TableRowGroup},
    {"table-header-group", DisplayType::TableHeaderGroup},
    {"table-footer-group", DisplayType::TableFooterGroup},
    {"table-row", DisplayType::TableRow},
    {"table-cell", DisplayType::TableCell},
    {"table-column-group", DisplayType::TableColumnGroup},
    {"table-column", DisplayType::TableColumn},
    {"table-caption", DisplayType::TableCaption},
    {"list-item", DisplayType::ListItem},
    {"run-in", DisplayType::RunIn},
    {"contents", DisplayType::Contents},
    {"initial", DisplayType::Initial},
    {"inherit", DisplayType::Inherit},
};

// Throws for an unknown word, where "position" and "float" fall back to a default. That is why
// "display" has a check in the table: a misspelt value can be reported when the sheet is read.
DisplayType readDisplay(const QXMLNodePtr& node)
{
    const std::string text = loweredValue(node);
    for (const auto& [word, display] : kDisplayWords)
        if (word == text)
            return display;
    throw QXMLException(node, fmt::format("Invalid display value '{}'", text));
}

void applyDisplay(UIWidget& widget, const QXMLNodePtr& node) { widget.setDisplay(readDisplay(node)); }

// A keyword from a table of words; the fallback for any other text.
template<size_t N>
uint8_t keyword(std::string_view text, const std::pair<std::string_view, uint8_t> (&table)[N], uint8_t fallback)
{
    // The match is exact, so a caller that wants to accept any letter case must lower the text
    // first. The fallback cannot be told from a table entry with the same value, which is why the
    // tables below leave out 0.
    for (const auto& [word, value] : table)
        if (word == text)
            return value;
    return fallback;
}

// "none" is not listed: like an unknown word it gets the fallback 0 from the key's row.
constexpr std::pair<std::string_view, uint8_t> kFloatWords[] = {
    {"left", 1}, {"right", 2}, {"inline-start", 3}, {"inline-end", 4}};
// Not the same codes as for float: "both" takes 3 here, which moves "inline-start" from 3 to 4 and
// "inline-end" from 4 to 5. The two tables cannot stand in for each other.
constexpr std::pair<std::string_view, uint8_t> kClearWords[] = {
    {"left", 1}, {"right", 2}, {"both", 3}, {"inline-start", 4}, {"inline-end", 5}};
// Several words share one code: "left", "flex-start", "start" and "inline-start" give 2. Other
// words get 0 from the key's row.
constexpr std::pair<std::string_view, uint8_t> kJustifyItemsWords[] = {
    {"center", 1}, {"left", 2},     {"flex-start", 2}, {"start", 2},     {"inline-start", 2},
    {"right", 3},  {"flex-end", 3}, {"end", 3},        {"inline-end", 3}};

// Direction and wrap are told apart by the word and may come in either order. One that is not
// named keeps its present value: "column" alone does not reset the wrap.
void applyFlexFlow(UIWidget& widget, const QXMLNodePtr& node)
{
    for (std::string word : words(node->value())) {
        stdext::toLowerCase(word);
        // The words are compared here before the parse functions see them, so an unknown word is
        // skipped and does not reach a setter as some default.
        if (word == "row" || word == "row-reverse" || word == "column" || word == "column-reverse")
            widget.setFlexDirection(UIWidget::parseFlexDirection(word));
        else if (word == "wrap" || word == "nowrap" || word == "wrap-reverse")
            widget.setFlexWrap(UIWidget::parseFlexWrap(word));
    }
}

// The flex factors read the whole text as a number first; other text goes through the float
// value form, which names the bad text.
float flexFactor(const QXMLNodePtr& node)
{
    const std::string& text = node->value();
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text and be finite. "1.5" passes; "2x" stops early, " 2" and
    // "+1" do not start as from_chars wants, and "inf" is read but is not finite, so these go to
    // the general read.
    if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(value))
        return value;
    return node->value<float>();
}

// The check repeats the two-step read; readsAs<float> alone would skip the first step and might
// judge a text differently from the setter call.
void readsFlexFactor(const QXMLNodePtr& node) { (void)flexFactor(node); }

// The same two steps for a whole number: "-1" is taken directly, while "1.5" stops at the dot and
// a number too large for int reports a range error, so both go to the general read.
int flexOrder(const QXMLNodePtr& node)
{
    const std::string& text = node->value();
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size())
        return value;
    return node->value<int>();
}

// The bits must not be 0, since applyEvents takes 0 to mean an unknown word.
constexpr std::pair<std::string_view, uint8_t> kEventListenerWords[] = {
    {"text-click", UIWidget::EventTextClick},
    {"text-hover", UIWidget::EventTextHover},
};

// Each known word makes its own setter call and unknown words are skipped without an error. The
// words are not lowered, so "Text-Click" is not recognised.
void applyEvents(UIWidget& widget, const QXMLNodePtr& node)
{
    for (const std::string& word : words(node->value()))
        if (const uint8_t bits = keyword(word, kEventListenerWords, 0))
            widget.setEventListener(bits);
}

void applyIcon(UIWidget& widget, const QXMLNodePtr& node)
{
    // Empty and absolute paths reach the setter as written. A relative one is resolved against the
    // source of the node that names it, so the node's source has to survive cloning and merging
    // for the icon to be found.
    const std::string path = node->value<std::string>();
    // A node without a source directory keeps the path as written.
    if (path.empty() || path.front() == '/' || node->source().find('/') == std::string::npos)
        widget.setIcon(path);
    else
        widget.setIcon(stdext::resolvePath(path, node->source()));
}

// One handler for four sides: the node's tag tells setPositionOffset which one is meant, so it has
// to be registered under the side's own name.
void applyPositionOffset(UIWidget& widget, const QXMLNodePtr& node)
{
    std::string text = node->value();
    stdext::trimSpaces(text);
    stdext::toLowerCase(text);
    widget.setPositionOffset(node->tag(), text);
}

// Any text other than the two words named here, "static" and misspellings included, gives Static;
// nothing is thrown, so the key needs no check.
void applyPosition(UIWidget& widget, const QXMLNodePtr& node)
{
    const std::string text = loweredValue(node);
    widget.setPositionType(text == "absolute"   ? PositionType::Absolute
                           : text == "relative" ? PositionType::Relative
                                                : PositionType::Static);
}

template<Fw::AnchorEdge Side>
void applyMargin(UIWidget& widget, const QXMLNodePtr& node)
{
    // Most margins are plain numbers: those are read where they are stored.
    const std::string& raw = node->rawValue();
    // A quoted text must go through value(), since the raw form still has its quotes. Other texts
    // are passed by reference, without making a string for each margin.
    if (!stdext::qxml::isQuoted(raw))
        widget.applyMarginText(Side, raw);
    else
        widget.applyMarginText(Side, node->value());
}

// Maps a tag, matched exactly, to what it does. The order of the rows has no effect: keys are
// applied in the order of the node's children. The tag must be unique, as the map keeps the first
// of two equal rows and drops the second without notice.
const absl::flat_hash_map<std::string_view, KeyEntry>& keyTable()
{
    // Filled once, on the first call, and then just read. That lets resolveBaseKey and
    // valueCheckOf hold references and iterators into it.
    static const absl::flat_hash_map<std::string_view, KeyEntry> table = {
        // Draw orders.
        {"background-draw-order", drawOrderKey<&UIWidget::setBackgroundDrawOrder>()},
        {"border-draw-order", drawOrderKey<&UIWidget::setBorderDrawOrder>()},
        {"icon-draw-order", drawOrderKey<&UIWidget::setIconDrawOrder>()},
        {"image-draw-order", drawOrderKey<&UIWidget::setImageDrawOrder>()},
        {"text-draw-order", drawOrderKey<&UIWidget::setTextDrawOrder>()},

        // Geometry.
        {"x", typed<int, &UIWidget::setX>()},
        {"y", typed<int, &UIWidget::setY>()},
        {"pos", typed<Point, &UIWidget::setPosition>()},
        {"width", [](UIWidget& w, const QXMLNodePtr& n) { w.setWidth(n->value()); }},
        {"height", [](UIWidget& w, const QXMLNodePtr& n) { w.setHeight(n->value()); }},
        {"min-width", [](UIWidget& w, const QXMLNodePtr& n) { w.setMinWidth(numberValue(n)); }},
        {"max-width", [](UIWidget& w, const QXMLNodePtr& n) { w.setMaxWidth(numberValue(n)); }},
        {"min-height", [](UIWidget& w, const QXMLNodePtr& n) { w.setMinHeight(numberValue(n)); }},
        {"max-height", [](UIWidget& w, const QXMLNodePtr& n) { w.setMaxHeight(numberValue(n)); }},
        {"rect", typed<Rect, &UIWidget::setRect>()},
        {"size", typed<Size, &UIWidget::setSize>()},
        {"fixed-size", typed<bool, &UIWidget::setFixedSize>()},
        {"min-size", typed<Size, &UIWidget::setMinSize>()},
        {"max-size", typed<Size, &UIWidget::setMaxSize>()},

        // Colour, shader, opacity, rotation.
        {"color", typed<Color, &UIWidget::setColor>()},
        {"shader", [](UIWidget& w, const QXMLNodePtr& n) { w.setShader(n->value<std::string>()); }},
        {"opacity", typed<float, &UIWidget::setOpacity>()},
        {"rotation", typed<float, &UIWidget::setRotation>()},

        // Background.
        {"background", typed<Color, &UIWidget::setBackgroundColor>()},
        {"background-color", typed<Color, &UIWidget::setBackgroundColor>()},
        {"background-offset-x", typed<int, &UIWidget::setBackgroundOffsetX>()},
        {"background-offset-y", typed<int, &UIWidget::setBackgroundOffsetY>()},
        {"background-offset", typed<Point, &UIWidget::setBackgroundOffset>()},
        {"background-width", typed<int, &UIWidget::setBackgroundWidth>()},
        {"background-height", typed<int, &UIWidget::setBackgroundHeight>()},
        {"background-size", typed<Size, &UIWidget::setBackgroundSize>()},
        {"background-rect", typed<Rect, &UIWidget::setBackgroundRect>()},

        // Icon.
        {"icon", applyIcon},
        {"icon-source", applyIcon},
        {"icon-color", typed<Color, &UIWidget::setIconColor>()},
        {"icon-offset-x", typed<int, &UIWidget::setIconOffsetX>()},
        {"icon-offset-y", typed<int, &UIWidget::setIconOffsetY>()},
        {"icon-offset", typed<Point, &UIWidget::setIconOffset>()},
        {"icon-width", typed<int, &UIWidget::setIconWidth>()},
        {"icon-height", typed<int, &UIWidget::setIconHeight>()},
        {"icon-size", typed<Size, &UIWidget::setIconSize>()},
        {"icon-rect", typed<Rect, &UIWidget::setIconRect>()},
        {"icon-clip", typed<Rect, &UIWidget::setIconClip>()},
        {"icon-align",
         [](UIWidget& w, const QXMLNodePtr& n) { w.setIconAlign(Fw::translateAlignment(n->value())); }},

        // States and behaviour.
        {"enabled", typed<bool, &UIWidget::setEnabled>()},
        {"visible", typed<bool, &UIWidget::setVisible>()},
        {"visibility", [](UIWidget& w, const QXMLNodePtr& n) { w.setVisible(n->value() == "visible"); }},
        {"checked", typed<bool, &UIWidget::setChecked>()},
        {"draggable", typed<bool, &UIWidget::setDraggable>()},
        {"on", typed<bool, &UIWidget::setOn>()},
        {"focusable", typed<bool, &UIWidget::setFocusable>()},
        {"auto-focus",
         [](UIWidget& w, const QXMLNodePtr& n) { w.setAutoFocusPolicy(Fw::translateAutoFocusPolicy(n->value())); }},
        {"phantom", typed<bool, &UIWidget::setPhantom>()},
        {"pointer-events", [](UIWidget& w, const QXMLNodePtr& n) { w.setPhantom(n->value() == "none"); }},
        {"clipping", typed<bool, &UIWidget::setClipping>()},

        // Borders.
        {"border", {applyBorderShorthand, [](const QXMLNodePtr& n) { (void)readBorderShorthand(n); }}},
        {"border-width", [](UIWidget& w, const QXMLNodePtr& n) { w.setBorderWidth(numberValue(n)); }},
        {"border-width-top", [](UIWidget& w, const QXMLNodePtr& n) { w.setBorderWidthTop(numberValue(n)); }},
        {"border-top-width", [](UIWidget& w, const QXMLNodePtr& n) { w.setBorderWidthTop(numberValue(n)); }},
        {"border-width-right", [](UIWidget& w, const QXMLNodePtr& n) { w.setBorderWidthRight(numberValue(n)); }},
        {"border-right-width", [](UIWidget& w, const QXMLNodePtr& n) { w.setBorderWidthRight(numberValue(n)); }},
        {"border-width-bottom", [](UIWidget& w, const QXMLNodePtr& n) { w.setBorderWidthBottom(numberValue(n)); }},
        {"border-bottom-width", [](UIWidget& w, const QXMLNodePtr& n) { w.setBorderWidthBottom(numberValue(n)); }},
        {"border-width-left", [](UIWidget& w, const QXMLNodePtr& n) { w.setBorderWidthLeft(numberValue(n)); }},
        {"border-left-width", [](UIWidget& w, const QXMLNodePtr& n) { w.setBorderWidthLeft(numberValue(n)); }},
        {"border-color", typed<Color, &UIWidget::setBorderColor>()},
        {"border-color-top", typed<Color, &UIWidget::setBorderColorTop>()},
        {"border-color-right", typed<Color, &UIWidget::setBorderColorRight>()},
        {"border-color-bottom", typed<Color, &UIWidget::setBorderColorBottom>()},
        {"border-color-left", typed<Color, &UIWidget::setBorderColorLeft>()},

        // Margins and padding.
        {"margin-top", applyMargin<Fw::AnchorTop>},
        {"margin-right", applyMargin<Fw::AnchorRight>},
        {"margin-bottom", applyMargin<Fw::AnchorBottom>},
        {"margin-left", applyMargin<Fw::AnchorLeft>},
        {"margin", applyMarginShorthand},
        {"padding-top", [](UIWidget& w, const QXMLNodePtr& n) { w.setPaddingTop(numberValue(n)); }},
        {"padding-right", [](UIWidget& w, const QXMLNodePtr& n) { w.setPaddingRight(numberValue(n)); }},
        {"padding-bottom", [](UIWidget& w, const QXMLNodePtr& n) { w.setPaddingBottom(numberValue(n)); }},
        {"padding-left", [](UIWidget& w, const QXMLNodePtr& n) { w.setPaddingLeft(numberValue(n)); }},
        {"padding", applyPaddingShorthand},

        // CSS positioning and flow.
        {"top", applyPositionOffset},
        {"bottom", applyPositionOffset},
        {"left", applyPositionOffset},
        {"right", applyPositionOffset},
        {"display", {applyDisplay, [](const QXMLNodePtr& n) { (void)readDisplay(n); }}},
        {"position", applyPosition},
        {"float", [](UIWidget& w, const QXMLNodePtr& n) { w.setFloat(keyword(loweredValue(n), kFloatWords, 0)); }},
        {"clear", [](UIWidget& w, const QXMLNodePtr& n) { w.setClear(keyword(loweredValue(n), kClearWords, 0)); }},
        // The only keyword key that keeps its letter case.
        {"justify-items",
         [](UIWidget& w, const QXMLNodePtr& n) { w.setJustifyItems(keyword(n->value(), kJustifyItemsWords, 0)); }},
        {"line-height", [](UIWidget& w, const QXMLNodePtr& n) { w.setLineHeight(n->value()); }},
        {"overflow", [](UIWidget& w, const QXMLNodePtr& n) { w.setOverflow(n->value()); }},

        // Flexbox.
        {"flex-direction",
         [](UIWidget& w, const QXMLNodePtr& n) { w.setFlexDirection(UIWidget::parseFlexDirection(n->value())); }},
        {"flex-wrap", [](UIWidget& w, const QXMLNodePtr& n) { w.setFlexWrap(UIWidget::parseFlexWrap(n->value())); }},
        {"flex-flow", applyFlexFlow},
        {"justify-content",
         [](UIWidget& w, const QXMLNodePtr& n) { w.setJustifyContent(UIWidget::parseJustifyContent(n->value())); }},
        {"align-items",
         [](UIWidget& w, const QXMLNodePtr& n) { w.setAlignItems(UIWidget::parseAlignItems(n->value())); }},
        {"align-content",
         [](UIWidget& w, const QXMLNodePtr& n) { w.setAlignContent(UIWidget::parseAlignContent(n->value())); }},
        {"gap",
         [](UIWidget& w, const QXMLNodePtr& n) {
             // Parsed once and used for both axes: the key takes a single value, and separate row
             // and column gaps need "row-gap" and "column-gap".
             const int gap = UIWidget::parseGap(n->value());
             w.setGap(gap, gap);
         }},
        {"row-gap", [](UIWidget& w, const QXMLNodePtr& n) { w.setRowGap(UIWidget::parseGap(n->value())); }},
        {"column-gap", [](UIWidget& w, const QXMLNodePtr& n) { w.setColumnGap(UIWidget::parseGap(n->value())); }},
        {"flex", [](UIWidget& w, const QXMLNodePtr& n) { w.parseFlexShorthand(n->value()); }},
        {"flex-grow", {[](UIWidget& w, const QXMLNodePtr& n) { w.setFlexGrow(flexFactor(n)); }, readsFlexFactor}},
        {"flex-shrink", {[](UIWidget& w, const QXMLNodePtr& n) { w.setFlexShrink(flexFactor(n)); }, readsFlexFactor}},
        {"flex-basis",
         [](UIWidget& w, const QXMLNodePtr& n) { w.setFlexBasis(UIWidget::parseFlexBasis(n->value())); }},
        {"order", {[](UIWidget& w, const QXMLNodePtr& n) { w.setOrder(flexOrder(n)); }, [](const QXMLNodePtr& n) { (void)flexOrder(n); }}},
        {"align-self",
         [](UIWidget& w, const QXMLNodePtr& n) { w.setAlignSelf(UIWidget::parseAlignSelf(n->value())); }},

        // Layout and events.
        {"layout", [](UIWidget& w, const QXMLNodePtr& n) { w.parseLayoutKey(n); }},
        {"events", applyEvents},
    };
    return table;
}

// The typed keys of the text and image parsers (uiwidgettext.cpp, uiwidgetimage.cpp), which read
// them in their own passes: the same reads, for the checks.
const absl::flat_hash_map<std::string_view, ValueCheck>& textAndImageChecks()
{
    // Kept apart from the key table because a row there is also run as a base key, and these keys
    // belong to other passes. The type in a row has to follow the type its parser reads, or the
    // check would pass values the parser refuses.
    static const absl::flat_hash_map<std::string_view, ValueCheck> table = {
        {"ttf-font-size", readsAs<int>},
        {"ttf-stroke-width", readsAs<int>},
        {"text-offset", readsAs<Point>},
        {"text-wrap", readsAs<bool>},
        {"text-auto-resize", readsAs<bool>},
        {"text-horizontal-auto-resize", readsAs<bool>},
        {"text-vertical-auto-resize", readsAs<bool>},
        {"text-only-upper-case", readsAs<bool>},
        {"font-scale", readsAs<float>},
        {"text-overflow-length", readsAs<uint16_t>},

        {"image-smooth", readsAs<bool>},
        {"image-offset-x", readsAs<int>},
        {"image-offset-y", readsAs<int>},
        {"image-offset", readsAs<Point>},
        {"image-width", readsAs<int>},
        {"image-height", readsAs<int>},
        {"image-size", readsAs<Size>},
        {"image-rect", readsAs<Rect>},
        {"image-clip", readsAs<Rect>},
        {"image-fixed-ratio", readsAs<bool>},
        {"image-repeated", readsAs<bool>},
        {"image-color", readsAs<Color>},
        {"image-border-top", readsAs<int>},
        {"image-border-right", readsAs<int>},
        {"image-border-bottom", readsAs<int>},
        {"image-border-left", readsAs<int>},
        {"image-border", readsAs<int>},
        {"image-auto-resize", readsAs<bool>},
        {"image-individual-animation", readsAs<bool>},
    };
    return table;
}

// Finds the check for a tag wherever the key is handled. Null means there is nothing to check,
// both for an unknown tag and for a known key that has no check.
ValueCheck valueCheckOf(std::string_view tag)
{
    // A key found here settles the matter even when its check is null; the later lookups are for
    // tags the key table does not hold.
    if (const auto it = keyTable().find(tag); it != keyTable().end())
        return it->second.check;
    // Has no row in the key table because runBaseKey handles it by kind, so its bool read is named
    // here.
    if (tag == "inherit-text")
        return readsAs<bool>;
    if (const auto it = textAndImageChecks().find(tag); it != textAndImageChecks().end())
        return it->second;
    return nullptr;
}

} // namespace

// Not a test for whether a key exists: "width" is a valid key and still gives false.
bool UIWidget::hasStyleValueCheck(std::string_view tag) { return valueCheckOf(tag) != nullptr; }

// Empty text means no error was found, which covers a null node and a key without a check as well
// as a readable value. No widget is involved, so a sheet can be checked before anything is built
// from it.
std::string UIWidget::styleValueError(const QXMLNodePtr& node)
{
    const ValueCheck check = node ? valueCheckOf(node->tag()) : nullptr;
    if (!check)
        return {};
    try {
        // Runs the key's read alone. The exception caught below is the one that would end
        // applyStyle's walk for a widget using this value.
        check(node);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Needs m_htmlNode to be set, as it is used without a test; runBaseKey calls this after asking
// isOnHtml.
void UIWidget::inheritHtmlText()
{
    // Held: the handler may drop the widget's node or destroy the widget.
    const UIWidgetPtr self = static_self_cast();
    const UIHtmlNodePtr htmlNode = m_htmlNode;
    // A copy taken before any script runs, so the handler and setText get the same text even if
    // the handler changes the node.
    const std::string text = htmlNode->getTextContent();
    // Text that starts with an expression is offered to the script handler with its document's
    // module. Without a module there is no call and the text is set as it stands.
    if (htmlNode->startsWithExpression())
        if (const std::optional<std::string> module = lookupHtmlDocumentModule(m_htmlDocumentId))
            callLuaField("__applyOrBindHtmlAttribute", std::string("*text"), text, false, *module,
                         htmlNode->getOuterHTML());
    // The handler may have destroyed the widget; the reference held above keeps the object alive,
    // but its text and children must no longer be touched.
    if (isDestroyed())
        return;
    setText(text);
    destroyChildren();
}

// Depends on the tag alone and not on a widget, so the answer can be stored in a plan and used for
// many widgets.
UIStyleKeyPlan::BaseKey UIWidget::resolveBaseKey(std::string_view tag)
{
    using Kind = UIStyleKeyPlan::BaseKeyKind;
    if (tag == "inherit-text")
        return {Kind::InheritText, nullptr};
    // Matches by prefix, so "anchors.top" and its like need no rows; the key carries no handler
    // and the whole node goes to applyAnchorStyle.
    if (tag.starts_with("anchors."))
        return {Kind::Anchor, nullptr};
    const auto& table = keyTable();
    const auto it = table.find(tag);
    // Not an error: "id", the text and image keys and the "@" and "&" keys also end here, and
    // other passes read them.
    if (it == table.end())
        return {};
    // "size" gets a kind of its own because whether it applies depends on the widget, which is not
    // known until runBaseKey.
    return {tag == "size" ? Kind::Size : Kind::Setter, it->second.apply};
}

// Returns false to make parseBaseStyle stop the walk. With the keys "color", "size", "margin" in
// that order, an HTML widget takes the colour and neither of the others. A key may run scripts
// that destroy the widget, so the caller tests isDestroyed before each key.
bool UIWidget::runBaseKey(const UIStyleKeyPlan::BaseKey& key, const QXMLNodePtr& node)
{
    using Kind = UIStyleKeyPlan::BaseKeyKind;
    switch (key.kind) {
    case Kind::None: break;
    case Kind::Size:
        // The HTML layer sizes its widgets itself: a size key ends the base keys of the node there.
        if (isOnHtml())
            return false;
        key.handler(*this, node);
        break;
    // The handler may be called for Setter and Size alone; the other kinds come from
    // resolveBaseKey without one.
    case Kind::Setter: key.handler(*this, node); break;
    case Kind::InheritText:
        // The widget shows its element's text instead of widgets of its own; on a widget not built
        // from HTML the key does nothing.
        if (isOnHtml() && node->value<bool>())
            inheritHtmlText();
        break;
    case Kind::Anchor: applyAnchorStyle(node); break;
    }
    // Also reached by keys that did nothing, such as an unknown tag, so these do not cut the walk
    // short.
    return true;
}

// The way for nodes without a plan, which looks each tag up on every application. Planned nodes
// skip the lookup, but both use resolveBaseKey and runBaseKey and so behave alike.
bool UIWidget::applyBaseKey(const QXMLNodePtr& node)
{
    return runBaseKey(resolveBaseKey(node->tag()), node);
}

// Walks the style once so that later applications can skip the lookups. The plan stores positions,
// so the style must not gain, lose or reorder children while it is in use. It must not hold "!"
// keys either: applyStyle does not evaluate those on a planned node, and they are not looked for
// here.
UIStyleKeyPlanPtr UIWidget::makeStyleKeyPlan(const QXMLNodePtr& style)
{
    auto plan = std::make_shared<UIStyleKeyPlan>();
    plan->style = style;
    const QXMLNodeList& all = style->allChildren();
    // The position counts null children too, because parseBaseStyle uses it to index the full
    // list. With a null node, "id" and "color", the colour is stored under 2.
    for (size_t i = 0; i < all.size(); ++i) {
        const QXMLNode& node = *all[i];
        if (node.isNull())
            continue;
        const std::string_view tag = node.tag();
        // When this stays false, parseBaseStyle skips its first walk, so missing a prefix here
        // would silently leave handlers or fields unset.
        plan->hasHandlersOrFields = plan->hasHandlersOrFields || tag.starts_with('@') || tag.starts_with('&');
        plan->hasImageKeys = plan->hasImageKeys || tag.starts_with("image-");
        if (mayBeTextKey(tag))
            plan->textKeys.push_back(i);
        // Lets onStyleApply skip the search for an id that is not there.
        plan->hasId = plan->hasId || tag == "id";
        // Added in the order of the children, so a later key still overrides an earlier one:
        // "margin" followed by "margin-left" ends with the left margin of its own. Tags that are
        // no base key are left out.
        if (const UIStyleKeyPlan::BaseKey key = resolveBaseKey(tag); key.kind != UIStyleKeyPlan::BaseKeyKind::None)
            plan->baseKeys.push_back({i, key});
    }
    return plan;
}
