// The life of one particle, one fixed step at a time.
#include "particles/particle.h"

#include <cmath>

#include "core/clock.h"
#include "graphics/animatedtexture.h"
#include "particles/particlemath.h"

namespace {

// Component-wise mix of two colours; the packed bytes are the components x 255 truncated.
Color mix(const Color& a, const Color& b, float f)
{
    const float g = 1.0f - f;
    Color result;
    result.setRedF(a.rF() * g + b.rF() * f);
    result.setGreenF(a.gF() * g + b.gF() * f);
    result.setBlueF(a.bF() * g + b.bF() * f);
    result.setAlphaF(a.aF() * g + b.aF() * f);
    return result;
}

} // namespace

Particle::Particle(Setup setup)
    : m_colors(std::move(setup.colors)), m_colorStops(std::move(setup.colorStops)),
      m_texture(std::move(setup.texture)), m_animatedTexture(std::move(setup.animatedTexture)),
      m_position(setup.position), m_velocity(setup.velocity), m_acceleration(setup.acceleration),
      m_startSize(setup.startSize), m_finalSize(setup.finalSize), m_duration(setup.duration),
      m_ignorePhysicsAfter(setup.ignorePhysicsAfter), m_compositionMode(setup.compositionMode)
{
    // A particle always has a colour to show, whatever the type handed over.
    if (m_colors.empty())
        m_colors.push_back(Color::white);
    m_colorStops.resize(m_colors.size(), 0.0f);
    m_animationTimer = g_clock.millis();
}

void Particle::update(float dt)
{
    if (m_duration >= 0.0f && m_duration <= m_elapsed) {
        m_finished = true;
        return;
    }
    if (m_animatedTexture)
        m_animationFrame = m_animatedTexture->get(m_animationFrameIndex, m_animationTimer);
    updateColor();
    updateSize();
    if (m_ignorePhysicsAfter < 0.0f || m_ignorePhysicsAfter > m_elapsed)
        updatePosition(dt);
    m_rect.moveTo(stdext::truncToInt(m_position.x) - m_rect.width() / 2,
                  stdext::truncToInt(m_position.y) - m_rect.height() / 2);
    m_elapsed += dt;
}

void Particle::updateColor()
{
    if (m_colors.size() < 2) {
        m_color = m_colors.front();
        return;
    }
    const float t = m_elapsed / m_duration;
    if (t < m_colorStops[1]) {
        const float f = (t - m_colorStops[0]) / (m_colorStops[1] - m_colorStops[0]);
        m_color = mix(m_colors[0], m_colors[1], f);
        return;
    }
    // Past the second stop the first pair is done with; the colour follows from the next step on.
    m_colors.erase(m_colors.begin());
    m_colorStops.erase(m_colorStops.begin());
}

void Particle::updateSize()
{
    const auto grow = [this](int start, int final) {
        const float perSecond = std::trunc(static_cast<float>(final - start) / m_duration);
        return start + stdext::truncToInt(perSecond * m_elapsed);
    };
    m_size = Size(grow(m_startSize.width(), m_finalSize.width()), grow(m_startSize.height(), m_finalSize.height()));
    m_rect.setSize(m_size);
}

void Particle::updatePosition(float dt)
{
    // Velocity y points up, positions y down.
    m_position.x += m_velocity.x * dt;
    m_position.y -= m_velocity.y * dt;
    m_velocity.x += m_acceleration.x * dt;
    m_velocity.y += m_acceleration.y * dt;
}
