// The item widget: its setters, style keys, corner texts and drawing.
#include "client/view/uiitem.h"

#include <fmt/format.h>

#include "app/gameconfig.h"
#include "client/things/thingtype.h"
#include "client/view/thingwidgetdraw.h"
#include "graphics/framebuffer.h"
#include "markup/qxmlnode.h"

namespace {

// One step of an 8-bit alpha is 1/255, about 0.0039, so a background of alpha 1 is still drawn and
// only a fully transparent one is skipped.
constexpr float kInvisible = 0.003f;
const Color kCountColor(0xffbfbfbfu);

} // namespace

UIItem::UIItem() { setDraggable(true); }
UIItem::~UIItem() = default;

// Thousands are cut, not rounded: 12999 gives "12K". Between 1000 and 9999 the remainder is padded
// to three digits, so 1005 reads "1,005" and not "1,5".
std::string UIItem::countText(int count)
{
    if (count < 1000)
        return std::to_string(count);
    if (count < 10000)
        return fmt::format("{},{:03d}", count / 1000, count % 1000);
    return fmt::format("{}K", count / 1000);
}

// The smaller unit is padded to two digits, and from one hour on the seconds are dropped: 3599
// gives "59m59", 3600 gives "1h00m", and 7384 leaves 184 seconds after two hours, so "2h03m".
std::string UIItem::durationText(uint32_t seconds)
{
    if (seconds < 60)
        return fmt::format("{}s", seconds);
    if (seconds < 3600)
        return fmt::format("{}m{:02}", seconds / 60, seconds % 60);
    return fmt::format("{}h{:02}m", seconds / 3600, seconds % 3600 / 60);
}

// Id 0 drops the item. Another id is written into the item already held, and a new one is created
// only when there is none.
void UIItem::setItemId(int id)
{
    m_itemId = id;
    m_displayCount = 0;
    if (id == 0)
        m_item.reset();
    else if (m_item)
        m_item->setId(static_cast<uint16_t>(id));
    else
        m_item = Item::create(static_cast<uint16_t>(id));
    // The widget keeps the shader name itself, so an item created just now gets a shader that was
    // set before it existed.
    if (m_item)
        thingwidget::applyShaderName(m_item.get(), m_shaderName);
    onItemChange();
}

// Without an item the count is not remembered, so the id has to be set first. The script hook runs
// either way.
void UIItem::setItemCount(int count)
{
    if (m_item)
        m_item->setCount(static_cast<uint16_t>(count));
    onItemChange();
}

void UIItem::setItem(const ItemPtr& item)
{
    m_item = item;
    // A display count belongs to the item it was set for; left in place it would hide the real
    // count of the next one.
    m_displayCount = 0;
    if (m_item)
        m_itemId = static_cast<int>(m_item->getId());
    onItemChange();
}

void UIItem::setShowDuration(bool show)
{
    m_showDuration = show;
    repaint();
}

void UIItem::setShowCharges(bool show)
{
    m_showCharges = show;
    repaint();
}

void UIItem::setFlipDirection(uint8_t flip)
{
    m_flipDirection = flip;
    repaint();
}

void UIItem::onItemChange() { callLuaField("onItemChange"); }

void UIItem::setShader(std::string_view name)
{
    m_shaderName = std::string(name);
    thingwidget::applyShaderName(m_item.get(), m_shaderName);
}

bool UIItem::hasShader() const { return thingwidget::hasShader(m_item.get()); }

// Keys take effect in the order they stand in the node: an item-count placed before the item-id
// that creates the item is lost. The base class gets the same node last.
void UIItem::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    for (const QXMLNodePtr& node : styleNode->children()) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (tag == "item-id")
            setItemId(node->value<int>());
        else if (tag == "item-count")
            setItemCount(node->value<int>());
        else if (tag == "item-visible")
            setItemVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
        else if (tag == "always-show-count")
            setShowCount(node->value<bool>());
        else if (tag == "flip-direction")
            setFlipDirection(static_cast<uint8_t>(node->value<int>()));
    }
    UIWidget::onStyleApply(styleName, styleNode);
}

// The order of the calls is the stacking order: background and image below the item, its corner
// texts above it, then border, icon and the widget's own text.
void UIItem::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().aF() > kInvisible)
        drawBackground(rect);
    drawImage(rect);

    if (m_itemVisible && m_item) {
        // The widget's own item changes id only in the setters, and an item given by setItem keeps
        // whatever id the game gave it since: nothing to resynchronise here.
        ThingType* type = m_item->getThingType();
        const int exact = type ? type->getExactSize(0, m_item->getNumPatternX(), m_item->getNumPatternY(),
                                                    m_item->getNumPatternZ(), m_item->getAnimationPhase())
                               : 0;
        const int side = thingwidget::frameSide(exact);
        const Point at = thingwidget::framePoint(side, type ? type->getDisplacement() : Point());
        // The setter stores any byte, so a value other than the two flips is drawn unflipped.
        const uint8_t flip = m_flipDirection == FrameBuffer::FlipHorizontal || m_flipDirection == FrameBuffer::FlipVertical
                                 ? m_flipDirection
                                 : static_cast<uint8_t>(FrameBuffer::FlipNone);
        const Color tint = getColor();
        thingwidget::drawStretched(side, getPaddingRect(), flip, [&] { m_item->drawTinted(at, tint, true, nullptr); });
        drawTexts();
    }

    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}

// Reads m_item without a check: drawSelf calls it only when an item is held. The configured count
// font wins over the widget's own, and with neither there are no texts.
void UIItem::drawTexts()
{
    const BitmapFontPtr& countFont = g_gameConfig.getItemCountFont();
    const BitmapFontPtr& font = countFont ? countFont : getFontPtr();
    if (!font)
        return;
    const Rect& rect = getRect();

    // A display count above 0 replaces the item's count and is shown even when it is 1. The item's
    // own count appears only for a stackable item and only from 2 up, so a single coin carries no
    // number.
    const int count = m_displayCount > 0 ? m_displayCount : (m_item->isStackable() ? m_item->getCount() : 0);
    if (m_showCount && (m_displayCount > 0 ? count >= 1 : count > 1))
        font->calculateDrawTextCoords(countText(count), rect, kCountColor,
                                      Fw::AlignBottomRight);
    if (m_showDuration)
        if (const uint32_t seconds = m_item->getDurationTime(); seconds != 0)
            font->calculateDrawTextCoords(durationText(seconds), rect, Color::white,
                                          Fw::AlignBottomLeft);
    if (m_showCharges && m_item->getCharges() != 0)
        font->calculateDrawTextCoords(std::to_string(m_item->getCharges()), rect.translated(2, 2), Color::white,
                                      Fw::AlignTopLeft);
}
