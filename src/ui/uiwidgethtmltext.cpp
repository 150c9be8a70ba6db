// The text of a widget built from HTML: the CSS white-space handling of a new text, the size of the
// whole unwrapped text that content measurement reads, and the marks that make the layout pass size
// the widget and its content-sized ancestors again.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/stringutils.h"
#include "ui/uiwidget.h"

namespace {

constexpr int32_t kHtmlTextNode = 1;

enum class WhiteSpaceTreatment : uint8_t
{
    Collapse,
    KeepAll,
    KeepLineBreaks,
};

struct WhiteSpaceMode
{
    std::string_view name;
    bool wrap;
    bool autoResize;
    WhiteSpaceTreatment treatment;
};

// The first row also serves every value CSS does not name.
constexpr WhiteSpaceMode kWhiteSpaceModes[] = {
    {"normal", true, false, WhiteSpaceTreatment::Collapse},
    {"nowrap", false, true, WhiteSpaceTreatment::Collapse},
    {"pre", false, true, WhiteSpaceTreatment::KeepAll},
    {"pre-wrap", true, false, WhiteSpaceTreatment::KeepAll},
    {"pre-line", true, false, WhiteSpaceTreatment::KeepLineBreaks},
};

bool isCollapsibleBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The sibling just before (step -1) or after (step 1) the widget in its parent's flow is a text run
// or an inline box.
bool hasInlineNeighbour(const UIWidget& widget, int step)
{
    const UIWidgetPtr parent = widget.getParent();
    if (!parent)
        return false;
    // The widget's own index, not a search of the siblings: a flat page has a text run per row.
    const int index = widget.getChildIndex();
    if (index < 1)
        return false;
    const UIWidgetList& siblings = parent->getChildren();
    const ptrdiff_t at = ptrdiff_t(index) - 1 + step;
    if (at < 0 || at >= static_cast<ptrdiff_t>(siblings.size()))
        return false;
    const UIWidget& sibling = *siblings[static_cast<size_t>(at)];
    const DisplayType display = sibling.getDisplay();
    return sibling.isOnHtml() && (display == DisplayType::Inline || display == DisplayType::InlineBlock ||
                                  display == DisplayType::InlineFlex || display == DisplayType::InlineGrid);
}

// The sibling just before the widget is a text run whose last blank already parts the words.
bool followsBlank(const UIWidget& widget)
{
    const UIWidgetPtr parent = widget.getParent();
    const int index = widget.getChildIndex();
    if (!parent || index < 2)
        return false;
    const UIWidget& sibling = *parent->getChildren()[static_cast<size_t>(index - 2)];
    const UIHtmlNodePtr& node = sibling.getHtmlNode();
    const std::string& text = sibling.getText();
    return node && node->getHtmlNodeType() == kHtmlTextNode && !text.empty() && isCollapsibleBlank(text.back());
}

const WhiteSpaceMode& whiteSpaceMode(std::string_view name)
{
    for (const WhiteSpaceMode& mode : kWhiteSpaceModes)
        if (mode.name == name)
            return mode;
    return kWhiteSpaceModes[0];
}

// The run's text with its white space collapsed where it stands: white space at an end that meets
// an inline box there is the one blank that parts their words, as it is inside the run.
std::string collapsedRunText(const UIWidget& run, std::string text)
{
    const bool blankBefore = !text.empty() && isCollapsibleBlank(text.front()) && hasInlineNeighbour(run, -1) &&
                             !followsBlank(run);
    const bool blankAfter = !text.empty() && isCollapsibleBlank(text.back()) && hasInlineNeighbour(run, 1);
    stdext::collapseWhiteSpace(text, false);
    if (!text.empty()) {
        if (blankBefore)
            text.insert(text.begin(), ' ');
        if (blankAfter)
            text.push_back(' ');
    }
    return text;
}

std::string_view withoutEdgeBlanks(std::string_view text)
{
    while (!text.empty() && isCollapsibleBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isCollapsibleBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

TextWrapOptions& UIWidget::effectiveWrapOptions()
{
    // A text run of an element wraps as the element around it does.
    if (m_htmlNode && m_parent && m_htmlNode->getHtmlNodeType() == kHtmlTextNode)
        return m_parent->m_textWrapOptions;
    return m_textWrapOptions;
}

const TextWrapOptions& UIWidget::getEffectiveTextWrapOptions() const
{
    if (m_htmlNode && m_parent && m_htmlNode->getHtmlNodeType() == kHtmlTextNode)
        return m_parent->m_textWrapOptions;
    return m_textWrapOptions;
}

void UIWidget::applyHtmlText()
{
    const WhiteSpaceMode& mode = whiteSpaceMode(m_htmlNode->getStyle("white-space"));
    TextWrapOptions& options = effectiveWrapOptions();
    if (m_htmlNode->getStyle("overflow-wrap").empty())
        options.overflowWrap = TextWrapOptions::OverflowWrapNormal;
    if (m_htmlNode->getStyle("word-break").empty())
        options.wordBreak = TextWrapOptions::WordBreakNormal;
    setFlag(FlagTextWrap, mode.wrap);
    setFlag(FlagTextHorizontalAutoResize | FlagTextVerticalAutoResize, mode.autoResize);
    switch (mode.treatment) {
    case WhiteSpaceTreatment::Collapse: m_text = collapsedRunText(*this, std::move(m_text)); break;
    case WhiteSpaceTreatment::KeepAll: stdext::stripLeadingNewline(m_text); break;
    case WhiteSpaceTreatment::KeepLineBreaks:
        stdext::stripLeadingNewline(m_text);
        stdext::collapseWhiteSpace(m_text, true);
        break;
    }
    const Size naturalBefore = m_naturalTextSize;
    updateNaturalTextSize();
    if (layOutOwnTextIfSameSize(naturalBefore))
        return;
    // The layout pass lays the text out once it has sized the widget, but it never visits a widget
    // without a parent, and lays out no text once there is none: the old lines would stay drawn.
    if (!m_parent || !m_inHtmlLayout || m_text.empty())
        updateText();
    markHtmlTextChanged();
}

bool UIWidget::layOutOwnTextIfSameSize(const Size& naturalBefore)
{
    // A laid-out text run whose new text has the size of the old one, both whole and as laid out in
    // its rectangle, gives every measure above it what the old text gave: a price that changes in a
    // cell of a big table or a row of a long list lays out its own glyphs and nothing else.
    const bool laidOutRun = m_htmlNode && m_htmlNode->getHtmlNodeType() == kHtmlTextNode && m_parent && m_inHtmlLayout &&
                            m_font && !isDestroyed() && m_rect.width() > 0 &&
                            !hasFlag(FlagHtmlSizeDirty | FlagHtmlLayoutDirty);
    if (!laidOutRun || m_text.empty() || naturalBefore.width() <= 0 || naturalBefore != m_naturalTextSize)
        return false;
    const Size laidOutBefore = m_textSize;
    const Rect rectBefore = m_rect;
    updateText();
    return m_textSize == laidOutBefore && m_rect == rectBefore;
}

void UIWidget::dropBlankAfterRun()
{
    if (!m_htmlNode || m_htmlNode->getHtmlNodeType() != kHtmlTextNode || isDestroyed() || m_text.empty() ||
        !isCollapsibleBlank(m_text.front()) || !followsBlank(*this))
        return;
    if (whiteSpaceMode(m_htmlNode->getStyle("white-space")).treatment != WhiteSpaceTreatment::Collapse)
        return;
    m_text.erase(0, 1);
    updateNaturalTextSize();
    if (!m_parent || !m_inHtmlLayout || m_text.empty())
        updateText();
    markHtmlTextChanged();
}

void UIWidget::recollapseRunBlanks()
{
    if (!m_htmlNode || m_htmlNode->getHtmlNodeType() != kHtmlTextNode || isDestroyed() || isTextEdit() || m_text.empty())
        return;
    if (whiteSpaceMode(m_htmlNode->getStyle("white-space")).treatment != WhiteSpaceTreatment::Collapse)
        return;
    // The blanks at the ends of its text, which the collapse against its old neighbours kept or
    // dropped, are in its node's text.
    std::string source = m_htmlNode->getTextContent();
    if (hasFlag(FlagTextUpperCase))
        std::transform(source.begin(), source.end(), source.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    const std::string collapsed = collapsedRunText(*this, source);
    // A text a script gave the run alone, which its node does not hold, keeps what it has.
    if (collapsed == m_text || withoutEdgeBlanks(collapsed) != withoutEdgeBlanks(m_text))
        return;
    m_text = std::move(source);
    applyHtmlText();
}

void UIWidget::recollapseRunsBeside()
{
    const UIWidgetPtr parent = m_parent;
    const int index = getChildIndex();
    if (!parent || index < 1 || isDestroyed())
        return;
    // Held: laying a run out again may reach handlers that edit the children.
    const UIWidgetPtr before = parent->getChildByIndex(index - 1);
    const UIWidgetPtr after = parent->getChildByIndex(index + 1);
    for (const UIWidgetPtr& run : {before, after})
        if (run && run->m_parent == parent)
            run->recollapseRunBlanks();
}

bool UIWidget::isInlineInFlow(const UIWidget& child)
{
    if (!child.m_inHtmlLayout || child.m_display == DisplayType::None || child.m_positionType == PositionType::Absolute ||
        child.m_floatType != 0)
        return false;
    const DisplayType display = child.m_display;
    return (child.m_htmlNode && child.m_htmlNode->getHtmlNodeType() == kHtmlTextNode) || display == DisplayType::Inline ||
           display == DisplayType::InlineBlock || display == DisplayType::InlineFlex || display == DisplayType::InlineGrid;
}

void UIWidget::refitTextRuns()
{
    if (!isOnHtml() || isDestroyed() || m_textRunChildren == 0)
        return;
    // A run stands alone while no other run or inline box is in the flow beside it: only while the
    // flow holds two such at most can an edit have made one of them stand alone or share its line.
    int inFlow = 0;
    for (const UIWidgetPtr& child : m_childSlots)
        if (child && isInlineInFlow(*child) && ++inFlow > 2)
            return;
    for (const UIWidgetPtr& child : m_childSlots)
        if (child && child->m_htmlNode && child->m_htmlNode->getHtmlNodeType() == kHtmlTextNode)
            child->scheduleHtmlUpdate(FlagHtmlSizeDirty);
}

void UIWidget::updateNaturalTextSize()
{
    if (!m_htmlNode || !m_font)
        return;
    std::vector<Point> scratch;
    m_font->calculateGlyphsPositions(m_text, Fw::AlignTopLeft, scratch, &m_naturalTextSize);
}

void UIWidget::markHtmlTextChanged()
{
    if (!m_htmlNode || isDestroyed())
        return;
    scheduleHtmlUpdate(FlagHtmlSizeDirty);
    noteMeasuredChange(true);
}
