// The effect and missile widgets: one magic effect or one missile drawn at its natural size and
// stretched into the widget.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/world/effect.h"
#include "ui/uiwidget.h"

class UIEffect;
using UIEffectPtr = std::shared_ptr<UIEffect>;
class UIMissile;
using UIMissilePtr = std::shared_ptr<UIMissile>;

// Logic thread; drawSelf runs on the pool worker while the logic thread waits and writes nothing.
class UIEffect : public UIWidget
{
public:
    UIEffect();
    ~UIEffect() override;

    static UIEffectPtr create() { return std::make_shared<UIEffect>(); }

    // Ids that name no effect type keep the effect's previous id.
    void setEffectId(int id);
    void setEffect(const EffectPtr& effect) { m_effect = effect; }
    void clearEffect() { m_effect.reset(); }
    void setEffectVisible(bool visible) { m_effectVisible = visible; }
    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    int getEffectId() const { return m_effect ? static_cast<int>(m_effect->getId()) : 0; }
    const EffectPtr& getEffect() const { return m_effect; }
    bool isVirtual() const { return m_virtual; }
    bool isEffectVisible() const { return m_effectVisible; }

    void setShader(std::string_view name) override;
    bool hasShader() const override;
    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode) override;

private:
    std::string m_shaderName;
    EffectPtr m_effect;
    bool m_virtual = false;
    bool m_effectVisible = true;
};

class UIMissile : public UIWidget
{
public:
    UIMissile();
    ~UIMissile() override;

    static UIMissilePtr create() { return std::make_shared<UIMissile>(); }

    // Ids that name no missile type give 0; the missile then faces south.
    void setMissileId(int id);
    void setMissile(const MissilePtr& missile) { m_missile = missile; }
    void clearMissile() { m_missile.reset(); }
    void setMissileVisible(bool visible) { m_missileVisible = visible; }
    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    void setDirection(uint8_t direction);
    int getMissileId() const { return m_missile ? static_cast<int>(m_missile->getId()) : 0; }
    const MissilePtr& getMissile() const { return m_missile; }
    bool isVirtual() const { return m_virtual; }
    bool isMissileVisible() const { return m_missileVisible; }
    Vsk::Direction getDirection() const;

    void setShader(std::string_view name) override;
    bool hasShader() const override;
    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode) override;

private:
    std::string m_shaderName;
    MissilePtr m_missile;
    bool m_virtual = false;
    bool m_missileVisible = true;
};
