// Showing by condition, placement, side offsets, the grouped margin and padding setters and rectangle
// intersection: the widget operations scripts reach one by one.
#include <string>
#include <string_view>
#include <utility>

#include "core/logger.h"
#include "core/stringutils.h"
#include "text/alignment.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uihtmltable.h"
#include "ui/uiwidget.h"

namespace {

bool overlaps(const Rect& area, const Rect& rect)
{
    return !(rect.right() < area.left() || rect.left() > area.right() || rect.bottom() < area.top() ||
             rect.top() > area.bottom());
}

SizeSpec pixelOffset(int offset)
{
    SizeSpec sizeSpec;
    sizeSpec.mode = SizeMode::Px;
    sizeSpec.value = offset;
    sizeSpec.resolved = offset;
    return sizeSpec;
}

// The placement words and the alignment values they stand for; any other word is top-left.
constexpr std::pair<std::string_view, uint32_t> kPlacementWords[] = {
    {"auto", 0},           {"", 0},
    {"top-left", 5},       {"top-right", 6},
    {"bottom-left", 9},    {"bottom-right", 10},
    {"top-center", 20},    {"center-top", 20},
    {"bottom-center", 24}, {"center-bottom", 24},
    {"left-center", 33},   {"center-left", 33},
    {"right-center", 34},  {"center-right", 34},
    {"center", 48},        {"middle", 48},
};
constexpr uint32_t kUnknownPlacement = 5;

} // namespace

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

void UIWidget::setPlacement(std::string_view placement)
{
    std::string word(placement);
    stdext::trimSpaces(word);
    stdext::toLowerCase(word);
    uint32_t value = kUnknownPlacement;
    for (const auto& [keyword, keywordValue] : kPlacementWords)
        if (word == keyword) {
            value = keywordValue;
            break;
        }
    m_placement = value;
    // The measures above wrap no line before a placed box, and a mark already set would forget nothing.
    if (isOnHtml())
        forgetHtmlMeasure(*this);
    scheduleHtmlUpdate(FlagHtmlLayoutDirty);
}

void UIWidget::setTop(int offset)
{
    m_positionTop = pixelOffset(offset);
    updateLayout();
    scheduleHtmlUpdate(FlagHtmlSizeDirty);
    scheduleHtmlUpdate(FlagHtmlLayoutDirty);
}

void UIWidget::setBottom(int offset)
{
    m_positionBottom = pixelOffset(offset);
    updateLayout();
    scheduleHtmlUpdate(FlagHtmlSizeDirty);
    scheduleHtmlUpdate(FlagHtmlLayoutDirty);
}

void UIWidget::setLeft(int offset)
{
    m_positionLeft = pixelOffset(offset);
    updateLayout();
    scheduleHtmlUpdate(FlagHtmlSizeDirty);
    scheduleHtmlUpdate(FlagHtmlLayoutDirty);
}

void UIWidget::setRight(int offset)
{
    m_positionRight = pixelOffset(offset);
    updateLayout();
    scheduleHtmlUpdate(FlagHtmlSizeDirty);
    scheduleHtmlUpdate(FlagHtmlLayoutDirty);
}

void UIWidget::setMargin(int margin)
{
    m_marginTop = m_marginRight = m_marginBottom = m_marginLeft = margin;
    m_marginTopAuto = m_marginRightAuto = m_marginBottomAuto = m_marginLeftAuto = false;
    updateParentLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

void UIWidget::setMarginHorizontal(int margin)
{
    m_marginLeft = m_marginRight = margin;
    m_marginLeftAuto = m_marginRightAuto = false;
    updateParentLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

void UIWidget::setMarginVertical(int margin)
{
    m_marginTop = m_marginBottom = margin;
    m_marginTopAuto = m_marginBottomAuto = false;
    updateParentLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

// Side by side, as the padding keys of a sheet are applied: each side carries its padding into a
// size given in pixels or by the content.
void UIWidget::setPadding(int padding)
{
    setPaddingTop(padding);
    setPaddingRight(padding);
    setPaddingBottom(padding);
    setPaddingLeft(padding);
}

void UIWidget::setPaddingHorizontal(int padding)
{
    setPaddingRight(padding);
    setPaddingLeft(padding);
}

void UIWidget::setPaddingVertical(int padding)
{
    setPaddingTop(padding);
    setPaddingBottom(padding);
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

