// The creature widget: an outfit, or a creature of the game, drawn into a square of twice the sprite
// size and stretched into the widget.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/world/creature.h"
#include "client/world/outfit.h"
#include "ui/uiwidget.h"

class UICreature;
using UICreaturePtr = std::shared_ptr<UICreature>;

// Logic thread. drawSelf runs on the pool worker while the logic thread waits and writes nothing:
// a creature given by setCreature also stands on the map (and in the battle list), so its outfit
// and mark are left alone; the widget's image colour is drawn as the mark overlay instead.
class UICreature : public UIWidget
{
public:
    UICreature();
    ~UICreature() override;

    static UICreaturePtr create() { return std::make_shared<UICreature>(); }

    void setCreature(const CreaturePtr& creature);
    void setOutfit(const Outfit& outfit);
    const CreaturePtr& getCreature() const { return m_creature; }
    const Outfit& getOutfit() const { return m_outfit; }
    void setCreatureSize(uint8_t size);
    uint8_t getCreatureSize() const { return m_creatureSize; }
    void setDirection(uint8_t direction);
    Vsk::Direction getDirection() const;
    void setCenter(bool centered) { m_centered = centered; }
    bool isCentered() const { return m_centered; }

    void setShader(std::string_view name) override;
    bool hasShader() const override;
    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode) override;

private:
    // The shown creature's outfit, made first (from the empty outfit) when there is none.
    Outfit shownOutfit();

    std::string m_shaderName;
    CreaturePtr m_creature;
    uint8_t m_creatureSize = 0;
    uint8_t m_direction = Vsk::South;
    Outfit m_outfit;
    bool m_centered = true;
};
