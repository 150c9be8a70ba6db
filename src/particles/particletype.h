// How one particle looks and moves: the record a "Particle" node of a particle file describes, with
// the ranges every new particle draws its values from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/color.h"
#include "core/size.h"
#include "markup/qxmlnode.h"

class Texture;
class AnimatedTexture;
class ParticleType;
using ParticleTypePtr = std::shared_ptr<ParticleType>;

namespace Fw {
// Particle files give angles in degrees; particles work in radians.
inline constexpr float kDegreesToRadians = 0.017453294f;
inline constexpr float kTwoPi = 6.2831853f;
} // namespace Fw

// Bounds of one random draw; either order is fine, the draw takes the smaller as its start.
struct ParticleRange
{
    float min = 0.0f;
    float max = 0.0f;
};

// Built on the logic thread while a file is imported, read-only afterwards; effects and emitters share
// it, so replacing a type in the manager never changes particles already alive.
class ParticleType
{
public:
    enum CompositionMode : int32_t
    {
        CompositionNormal = 0,
        CompositionMultiply = 1,
        CompositionAddition = 2,
    };

    static constexpr Color kDefaultColor{255, 255, 255, 128};
    static constexpr Size kDefaultSize{32, 32};

    // Reads the node's keys in file order over the defaults, then completes the type: one half-white
    // colour when none is given, one stop 0 when none is given, and as many colours as stops.
    // Throws stdext::exception (the markup's errors, "failed to cast value", the colour-count error).
    // A texture is loaded and handed to the main thread to be made smooth with mipmaps.
    void load(const QXMLNodePtr& node);

    std::string name;
    std::vector<Color> colors;
    std::vector<float> colorStops;
    std::shared_ptr<Texture> texture;
    std::shared_ptr<AnimatedTexture> animatedTexture;
    int32_t compositionMode = CompositionNormal;
    Size startSize = kDefaultSize;
    Size finalSize = kDefaultSize;
    ParticleRange sizeMultiplier{1.0f, 1.0f};
    ParticleRange positionRadius{0.0f, 3.0f};
    ParticleRange positionAngle{0.0f, Fw::kTwoPi};
    ParticleRange velocity{32.0f, 64.0f};
    ParticleRange velocityAngle{0.0f, Fw::kTwoPi};
    ParticleRange acceleration{32.0f, 64.0f};
    ParticleRange accelerationAngle{0.0f, Fw::kTwoPi};
    ParticleRange duration{0.0f, 10.0f};
    // Seconds after which the particle stops moving; negative never.
    float ignorePhysicsAfter = -1.0f;

private:
    void loadTexture(const std::string& file);
    void complete();
};
