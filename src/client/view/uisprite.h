// The sprite widget: one raw sprite picture by sprite id, tinted and stretched into the widget.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/texture.h"
#include "ui/uiwidget.h"

class UISprite;
using UISpritePtr = std::shared_ptr<UISprite>;

// Logic thread; drawSelf runs on the pool worker while the logic thread waits.
class UISprite : public UIWidget
{
public:
    UISprite();
    ~UISprite() override;

    static UISpritePtr create() { return std::make_shared<UISprite>(); }

    // Nothing while no sprites are loaded. A sprite stream busy on another thread is asked again at
    // the dispatcher's next poll rather than taken for a missing picture.
    void setSpriteId(int id);
    void clearSprite();
    int getSpriteId() const { return m_spriteId; }
    void setSpriteColor(const Color& color) { m_spriteColor = color; }
    const Color& getSpriteColor() const { return m_spriteColor; }
    void setSpriteVisible(bool visible) { m_spriteVisible = visible; }
    bool isSpriteVisible() const { return m_spriteVisible; }
    bool hasSprite() const { return m_texture != nullptr; }

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode) override;

private:
    TexturePtr m_texture;
    uint16_t m_spriteId = 0;
    Color m_spriteColor = Color::white;
    bool m_spriteVisible = true;
    bool m_retryPending = false;
};
