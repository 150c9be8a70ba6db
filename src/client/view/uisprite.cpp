// The sprite widget: the texture made from one sprite image, its style keys and drawing.
#include "client/view/uisprite.h"

#include "client/things/spritemanager.h"
#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "markup/qxmlnode.h"

namespace {

// Keeps one texture for the current sprite id and draws it over the widget's background and image
// but under its border, icon and text. setSpriteId builds the texture at once when the image is
// available; when the sprite source reports that it is busy, it can post a retry to the
// dispatcher. drawSelf only reads the state left by the setters.
constexpr float kInvisible = 0.003f;

} // namespace

UISprite::UISprite() = default;
UISprite::~UISprite() = default;

void UISprite::setSpriteId(int id)
{
    if (!g_sprites.isLoaded())
        return;
    // Only the low 16 bits are kept, so 65536 becomes 0 and leaves the widget without a sprite.
    m_spriteId = static_cast<uint16_t>(id);
    // Dropped before loading, so a failed load shows nothing instead of the previous sprite.
    m_texture.reset();
    if (m_spriteId == 0)
        return;
    bool busy = false;
    const ImagePtr image = g_sprites.getSpriteImage(m_spriteId, busy);
    if (image) {
        m_texture = std::make_shared<Texture>(image, false);
        m_texture->allowAtlasCache();
        return;
    }
    const std::weak_ptr<LuaObject> weak = weak_from_this();
    if (!busy || m_retryPending || weak.expired())
        return;
    m_retryPending = true;
    const uint16_t wanted = m_spriteId;
    g_dispatcher.post([weak, wanted] {
        const auto self = std::static_pointer_cast<UISprite>(weak.lock());
        if (!self)
            return;
        // Cleared before setSpriteId is called again, so a source that is still busy can post
        // another retry.
        self->m_retryPending = false;
        // A later setSpriteId or clearSprite decided since.
        if (self->m_spriteId == wanted && !self->m_texture && !self->isDestroyed())
            self->setSpriteId(wanted);
    });
}

void UISprite::clearSprite()
{
    if (!g_sprites.isLoaded())
        return;
    m_spriteId = 0;
    m_texture.reset();
}

void UISprite::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const QXMLNodePtr& node : styleNode->children()) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (tag == "sprite-id")
            setSpriteId(node->value<int>());
        else if (tag == "sprite-visible")
            setSpriteVisible(node->value<bool>());
        else if (tag == "sprite-color")
            setSpriteColor(node->value<Color>());
    }
}

void UISprite::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().aF() > kInvisible)
        drawBackground(rect);
    drawImage(rect);
    // The whole texture is stretched to the padding rectangle, whatever its proportions.
    if (m_spriteVisible && m_texture) {
        const Size size = m_texture->getSize();
        g_drawPool.addTexturedRect(getPaddingRect(), m_texture, Rect(0, 0, size.width(), size.height()), m_spriteColor);
    }
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}
