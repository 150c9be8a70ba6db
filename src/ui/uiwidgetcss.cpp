// The CSS values a widget carries for the HTML layout: display, float, clear, justify-items, the
// positioned offsets, line height and overflow, the flex container and item values with their keyword
// parsers, the margin words, the text listener bits and the icon geometry setters.
#include "ui/uiwidget.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/stringutils.h"
#include "ui/uidefinitions.h"
#include "script/luainterface.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uimanager.h"

namespace {

constexpr float kFlexEpsilon = 0.000001f;

int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string lowered(std::string text)
{
    stdext::toLowerCase(text);
    return text;
}

std::string trimmedLower(std::string text)
{
    stdext::trimSpaces(text);
    stdext::toLowerCase(text);
    return text;
}

// "auto" in any case, spaces around it allowed.
bool isAutoWord(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    constexpr std::string_view kAuto = "auto";
    return text.size() == kAuto.size() && std::equal(text.begin(), text.end(), kAuto.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// The decimal number at the start of the text; false when there is none.
bool leadingNumber(std::string_view text, float& out, size_t* used = nullptr)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || !std::isfinite(out))
        return false;
    if (used)
        *used = static_cast<size_t>(end - text.data());
    return true;
}

// The whole text is one decimal number.
bool wholeNumber(std::string_view text, float& out)
{
    size_t used = 0;
    return leadingNumber(text, out, &used) && used == text.size();
}

} // namespace

// ---- Display, flow and offsets ----

// An auto size the display turned into one its content gives reads as auto again, for the display
// the box is given next.
SizeMode UIWidget::askedSizeMode(Axis axis) const
{
    const SizeSpec& sizeSpec = axis == Axis::Width ? m_widthSpec : m_heightSpec;
    if (sizeSpec.mode == SizeMode::FitContent && m_htmlNode &&
        trimmedLower(m_htmlNode->getStyle(axis == Axis::Width ? "width" : "height")) == "auto")
        return SizeMode::Auto;
    return sizeSpec.mode;
}

void UIWidget::forgetPlacesOfDisplay(DisplayType old)
{
    recollapseRunsBeside();
    // Out of a flex kind, the places its flex layout gave the children are no places in the flow.
    if (isFlexDisplay(old) && !isFlexDisplay(m_display) && !isDestroyed()) {
        const UIWidgetList children = this->children();
        for (const UIWidgetPtr& child : children)
            if (child && !child->isDestroyed() && child->m_inHtmlLayout)
                child->scheduleHtmlUpdate(FlagHtmlLayoutDirty);
    }
}

void UIWidget::layOutAsBuilt()
{
    if (isDestroyed() || !isOnHtml())
        return;
    // The parent's measure read this widget as it was laid out.
    recheckHtmlContentRunAt(*this);
    if (m_htmlNode->getHtmlNodeType() == 1) {
        scheduleHtmlUpdate(FlagHtmlSizeDirty);
        scheduleHtmlUpdate(FlagHtmlLayoutDirty);
        return;
    }
    m_tableWidthMemo = {};
    m_tableHeightMemo = {};
    bool pending = false;
    for (const Axis axis : {Axis::Width, Axis::Height}) {
        SizeSpec& sizeSpec = axis == Axis::Width ? m_widthSpec : m_heightSpec;
        SizeMode mode = askedSizeMode(axis);
        if (mode != SizeMode::Auto && mode != SizeMode::FitContent && mode != SizeMode::Percent)
            continue;
        if (m_positionType == PositionType::Absolute && mode == SizeMode::Auto)
            mode = SizeMode::FitContent;
        SizeSpec asBuilt;
        asBuilt.value = sizeSpec.value;
        asBuilt.resolved = -1;
        asBuilt.generation = 0;
        if (mode == SizeMode::Percent) {
            asBuilt.mode = mode;
            asBuilt.pending = m_display != DisplayType::Inline;
        } else if (mode == SizeMode::Auto && axis == Axis::Width && isBlockLevelDisplay(m_display)) {
            asBuilt.mode = mode;
            asBuilt.pending = static_cast<bool>(m_parent);
        } else {
            asBuilt.mode = SizeMode::FitContent;
            asBuilt.pending = true;
        }
        sizeSpec = asBuilt;
        // An empty part of a table has no content to measure, and the table's layout reads its
        // rectangle before its own turn: the one its old display gave would count as its content's.
        // Built empty, it has none until its own turn gives it its paddings.
        if (isTablePartDisplay(m_display) && !hasChildren() && m_text.empty()) {
            if (axis == Axis::Width && m_rect.width() > 0)
                setWidthPx(0);
            else if (axis == Axis::Height && m_rect.height() > 0)
                setHeightPx(0);
            if (isDestroyed())
                return;
        }
        pending = pending || asBuilt.pending;
    }
    if (pending || isFlexDisplay(m_display) || m_display == DisplayType::Table)
        scheduleHtmlUpdate(FlagHtmlSizeDirty);
    scheduleHtmlUpdate(FlagHtmlLayoutDirty);
}

void UIWidget::layOutSubtreeAsBuilt()
{
    // Depth first, each box before its children: the order a build queues them in, so that each
    // box's turn comes before the turns of what it holds. Held: marking runs no handler, but the
    // list is walked by a stack of its own.
    std::vector<UIWidgetPtr> pending{static_self_cast()};
    while (!pending.empty()) {
        const UIWidgetPtr widget = std::move(pending.back());
        pending.pop_back();
        if (widget->isDestroyed() || !widget->isOnHtml() || !widget->m_inHtmlLayout)
            continue;
        // Queued before its box (appended into it just before), it would be laid out against the
        // box's old size.
        widget->moveHtmlTurnToEnd();
        // Its anchors were made for the old display: until its own turn places it again, a layout
        // of its parent would stretch it (a row of a table) or line it up as it stood.
        widget->clearAnchors();
        widget->layOutAsBuilt();
        const UIWidgetList& children = widget->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it)
                pending.push_back(*it);
    }
}

void UIWidget::setDisplay(DisplayType display)
{
    // Scripts pass any 8-bit number; the display classes know the named values only.
    if (static_cast<uint8_t>(display) > static_cast<uint8_t>(DisplayType::Inherit) || display == m_display)
        return;
    const DisplayType old = m_display;
    m_display = display;
    noteFlowChange();
    const bool wasVisible = isExplicitlyVisible();
    if (display == DisplayType::None)
        setVisible(false);
    else if (old == DisplayType::None)
        setVisible(true);
    if (isDestroyed())
        return;
    // A box hidden before it lost its display (or shown before it got one back) changes the flow
    // all the same: the measures above it count the boxes that have a display.
    const bool shownOrHidden = display == DisplayType::None || old == DisplayType::None;
    const bool visibilityKept = wasVisible == isExplicitlyVisible();
    // The sizes alone do not tell: an edit below a content-sized box makes it wait for its measure
    // again, and a box of no content (an empty table) has an empty rectangle once laid out.
    const bool laidOut =
        m_htmlTurnTaken || m_widthSpec.resolved >= 0 || m_heightSpec.resolved >= 0 || !m_rect.isEmpty();
    if (display == DisplayType::None || !isOnHtml()) {
        scheduleHtmlUpdate(FlagHtmlLayoutDirty);
        if (laidOut && isOnHtml() && !isDestroyed())
            forgetPlacesOfDisplay(old);
        if (shownOrHidden && visibilityKept && !isDestroyed())
            noteMeasuredChange(true);
        return;
    }
    // Hiding or showing did this already; any other change of display stacks or lines the box up
    // differently, which the content-sized boxes above it measure, as after an append.
    const bool refreshAncestors = old != DisplayType::None || visibilityKept;
    if (!laidOut && old != DisplayType::None) {
        // A box the pass has not reached yet (one being built) waits with its subtree as it is, and
        // takes the size its new display asks for. A build styles a run before the box after it:
        // its blank at that edge was kept against the box as an inline one.
        scheduleHtmlUpdate(FlagHtmlLayoutDirty);
        if (isInlineLevelDisplay(old) != isInlineLevelDisplay(display))
            recollapseRunsBeside();
        if (isDestroyed())
            return;
        layOutAsBuilt();
        if (refreshAncestors && !isDestroyed())
            noteMeasuredChange(true);
        return;
    }
    // Shown as another kind, or shown again after a change made while it was hidden, the box is
    // laid out as one built with its display: the sizes and places its old display gave, to it and
    // to everything it holds, are none of the new one's. The content-sized boxes above it are
    // queued first, as a build queues a box before what it holds.
    if (refreshAncestors)
        noteMeasuredChange(true);
    if (laidOut && !isDestroyed())
        forgetPlacesOfDisplay(old);
    if (!isDestroyed())
        layOutSubtreeAsBuilt();
}

void UIWidget::setFloat(uint8_t floatType)
{
    m_floatType = floatType;
    noteFlowChange();
    // The measures above count the boxes in the flow, and a mark already set would forget nothing.
    if (isOnHtml())
        forgetHtmlMeasure(*this);
    scheduleHtmlUpdate(FlagHtmlLayoutDirty);
}

void UIWidget::setClear(uint8_t clearType)
{
    m_clearType = clearType;
    scheduleHtmlUpdate(FlagHtmlLayoutDirty);
}

void UIWidget::setJustifyItems(uint8_t justifyItems)
{
    m_justifyItems = justifyItems;
    scheduleHtmlUpdate(FlagHtmlLayoutDirty);
}

void UIWidget::setPositionOffset(std::string_view side, std::string_view cssLength)
{
    // Takes effect at the widget's next geometry and placement passes; nothing is marked.
    std::string text(cssLength);
    const SizeSpec length = readCssLength(text);
    SizeSpec* offset = side == "top"      ? &m_positionTop
                       : side == "right"  ? &m_positionRight
                       : side == "bottom" ? &m_positionBottom
                       : side == "left"   ? &m_positionLeft
                                          : nullptr;
    if (!offset)
        return;
    offset->mode = length.mode;
    offset->value = length.value;
    // Other units wait for the absolute geometry to resolve them.
    offset->resolved = length.mode == SizeMode::Px ? length.value : 0;
}

SizeSpec UIWidget::getPositionOffset(std::string_view side) const
{
    if (side == "top")
        return m_positionTop;
    if (side == "right")
        return m_positionRight;
    if (side == "bottom")
        return m_positionBottom;
    if (side == "left")
        return m_positionLeft;
    return {};
}

void UIWidget::setLineHeight(std::string_view cssLength)
{
    std::string text(cssLength);
    SizeSpec length = readCssLength(text);
    length.resolved = length.value;
    length.generation = 0;
    length.pending = true;
    m_lineHeightSpec = length;
}

void UIWidget::setOverflow(std::string_view text)
{
    // Any word CSS does not name shows the overflow, as "visible" does.
    const std::string word = trimmedLower(std::string(text));
    const OverflowType value = word == "hidden" ? OverflowType::Hidden
                               : word == "scroll" ? OverflowType::Scroll
                               : word == "auto"   ? OverflowType::Auto
                               : word == "clip"   ? OverflowType::Clip
                                                  : OverflowType::Visible;
    if (value != std::exchange(m_overflow, value) && value == OverflowType::Scroll) {
        setClipping(true);
        addOverflowScrollBar();
        return;
    }
    setClipping(value == OverflowType::Hidden || value == OverflowType::Scroll || value == OverflowType::Clip);
}

void UIWidget::addOverflowScrollBar()
{
    // The script methods below may destroy this widget or the bar; both stay objects meanwhile.
    const UIWidgetPtr self = weak_from_this().expired() ? nullptr : static_self_cast();
    const UIWidgetPtr bar = g_ui.createWidget("VerticalScrollBar", nullptr);
    if (!bar)
        return;
    bar->setDisplay(m_display);
    bar->m_inHtmlLayout = false;
    if (m_parent)
        m_parent->insertChild(getChildIndex() + 1, bar);
    callLuaField("setVerticalScrollBar", bar);
    if (isDestroyed() || bar->isDestroyed())
        return;
    bar->addAnchor(Fw::AnchorTop, m_id, Fw::AnchorTop);
    bar->addAnchor(Fw::AnchorRight, m_id, Fw::AnchorRight);
    bar->addAnchor(Fw::AnchorBottom, m_id, Fw::AnchorBottom);
    bar->callLuaField("setStep", 48);
    if (!bar->isDestroyed())
        bar->callLuaField("setPixelsScroll", true);
}

// ---- Margins given as words ----

void UIWidget::applyMarginText(Fw::AnchorEdge side, std::string_view text)
{
    // Every styled row reads its margins: the word is recognised in place, with no copy to lower.
    if (!isAutoWord(text)) {
        const int margin = clampToInt(stdext::toNumber(text));
        switch (side) {
        case Fw::AnchorTop: setMarginTop(margin); break;
        case Fw::AnchorBottom: setMarginBottom(margin); break;
        case Fw::AnchorLeft: setMarginLeft(margin); break;
        case Fw::AnchorRight: setMarginRight(margin); break;
        default: break;
        }
        return;
    }
    // The side is zero while it is auto; the marking setter runs the layout update.
    switch (side) {
    case Fw::AnchorTop:
        m_marginTop = 0;
        setMarginTopAuto();
        break;
    case Fw::AnchorBottom:
        m_marginBottom = 0;
        setMarginBottomAuto();
        break;
    case Fw::AnchorLeft:
        m_marginLeft = 0;
        setMarginLeftAuto();
        break;
    case Fw::AnchorRight:
        m_marginRight = 0;
        setMarginRightAuto();
        break;
    default: break;
    }
}

// ---- Flex container values ----

void UIWidget::setFlexDirection(FlexDirection direction)
{
    if (std::exchange(m_flex.direction, direction) != direction)
        updateLayout();
}

void UIWidget::setFlexWrap(FlexWrap wrap)
{
    if (std::exchange(m_flex.wrap, wrap) != wrap)
        updateLayout();
}

void UIWidget::setJustifyContent(JustifyContent justify)
{
    if (std::exchange(m_flex.justifyContent, justify) != justify)
        updateLayout();
}

void UIWidget::setAlignItems(AlignItems align)
{
    if (std::exchange(m_flex.alignItems, align) != align)
        updateLayout();
}

void UIWidget::setAlignContent(AlignContent align)
{
    if (std::exchange(m_flex.alignContent, align) != align)
        updateLayout();
}

void UIWidget::setRowGap(int gap)
{
    gap = std::max(gap, 0);
    if (std::exchange(m_flex.rowGap, gap) != gap)
        updateLayout();
}

void UIWidget::setColumnGap(int gap)
{
    gap = std::max(gap, 0);
    if (std::exchange(m_flex.columnGap, gap) != gap)
        updateLayout();
}

void UIWidget::setGap(int rowGap, int columnGap)
{
    rowGap = std::max(rowGap, 0);
    columnGap = std::max(columnGap, 0);
    const bool changed = (std::exchange(m_flex.rowGap, rowGap) != rowGap) |
                         (std::exchange(m_flex.columnGap, columnGap) != columnGap);
    if (changed)
        updateLayout();
}

// ---- Flex item values ----

void UIWidget::setOrder(int order)
{
    if (std::exchange(m_flex.order, order) != order)
        updateParentLayout();
}

void UIWidget::setFlexGrow(float grow)
{
    if (!std::isfinite(grow))
        return;
    grow = std::max(grow, 0.0f);
    if (std::fabs(std::exchange(m_flex.grow, grow) - grow) >= kFlexEpsilon)
        updateParentLayout();
}

void UIWidget::setFlexShrink(float shrink)
{
    if (!std::isfinite(shrink))
        return;
    shrink = std::max(shrink, 0.0f);
    if (std::fabs(std::exchange(m_flex.shrink, shrink) - shrink) >= kFlexEpsilon)
        updateParentLayout();
}

void UIWidget::setFlexBasis(FlexBasis basis)
{
    if (!std::isfinite(basis.value))
        return;
    const FlexBasis old = std::exchange(m_flex.basis, basis);
    if (old.type != basis.type || std::fabs(old.value - basis.value) >= kFlexEpsilon)
        updateParentLayout();
}

void UIWidget::setAlignSelf(AlignSelf align)
{
    if (std::exchange(m_flex.alignSelf, align) != align)
        updateParentLayout();
}

// ---- Keyword parsers ----

FlexDirection UIWidget::parseFlexDirection(std::string text)
{
    text = lowered(std::move(text));
    if (text == "row-reverse")
        return FlexDirection::RowReverse;
    if (text == "column")
        return FlexDirection::Column;
    if (text == "column-reverse")
        return FlexDirection::ColumnReverse;
    return FlexDirection::Row;
}

FlexWrap UIWidget::parseFlexWrap(std::string text)
{
    text = lowered(std::move(text));
    if (text == "wrap")
        return FlexWrap::Wrap;
    if (text == "wrap-reverse")
        return FlexWrap::WrapReverse;
    return FlexWrap::NoWrap;
}

JustifyContent UIWidget::parseJustifyContent(std::string text)
{
    text = lowered(std::move(text));
    if (text == "flex-end" || text == "end" || text == "right")
        return JustifyContent::FlexEnd;
    if (text == "center")
        return JustifyContent::Center;
    if (text == "space-between")
        return JustifyContent::SpaceBetween;
    if (text == "space-around")
        return JustifyContent::SpaceAround;
    if (text == "space-evenly")
        return JustifyContent::SpaceEvenly;
    return JustifyContent::FlexStart;
}

AlignItems UIWidget::parseAlignItems(std::string text)
{
    text = lowered(std::move(text));
    if (text == "flex-start" || text == "start" || text == "top")
        return AlignItems::FlexStart;
    if (text == "flex-end" || text == "end" || text == "bottom")
        return AlignItems::FlexEnd;
    if (text == "center")
        return AlignItems::Center;
    if (text == "baseline")
        return AlignItems::Baseline;
    return AlignItems::Stretch;
}

AlignContent UIWidget::parseAlignContent(std::string text)
{
    text = lowered(std::move(text));
    if (text == "flex-start" || text == "start" || text == "top")
        return AlignContent::FlexStart;
    if (text == "flex-end" || text == "end" || text == "bottom")
        return AlignContent::FlexEnd;
    if (text == "center")
        return AlignContent::Center;
    if (text == "space-between")
        return AlignContent::SpaceBetween;
    if (text == "space-around")
        return AlignContent::SpaceAround;
    if (text == "space-evenly")
        return AlignContent::SpaceEvenly;
    return AlignContent::Stretch;
}

AlignSelf UIWidget::parseAlignSelf(std::string text)
{
    text = lowered(std::move(text));
    if (text == "auto")
        return AlignSelf::Auto;
    if (text == "flex-start" || text == "start" || text == "top")
        return AlignSelf::FlexStart;
    if (text == "flex-end" || text == "end" || text == "bottom")
        return AlignSelf::FlexEnd;
    if (text == "center")
        return AlignSelf::Center;
    if (text == "baseline")
        return AlignSelf::Baseline;
    return AlignSelf::Stretch;
}

int UIWidget::parseGap(std::string text)
{
    stdext::trimSpaces(text);
    if (text.empty() || lowered(text) == "normal")
        return 0;
    std::string_view number = text;
    if (number.ends_with("px"))
        number.remove_suffix(2);
    return clampToInt(stdext::toNumber(number));
}

FlexBasis UIWidget::parseFlexBasis(std::string text)
{
    text = trimmedLower(std::move(text));
    if (text == "auto")
        return {FlexBasis::Auto, 0.0f};
    if (text == "content")
        return {FlexBasis::Content, 0.0f};
    float number = 0.0f;
    if (text.ends_with("%")) {
        leadingNumber(std::string_view(text).substr(0, text.size() - 1), number);
        return {FlexBasis::Percent, number};
    }
    if (text.ends_with("px")) {
        leadingNumber(std::string_view(text).substr(0, text.size() - 2), number);
        return {FlexBasis::Length, number};
    }
    if (wholeNumber(text, number))
        return {FlexBasis::Length, number};
    return {FlexBasis::Auto, 0.0f};
}

void UIWidget::parseFlexShorthand(std::string_view text)
{
    std::vector<std::string> words;
    for (std::string word : stdext::splitString(text, " \t\r\n")) {
        stdext::trimSpaces(word);
        if (!word.empty())
            words.push_back(std::move(word));
    }
    if (words.empty())
        return;
    if (words.size() == 1) {
        const std::string word = lowered(words.front());
        if (word == "auto" || word == "none") {
            const float factor = word == "auto" ? 1.0f : 0.0f;
            setFlexGrow(factor);
            setFlexShrink(factor);
            setFlexBasis({FlexBasis::Auto, 0.0f});
            return;
        }
    }

    // A word that is not wholly a number is read again by the next value, so "30%" serves all three.
    size_t at = 0;
    float grow = 0.0f;
    leadingNumber(words[at], grow);
    float ignored = 0.0f;
    if (wholeNumber(words[at], ignored))
        ++at;
    float shrink = 1.0f;
    if (at < words.size()) {
        shrink = 0.0f;
        leadingNumber(words[at], shrink);
        if (wholeNumber(words[at], ignored))
            ++at;
    }
    const FlexBasis basis = at < words.size() ? parseFlexBasis(words[at]) : FlexBasis{FlexBasis::Length, 0.0f};
    setFlexGrow(grow);
    setFlexShrink(shrink);
    setFlexBasis(basis);
}

// ---- Icon geometry ----

void UIWidget::setIconWidth(int width)
{
    m_iconRect.setRight(clampToInt(int64_t(m_iconRect.left()) + width - 1));
    repaint();
}

void UIWidget::setIconHeight(int height)
{
    m_iconRect.setBottom(clampToInt(int64_t(m_iconRect.top()) + height - 1));
    repaint();
}

void UIWidget::setIconSize(const Size& size)
{
    m_iconRect.setRight(clampToInt(int64_t(m_iconRect.left()) + size.width() - 1));
    m_iconRect.setBottom(clampToInt(int64_t(m_iconRect.top()) + size.height() - 1));
    repaint();
}

void UIWidget::noteMarginOrBorderChange()
{
    if (m_positionType == PositionType::Absolute || !m_parent)
        return;
    if (m_parent->m_display == DisplayType::Flex || m_parent->m_display == DisplayType::InlineFlex)
        m_parent->scheduleHtmlUpdate(FlagHtmlSizeDirty);
    else if (isOnHtml() && m_parent->isOnHtml() && m_display != DisplayType::None && m_floatType == 0)
        noteMeasuredChange(false);
}
