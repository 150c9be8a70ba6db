// The item widget: one item drawn at its natural size and stretched into the widget, with its
// count, charges or remaining duration in the corners.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/world/item.h"
#include "ui/uiwidget.h"

class UIItem;
using UIItemPtr = std::shared_ptr<UIItem>;

// Logic thread. drawSelf runs on the pool worker while the logic thread waits and writes nothing:
// an item given by setItem may lie on the map too, so the widget's colour goes into the draw as an
// argument and the item keeps its own.
class UIItem : public UIWidget
{
public:
    UIItem();
    ~UIItem() override;

    static UIItemPtr create() { return std::make_shared<UIItem>(); }

    // The count text: digits below 1000, "1,500" below 10000, then "12K".
    static std::string countText(int count);
    // The duration text: "59s", "59m59", "2h03m".
    static std::string durationText(uint32_t seconds);

    void setItemId(int id);
    // Scripts reach it as setItemSubType too: both set the count-or-subtype value.
    void setItemCount(int count);
    void setItem(const ItemPtr& item);
    void clearItem() { setItemId(0); }
    void setItemVisible(bool visible) { m_itemVisible = visible; }
    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    void setShowCount(bool show) { m_showCount = show; }
    void setShowDuration(bool show);
    void setShowCharges(bool show);
    void setDisplayCount(int count) { m_displayCount = count; }
    void setFlipDirection(uint8_t flip);

    int getItemId() const { return m_item ? static_cast<int>(m_item->getId()) : 0; }
    int getItemCount() const { return m_item ? m_item->getCount() : 0; }
    int getItemSubType() const { return m_item ? m_item->getSubType() : 0; }
    int getItemCountOrSubType() const { return m_item ? m_item->getCountOrSubType() : 0; }
    const ItemPtr& getItem() const { return m_item; }
    bool isVirtual() const { return m_virtual; }
    bool isItemVisible() const { return m_itemVisible; }
    bool isShowingCount() const { return m_showCount; }
    int getDisplayCount() const { return m_displayCount; }
    uint8_t getFlipDirection() const { return m_flipDirection; }

    void setShader(std::string_view name) override;
    bool hasShader() const override;
    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode) override;
    virtual void onItemChange();

private:
    void drawTexts();

    std::string m_shaderName;
    ItemPtr m_item;
    int m_itemId = 0;
    bool m_virtual = false;
    bool m_itemVisible = true;
    bool m_showCount = true;
    bool m_showDuration = false;
    bool m_showCharges = false;
    int m_displayCount = 0;
    uint8_t m_flipDirection = 0;
};
