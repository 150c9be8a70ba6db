// Reading a "Particle" node of a particle file into a ParticleType.
#include "particles/particletype.h"

#include <array>
#include <sstream>
#include <string_view>

#include "core/exception.h"
#include "core/stringutils.h"
#include "graphics/animatedtexture.h"
#include "graphics/graphics.h"
#include "graphics/texture.h"
#include "graphics/texturemanager.h"

namespace {

// A key family of the file: "<base>" sets both bounds, "min-<base>" and "max-<base>" one each.
struct RangeKey
{
    // Tag without its prefix; matching is exact, so "velocity" never catches "velocity-angle".
    std::string_view base;
    ParticleRange ParticleType::*range;
    bool degrees;
};

constexpr std::array kRangeKeys{
    RangeKey{"position-radius", &ParticleType::positionRadius, false},
    RangeKey{"position-angle", &ParticleType::positionAngle, true},
    RangeKey{"velocity", &ParticleType::velocity, false},
    RangeKey{"velocity-angle", &ParticleType::velocityAngle, true},
    RangeKey{"acceleration", &ParticleType::acceleration, false},
    RangeKey{"acceleration-angle", &ParticleType::accelerationAngle, true},
    RangeKey{"duration", &ParticleType::duration, false},
};

struct CompositionWord
{
    std::string_view word;
    int32_t mode;
};

constexpr std::array kCompositionWords{
    CompositionWord{"normal", ParticleType::CompositionNormal},
    CompositionWord{"multiply", ParticleType::CompositionMultiply},
    CompositionWord{"addition", ParticleType::CompositionAddition},
};

constexpr std::string_view kMinPrefix = "min-";
constexpr std::string_view kMaxPrefix = "max-";

// Sets the bound(s) a range key names; false when the tag is not a range key.
bool readRangeKey(ParticleType& type, const QXMLNode& node)
{
    std::string_view tag = node.tag();
    bool setMin = true;
    bool setMax = true;
    // A prefix narrows the write to one bound and is cut off before the lookup: "min-velocity"
    // searches for "velocity" with setMax off.
    if (tag.starts_with(kMinPrefix)) {
        tag.remove_prefix(kMinPrefix.size());
        setMax = false;
    } else if (tag.starts_with(kMaxPrefix)) {
        tag.remove_prefix(kMaxPrefix.size());
        setMin = false;
    }
    for (const RangeKey& key : kRangeKeys) {
        if (key.base != tag)
            continue;
        // Read only after the tag has matched, so a node with another tag is never forced through
        // the float cast.
        float value = node.value<float>();
        if (key.degrees)
            value *= Fw::kDegreesToRadians;
        // The bound not named keeps what it had: "min-velocity" with 10 turns the default 32 to 64
        // into 10 to 64, and a later "velocity" overwrites both.
        ParticleRange& range = type.*key.range;
        if (setMin)
            range.min = value;
        if (setMax)
            range.max = value;
        return true;
    }
    return false;
}

// The whole piece must be one colour, else the cast error.
Color parseColor(const std::string& text)
{
    std::istringstream in(text);
    Color color;
    // A parse that stops early still leaves characters behind; the peek rejects those.
    if (!Color::parse(in, color) || in.peek() != std::char_traits<char>::eof())
        stdext::throwCastException();
    return color;
}

std::vector<Color> parseColors(const std::string& text)
{
    std::vector<Color> colors;
    for (const std::string& piece : stdext::splitString(text, " "))
        colors.push_back(parseColor(piece));
    return colors;
}

std::vector<float> parseStops(const std::string& text)
{
    std::vector<float> stops;
    for (const std::string& piece : stdext::splitString(text, " ")) {
        double value = 0.0;
        if (!stdext::isNumber(piece, value))
            stdext::throwCastException();
        stops.push_back(static_cast<float>(value));
    }
    return stops;
}

} // namespace

// Values go straight into the fields as they are read, so an exception leaves the type partly
// filled. Unknown tags and unknown composition words are ignored without an error.
void ParticleType::load(const QXMLNodePtr& node)
{
    for (const QXMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (readRangeKey(*this, *child))
            continue;
        if (tag == "name") {
            name = child->value();
        } else if (tag == "ignore-physics-after") {
            ignorePhysicsAfter = child->value<float>();
        } else if (tag == "size") {
            // Order matters: "size" after "start-size" replaces it, while "start-size" after
            // "size" changes the start only.
            startSize = finalSize = child->value<Size>();
        } else if (tag == "start-size") {
            startSize = child->value<Size>();
        } else if (tag == "final-size") {
            finalSize = child->value<Size>();
        } else if (tag == "random-size-multiplier") {
            // The pair is a range, not a width and height: x becomes the min and y the max.
            const auto multiplier = child->value<PointF>();
            sizeMultiplier = {multiplier.x, multiplier.y};
        } else if (tag == "colors") {
            colors = parseColors(child->value());
        } else if (tag == "colors-stops") {
            colorStops = parseStops(child->value());
        } else if (tag == "texture") {
            loadTexture(child->value());
        } else if (tag == "composition-mode") {
            const std::string word = child->value();
            for (const CompositionWord& entry : kCompositionWords)
                if (entry.word == word)
                    compositionMode = entry.mode;
        }
    }
    // Waits for the whole node, since colours and stops may come in either order and their counts
    // can be compared only when both are known.
    complete();
}

void ParticleType::complete()
{
    if (colors.empty())
        colors.push_back(kDefaultColor);
    if (colorStops.empty())
        colorStops.push_back(0.0f);
    // A default fills only an empty list, so three colours without stops end as 3 against 1 and
    // throw, while a single colour without stops passes.
    if (colors.size() != colorStops.size())
        throw stdext::exception("particle colors must be equal to colorstops-1");
}

void ParticleType::loadTexture(const std::string& file)
{
    texture = g_textures.getTexture(file, true);
    // Clears the animation of an earlier "texture" key, which would otherwise outlive a switch to
    // a still or absent image.
    animatedTexture.reset();
    if (!texture)
        return;
    if (texture->isAnimatedTexture())
        animatedTexture = std::static_pointer_cast<AnimatedTexture>(texture);
    // The import runs on the logic thread: the upload and the mipmaps are the main thread's work.
    stdext::runOnGlThread([created = texture] {
        // The lambda holds its own shared pointer, so the texture lives until this has run even if
        // the type is gone by then.
        created->create();
        created->buildHardwareMipmaps();
    });
}
