// One live particle: where it is, how it moves, and the colour and size it shows while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/color.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

class Texture;
class AnimatedTexture;
class Particle;
using ParticlePtr = std::shared_ptr<Particle>;

// Owned by its system on the logic thread. Positions are pixels with y downwards; velocity and
// acceleration are pixels per second (squared) with y upwards.
class Particle
{
public:
    // The values a burst hands to each particle it makes.
    struct Setup
    {
        PointF position;
        PointF velocity;
        PointF acceleration;
        Size startSize;
        Size finalSize;
        float duration = 0.0f;
        float ignorePhysicsAfter = -1.0f;
        int32_t compositionMode = 0;
        std::vector<Color> colors;
        std::vector<float> colorStops;
        std::shared_ptr<Texture> texture;
        std::shared_ptr<AnimatedTexture> animatedTexture;
    };

    explicit Particle(Setup setup);

    // One fixed step of dt seconds: colour, size, physics and rectangle, or the end of its life.
    void update(float dt);

    bool hasFinished() const { return m_finished; }
    const PointF& getPosition() const { return m_position; }
    const PointF& getVelocity() const { return m_velocity; }
    void setPosition(const PointF& position) { m_position = position; }
    void setVelocity(const PointF& velocity) { m_velocity = velocity; }
    const PointF& getAcceleration() const { return m_acceleration; }
    // Where it is drawn; not valid before the first update.
    const Rect& getRect() const { return m_rect; }
    const Color& getColor() const { return m_color; }
    const Size& getSize() const { return m_size; }
    const Size& getStartSize() const { return m_startSize; }
    const Size& getFinalSize() const { return m_finalSize; }
    float getDuration() const { return m_duration; }
    float getElapsed() const { return m_elapsed; }
    int32_t getCompositionMode() const { return m_compositionMode; }
    const std::shared_ptr<Texture>& getTexture() const { return m_texture; }
    const std::shared_ptr<AnimatedTexture>& getAnimatedTexture() const { return m_animatedTexture; }
    // The frame of the animated texture this particle shows; null before the first update.
    const std::shared_ptr<Texture>& getAnimationFrame() const { return m_animationFrame; }

private:
    void updateColor();
    void updateSize();
    void updatePosition(float dt);

    std::vector<Color> m_colors;
    std::vector<float> m_colorStops;
    std::shared_ptr<Texture> m_texture;
    std::shared_ptr<AnimatedTexture> m_animatedTexture;
    // Each particle plays the animation on its own clock: the shared texture is advanced by the main
    // thread's texture poll, which the logic thread must not race.
    std::shared_ptr<Texture> m_animationFrame;
    uint32_t m_animationFrameIndex = 0;
    int64_t m_animationTimer = 0;
    PointF m_position;
    PointF m_velocity;
    PointF m_acceleration;
    Rect m_rect;
    Color m_color = Color::white;
    Size m_size;
    Size m_startSize;
    Size m_finalSize;
    float m_duration = 0.0f;
    float m_ignorePhysicsAfter = -1.0f;
    float m_elapsed = 0.0f;
    int32_t m_compositionMode = 0;
    bool m_finished = false;
};
