// A widget that shows particle effects clipped to its padding rectangle around a reference point.
// The particle manager animates the effects; the widget keeps them and draws them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/point.h"
#include "particles/particleeffect.h"
#include "ui/uiwidget.h"

class UIParticles;
using UIParticlesPtr = std::shared_ptr<UIParticles>;

// Logic thread, like every widget and the particle manager; drawSelf runs while the logic thread
// waits for the foreground pool's preparation.
class UIParticles : public UIWidget
{
public:
    UIParticles();
    ~UIParticles() override;

    static UIParticlesPtr create() { return std::make_shared<UIParticles>(); }

    // Throws stdext::exception "effect type not found" for a name the manager does not know; nothing
    // is added then.
    void addEffect(const std::string& name);
    void setEffect(const std::string& name);
    // Takes the widget's effects out of the manager's live list as well.
    void clearEffects();
    const std::vector<ParticleEffectPtr>& getEffects() const { return m_effects; }

    // Fractions of the width and height; with both negative the effects centre in the widget. A
    // non-finite coordinate keeps the old position.
    void setReferencePos(const PointF& position);
    const PointF& getReferencePos() const { return m_referencePos; }

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode) override;

private:
    std::vector<ParticleEffectPtr> m_effects;
    PointF m_referencePos{-1.0f, -1.0f};
};
