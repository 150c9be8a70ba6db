// The effect and missile widgets: setters, style keys and drawing.
#include "client/view/uieffect.h"

#include "client/things/thingtype.h"
#include "client/view/thingwidgetdraw.h"
#include "markup/qxmlnode.h"

namespace {

// Draws one effect or one missile inside a widget, with the object made on demand from an id or
// handed in ready. The two widgets work alike: setters and style keys change the held object, and
// a remembered shader name is applied again whenever an id is set. Drawing builds the widget's
// layers itself instead of calling the base drawSelf, so that the object lands above the image and
// below border, icon and text. This constant is the background opacity at or below which the
// background is not drawn.
constexpr float kInvisible = 0.003f;

} // namespace

// ---- Effect ----

UIEffect::UIEffect() { setDraggable(true); }
UIEffect::~UIEffect() = default;

void UIEffect::setEffectId(int id)
{
    // Id 0 drops the object but keeps the shader name, which the next id then receives.
    if (id == 0) {
        m_effect.reset();
        return;
    }
    // An existing effect is reused, so one handed in by setEffect has its own id changed.
    if (!m_effect)
        m_effect = std::make_shared<Effect>();
    m_effect->setId(static_cast<uint16_t>(id));
    thingwidget::applyShaderName(m_effect.get(), m_shaderName);
}

void UIEffect::setShader(std::string_view name)
{
    // Stored first, so a name set before there is an effect is not lost.
    m_shaderName = std::string(name);
    thingwidget::applyShaderName(m_effect.get(), m_shaderName);
}

bool UIEffect::hasShader() const { return thingwidget::hasShader(m_effect.get()); }

void UIEffect::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    for (const QXMLNodePtr& node : styleNode->children()) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (tag == "effect-id")
            setEffectId(node->value<int>());
        else if (tag == "effect-visible")
            setEffectVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
    }
    // The base class gets the whole node as well, for the keys not handled here.
    UIWidget::onStyleApply(styleName, styleNode);
}

void UIEffect::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().aF() > kInvisible)
        drawBackground(rect);
    drawImage(rect);
    // Hiding the effect or having none leaves the rest of the widget drawn.
    if (m_effectVisible && m_effect)
        thingwidget::drawFramed(*m_effect, getPaddingRect());
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}

// ---- Missile ----

UIMissile::UIMissile() { setDraggable(true); }
UIMissile::~UIMissile() = default;

void UIMissile::setMissileId(int id)
{
    if (id == 0) {
        m_missile.reset();
        return;
    }
    if (!m_missile)
        m_missile = std::make_shared<Missile>();
    m_missile->setId(static_cast<uint16_t>(id));
    // Each new id turns the missile south again, so a direction has to be set after the id.
    m_missile->setDirection(Vsk::South);
    thingwidget::applyShaderName(m_missile.get(), m_shaderName);
}

void UIMissile::setDirection(uint8_t direction)
{
    // Without a missile the direction is dropped, not remembered.
    if (m_missile)
        m_missile->setDirection(direction);
}

Vsk::Direction UIMissile::getDirection() const
{
    return m_missile ? static_cast<Vsk::Direction>(m_missile->getDirection()) : Vsk::InvalidDirection;
}

void UIMissile::setShader(std::string_view name)
{
    m_shaderName = std::string(name);
    thingwidget::applyShaderName(m_missile.get(), m_shaderName);
}

bool UIMissile::hasShader() const { return thingwidget::hasShader(m_missile.get()); }

void UIMissile::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    // Keys apply in the order of the node's children: "direction" takes effect when it follows
    // "missile-id", as an id after it faces the missile south.
    for (const QXMLNodePtr& node : styleNode->children()) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (tag == "missile-id")
            setMissileId(node->value<int>());
        else if (tag == "missile-visible")
            setMissileVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
        else if (tag == "direction")
            setDirection(static_cast<uint8_t>(node->value<int>()));
    }
    UIWidget::onStyleApply(styleName, styleNode);
}

void UIMissile::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().aF() > kInvisible)
        drawBackground(rect);
    drawImage(rect);
    // Same place in the layers as the effect: over the image, under border, icon and text.
    if (m_missileVisible && m_missile)
        thingwidget::drawFramed(*m_missile, getPaddingRect());
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}
