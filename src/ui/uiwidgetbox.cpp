// Display type, overflow, placement, side offsets, the grouped margin and padding setters, rectangle
// intersection and the event listeners: the widget operations scripts reach one by one.
#include <cmath>

#include "core/logger.h"
#include "text/alignment.h"
#include "ui/uiwidget.h"

namespace {

std::string lowerTrimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool overlaps(const Rect& area, const Rect& rect)
{
    return !(rect.right() < area.left() || rect.left() > area.right() || rect.bottom() < area.top() ||
             rect.top() > area.bottom());
}

} // namespace

void UIWidget::setDisplay(DisplayType display)
{
    const DisplayType old = m_display;
    if (display == old)
        return;
    m_display = display;
    if (display == DisplayType::None)
        setVisible(false);
    else if (old == DisplayType::None)
        setVisible(true);
    // The HTML layout pass that would follow belongs to widgets built from HTML, which have none yet.
}

void UIWidget::setConditionIf(bool condition)
{
    if (condition) {
        if (m_display != DisplayType::None)
            return;
        setDisplay(m_displayBeforeCondition);
        return;
    }
    if (m_display != DisplayType::None)
        m_displayBeforeCondition = m_display;
    setDisplay(DisplayType::None);
}

void UIWidget::setOverflow(std::string_view overflow)
{
    const std::string word = lowerTrimmed(overflow);
    if (word == "hidden")
        m_overflow = OverflowType::Hidden;
    else if (word == "scroll")
        m_overflow = OverflowType::Scroll;
    else if (word == "auto")
        m_overflow = OverflowType::Auto;
    else if (word == "clip")
        m_overflow = OverflowType::Clip;
    else
        m_overflow = OverflowType::Visible;
    repaint();
}

void UIWidget::setPlacement(std::string_view placement)
{
    m_placement = static_cast<uint32_t>(Fw::translateAlignment(std::string(placement)));
}

void UIWidget::setTop(int offset)
{
    m_positionOffsets[0] = offset;
    updateLayout();
}

void UIWidget::setBottom(int offset)
{
    m_positionOffsets[1] = offset;
    updateLayout();
}

void UIWidget::setLeft(int offset)
{
    m_positionOffsets[2] = offset;
    updateLayout();
}

void UIWidget::setRight(int offset)
{
    m_positionOffsets[3] = offset;
    updateLayout();
}

int UIWidget::getPositionOffset(Fw::AnchorEdge side) const
{
    switch (side) {
    case Fw::AnchorTop:
        return m_positionOffsets[0];
    case Fw::AnchorBottom:
        return m_positionOffsets[1];
    case Fw::AnchorLeft:
        return m_positionOffsets[2];
    case Fw::AnchorRight:
        return m_positionOffsets[3];
    default:
        return 0;
    }
}

void UIWidget::setMargin(int margin)
{
    m_marginTop = m_marginRight = m_marginBottom = m_marginLeft = margin;
    m_marginTopAuto = m_marginRightAuto = m_marginBottomAuto = m_marginLeftAuto = false;
    updateParentLayout();
}

void UIWidget::setMarginHorizontal(int margin)
{
    m_marginLeft = m_marginRight = margin;
    m_marginLeftAuto = m_marginRightAuto = false;
    updateParentLayout();
}

void UIWidget::setMarginVertical(int margin)
{
    m_marginTop = m_marginBottom = margin;
    m_marginTopAuto = m_marginBottomAuto = false;
    updateParentLayout();
}

void UIWidget::setPadding(int padding)
{
    m_paddingTop = m_paddingRight = m_paddingBottom = m_paddingLeft = padding;
    updateLayout();
}

void UIWidget::setPaddingHorizontal(int padding)
{
    m_paddingLeft = m_paddingRight = padding;
    updateLayout();
}

void UIWidget::setPaddingVertical(int padding)
{
    m_paddingTop = m_paddingBottom = padding;
    updateLayout();
}

bool UIWidget::intersects(const Rect& rect) const
{
    return overlaps(m_rect, rect);
}

bool UIWidget::intersectsMargin(const Rect& rect) const
{
    return overlaps(getMarginRect(), rect);
}

bool UIWidget::intersectsPadding(const Rect& rect) const
{
    return overlaps(getPaddingRect(), rect);
}

void UIWidget::setEventListener(uint8_t events)
{
    // The text-event regions are built by the text layer when it lays out clickable spans.
    if ((m_eventListeners & events) != 0)
        return;
    m_eventListeners |= events;
}

void UIWidget::setIconWidth(int width)
{
    setIconRect(Rect::fromCoords(m_iconRect.left(), m_iconRect.top(),
                                 static_cast<int>(static_cast<uint32_t>(m_iconRect.left()) + static_cast<uint32_t>(width) - 1u),
                                 m_iconRect.bottom()));
}

void UIWidget::setIconHeight(int height)
{
    setIconRect(Rect::fromCoords(m_iconRect.left(), m_iconRect.top(), m_iconRect.right(),
                                 static_cast<int>(static_cast<uint32_t>(m_iconRect.top()) + static_cast<uint32_t>(height) - 1u)));
}

void UIWidget::setIconSize(const Size& size)
{
    setIconWidth(size.width());
    setIconHeight(size.height());
}
