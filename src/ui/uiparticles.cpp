// The particles widget: its effects in the particle manager, its style keys and its clipped drawing.
#include "ui/uiparticles.h"

#include <cmath>

#include "core/exception.h"
#include "core/logger.h"
#include "graphics/drawpoolmanager.h"
#include "markup/qxmlnode.h"
#include "particles/particlemanager.h"

namespace {

// The manager's live list is the only other holder of the effects and nothing else can reach them
// once the widget goes: an endless emitter would animate there for good.
constexpr const char* kClearOnDestroy = "UIParticles.clearEffects";

} // namespace

UIParticles::UIParticles()
{
    addOnDestroyCallback(kClearOnDestroy, [this] { clearEffects(); });
}

UIParticles::~UIParticles()
{
    clearEffects();
}

void UIParticles::addEffect(const std::string& name)
{
    // Its effects were given back at destruction; one added now would animate for as long as a
    // script keeps the dead widget.
    if (isDestroyed()) {
        g_logger.traceWarning(fmt::format("attempt to add effect '{}' to a destroyed particles widget", name));
        return;
    }
    // The manager logs its own reason and hands back nothing; a null effect is never kept.
    ParticleEffectPtr effect = g_particles.createEffect(name);
    if (!effect)
        throw stdext::exception("effect type not found");
    m_effects.push_back(std::move(effect));
}

void UIParticles::setEffect(const std::string& name)
{
    clearEffects();
    addEffect(name);
}

void UIParticles::clearEffects()
{
    for (const ParticleEffectPtr& effect : m_effects)
        g_particles.removeEffect(effect);
    m_effects.clear();
}

void UIParticles::setReferencePos(const PointF& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return;
    m_referencePos = position;
}

void UIParticles::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    if (isDestroyed())
        return;
    for (const QXMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "effect")
            addEffect(node->value());
        else if (tag == "reference-pos")
            setReferencePos(node->value<PointF>());
    }
}

void UIParticles::drawSelf(DrawPoolType drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (drawPane != DrawPoolType::FOREGROUND)
        return;

    const Rect& rect = drawnRect();
    const Rect oldClipRect = g_drawPool.getClipRect();
    // Inside a clipping ancestor the particles stay within what it shows as well; an empty clip
    // would mean no clip at all, so nothing of them shows then.
    const Rect clip = oldClipRect.isValid() ? getPaddingRect().intersection(oldClipRect) : getPaddingRect();
    if (!clip.isValid())
        return;
    g_drawPool.setClipRect(clip);
    g_drawPool.pushTransformMatrix();
    if (m_referencePos.x < 0.0f && m_referencePos.y < 0.0f) {
        g_drawPool.translate(Point((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2));
    } else if (DrawPool* pool = g_drawPool.getCurrentPool()) {
        pool->translate(static_cast<float>(rect.width()) * m_referencePos.x + static_cast<float>(rect.left()),
                        static_cast<float>(rect.height()) * m_referencePos.y + static_cast<float>(rect.top()));
    }
    for (const ParticleEffectPtr& effect : m_effects)
        effect->render();
    g_drawPool.popTransformMatrix();
    g_drawPool.setClipRect(oldClipRect);
}
