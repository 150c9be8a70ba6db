// The creature widget: setters, the outfit style keys and drawing.
#include "client/view/uicreature.h"

#include <algorithm>

#include "app/gameconfig.h"
#include "client/things/thingtype.h"
#include "client/view/thingwidgetdraw.h"
#include "markup/qxmlnode.h"

// Shows one creature in a widget, either one handed in or one made here when an outfit is set
// first. Outfit, direction and shader name are kept in the widget as well as given to the
// creature, so that setOutfit can dress a newly made creature with them. Style keys change one
// part of the outfit at a time: they read the creature's outfit, alter it and send it back through
// setOutfit. Drawing places the outfit in an off-screen square and stretches that into the widget,
// with a second pass for the mark colour.
UICreature::UICreature() = default;
UICreature::~UICreature() = default;

void UICreature::setCreature(const CreaturePtr& creature)
{
    m_creature = creature;
    if (m_creature) {
        // Taking over the direction keeps a later setOutfit from turning the creature back to the
        // widget's old one.
        m_direction = m_creature->getDirection();
        m_outfit = m_creature->getOutfit();
    } else {
        m_outfit = Outfit();
    }
}

// Changes the held creature in place, so one given by setCreature takes the outfit too.
void UICreature::setOutfit(const Outfit& outfit)
{
    m_outfit = outfit;
    if (!m_creature)
        m_creature = std::make_shared<Creature>();
    m_creature->setDirection(m_direction);
    m_creature->setOutfit(outfit, true);
    // Repeated here because the creature may just have been made and not know the shader name yet.
    thingwidget::applyShaderName(m_creature.get(), m_shaderName);
}

// Returns a copy for the style keys to edit, so the parts a key does not name keep their values.
Outfit UICreature::shownOutfit()
{
    if (!m_creature)
        setOutfit(Outfit());
    return m_creature->getOutfit();
}

void UICreature::setCreatureSize(uint8_t size)
{
    m_creatureSize = size;
    setRect(Rect(getRect().topLeft(), Size(size, size)));
}

void UICreature::setDirection(uint8_t direction)
{
    m_direction = direction;
    if (m_creature)
        m_creature->setDirection(direction);
}

Vsk::Direction UICreature::getDirection() const
{
    return m_creature ? m_creature->getDirection() : Vsk::InvalidDirection;
}

void UICreature::setShader(std::string_view name)
{
    // Kept even without a creature; setOutfit applies it once there is one.
    m_shaderName = std::string(name);
    thingwidget::applyShaderName(m_creature.get(), m_shaderName);
}

bool UICreature::hasShader() const { return thingwidget::hasShader(m_creature.get()); }

void UICreature::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    for (const QXMLNodePtr& node : styleNode->children()) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (tag == "creature-center") {
            setCenter(node->value<bool>());
        } else if (tag == "creature-size") {
            setCreatureSize(static_cast<uint8_t>(node->value<int>()));
        } else if (tag == "outfit-id") {
            // Just category and id are replaced; the colours set by other keys stay, whichever key
            // comes first.
            const int type = node->value<int>();
            Outfit outfit = shownOutfit();
            outfit.setCategory(ThingCategoryCreature);
            outfit.setId(static_cast<uint16_t>(type));
            setOutfit(outfit);
        } else if (tag == "outfit-head" || tag == "outfit-body" || tag == "outfit-legs" || tag == "outfit-feet") {
            const auto index = static_cast<uint8_t>(node->value<int>());
            Outfit outfit = shownOutfit();
            if (tag == "outfit-head")
                outfit.setHead(index);
            else if (tag == "outfit-body")
                outfit.setBody(index);
            else if (tag == "outfit-legs")
                outfit.setLegs(index);
            else
                outfit.setFeet(index);
            setOutfit(outfit);
        } else if (tag == "outfit-direction") {
            m_direction = static_cast<uint8_t>(node->value<int>());
        }
    }
    UIWidget::onStyleApply(styleName, styleNode);
}

void UICreature::drawSelf(DrawPoolType drawPane)
{
    // The base widget draws first, so the creature lies over it.
    UIWidget::drawSelf(drawPane);
    if (drawPane != DrawPoolType::FOREGROUND || !m_creature || !m_creature->canDraw(Color::white))
        return;

    // The image colour marks the creature in this widget only; the creature's own highlight still
    // shows when there is none.
    Color overlay = Color::white;
    // White stands for no mark here, and the image colour wins over the creature's own highlight.
    if (getImageColor().rgba() != Color::white.rgba())
        overlay = Thing::pulsingMark(getImageColor());
    else if (m_creature->isHighlighted())
        overlay = m_creature->getHighlightColor();

    const int sprite = g_gameConfig.getSpriteSize();
    const int exact = m_creature->getExactSize(0, 0, 0, 0, 0);
    const ThingType* type = m_creature->getThingType();
    // Without cropping, the type's real size also counts, so content smaller than its nominal size
    // is centred by that size.
    const int content = g_gameConfig.isUseCropSizeForUIDraw() ? exact : std::max(exact, type ? type->getRealSize() : 0);
    const int side = 2 * sprite;
    const Point displacement = m_creature->getDisplacement();
    Point at(sprite + displacement.x, sprite + displacement.y);
    if (m_centered) {
        // Finds the bottom-right sprite cell of content centred in the square. With sprite 32 and
        // side 64, content of 32 gives 32 + 16 - 32 = 16, and content of 64 gives 64 + 0 - 32 =
        // 32, the same place as uncentred.
        const int a = content + (side - content) / 2 - sprite;
        at = Point(a + displacement.x, a + displacement.y);
    }

    const Rect area = getPaddingRect();
    // Size 0 means fill the padding area; other sizes give a square at its top left.
    const Rect dest = m_creatureSize == 0 ? area : Rect(area.topLeft(), Size(m_creatureSize, m_creatureSize));
    thingwidget::drawStretched(side, dest, 0, [&] {
        m_creature->drawOutfit(at, Color::white);
        // The mark is a second draw on top of the normal one, so it is left out when white.
        if (overlay.rgba() != Color::white.rgba())
            m_creature->drawOutfit(at, overlay);
    });
}
