// A thing type's attributes, sprite lookup and prices, and its reading from the dat catalogue.
#include "client/things/thingtype.h"

#include <algorithm>

#include <absl/container/inlined_vector.h>

#include "client/client.h"
#include "client/things/datformat.h"
#include "core/exception.h"
#include "resources/filestream.h"

namespace {

// Pixel offset of displacements in dat files that store none.
constexpr int kOldDisplacement = 8;

// One frame group as the dat file gave it, for the re-layout of groups of different sizes.
struct GroupShape
{
    // Size of one frame in tiles.
    int width = 0;
    int height = 0;
    // (layer, pattern, phase) combinations; each has width × height ids.
    uint64_t cells = 0;
};

} // namespace

// ---- Attributes and values ----

bool ThingType::hasAttribute(ThingAttr attr) const
{
    // Some attributes have no bit in m_flags. For them this answers false, and setAttribute does
    // nothing.
    const auto bit = thingattr::bitOf(attr);
    return bit && ((m_flags >> *bit) & 1);
}

void ThingType::setAttribute(ThingAttr attr)
{
    if (const auto bit = thingattr::bitOf(attr))
        m_flags |= uint64_t{1} << *bit;
}

// Takes the bit position itself, not an attribute number, and can clear as well as set. The 64-bit
// one is needed for positions of 32 and above.
void ThingType::setBit(ThingAttrBit bit, bool on)
{
    if (on)
        m_flags |= uint64_t{1} << bit;
    else
        m_flags &= ~(uint64_t{1} << bit);
}

void ThingType::setPathable(bool pathable)
{
    // The flag stores the opposite, so a type without the bit counts as pathable.
    setBit(ThingBitNotPathable, !pathable);
}

void ThingType::setIdentity(uint16_t clientId, ThingCategory category)
{
    m_id = clientId;
    m_category = category;
    // From here on the type is real: draw, getTexture and getExactSize turn away types that are
    // still null.
    m_null = false;
}

// Changes the counts only. getSpriteIndex multiplies by them, so the sprite ids must be laid out
// for the same grid.
void ThingType::setGrid(uint8_t layers, uint8_t patternX, uint8_t patternY, uint8_t patternZ, uint8_t phases)
{
    m_layers = layers;
    m_numPatternX = patternX;
    m_numPatternY = patternY;
    m_numPatternZ = patternZ;
    m_phases = phases;
}

void ThingType::setSkillWheelGem(uint32_t qualityId, uint32_t vocationId)
{
    m_gemQualityId = qualityId;
    m_gemVocationId = vocationId;
}

int ThingType::getAnimationPhases() const
{
    // m_phases is the sum over all frame groups, while the animator belongs to group type 1 or, in
    // types without one, is absent. With 1 phase in group 0 and 8 in group 1, m_phases is 9 but
    // the animator was read for 8.
    return m_animator ? m_animator->getPhaseCount() : m_phases;
}

int32_t ThingType::getMeanPrice() const
{
    // The coins have fixed values that take precedence over any offers.
    switch (m_id) {
        case kGoldCoin: return 1;
        case kPlatinumCoin: return 100;
        case kCrystalCoin: return 10000;
        default: break;
    }
    // Also keeps the division below from dividing by zero.
    if (m_npcData.empty())
        return 0;
    // Two offers of 2,000,000,000 already overflow 32 bits.
    int64_t sum = 0;
    for (const NPCData& offer : m_npcData)
        sum += offer.buyPrice;
    // Rounded towards zero: offers of 10 and 15 give 12.
    return static_cast<int32_t>(sum / static_cast<int64_t>(m_npcData.size()));
}

// ---- Sprites ----

std::optional<std::size_t> ThingType::getSpriteIndex(int w, int h, int layer, int xPattern, int yPattern,
                                                     int zPattern, int phase, SpriteLayout layout) const
{
    // Guards the modulo by m_phases; a zero in the other counts means that no frame exists.
    if (m_phases == 0 || m_layers == 0 || m_numPatternX == 0 || m_numPatternY == 0 || m_numPatternZ == 0)
        return std::nullopt;
    if (layer < 0 || xPattern < 0 || yPattern < 0 || zPattern < 0 || phase < 0)
        return std::nullopt;
    // From slowest to fastest: phase, z, y, x, layer, then tile row and column. With 4 x-patterns,
    // 2 layers and single y and z, phase 1, x = 2 and layer 1 give 1 * 4 + 2 = 6, then 6 * 2 + 1 =
    // 13. Only the phase wraps; patterns and layer must be below their counts, or the result names
    // another frame.
    int64_t index = phase % m_phases;
    index = index * m_numPatternZ + zPattern;
    index = index * m_numPatternY + yPattern;
    index = index * m_numPatternX + xPattern;
    index = index * m_layers + layer;
    if (layout == SpriteLayout::PerTile) {
        if (m_size.width() <= 0 || m_size.height() <= 0 || w < 0 || h < 0)
            return std::nullopt;
        // Continuing with index 13 in a 2x2 type, h = 1 and w = 0 give (13 * 2 + 1) * 2 + 0 = 54.
        index = (index * m_size.height() + h) * m_size.width() + w;
    }
    // Covers a type whose ids were never read as well as a list shorter than its counts promise.
    if (index >= static_cast<int64_t>(m_spriteIds.size()))
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

std::optional<std::size_t> ThingType::getSpriteIndex(int w, int h, int layer, int xPattern, int yPattern,
                                                     int zPattern, int phase) const
{
    // Protobuf catalogues have one sprite per frame, dat files one per tile.
    const SpriteLayout layout = g_client.isUsingProtobuf() ? SpriteLayout::PerFrame : SpriteLayout::PerTile;
    return getSpriteIndex(w, h, layer, xPattern, yPattern, zPattern, phase, layout);
}

uint32_t ThingType::getSpriteId(int w, int h, int layer, int xPattern, int yPattern, int zPattern, int phase) const
{
    const auto index = getSpriteIndex(w, h, layer, xPattern, yPattern, zPattern, phase);
    // 0 stands for "no sprite" and is also the value readFrameGroups pads with.
    return index ? m_spriteIds[*index] : 0;
}

// ---- Reading the dat catalogue ----

void ThingType::unserialize(uint16_t clientId, ThingCategory category, FileStream& stream)
{
    unserialize(clientId, category, stream, DatFormat::current());
}

void ThingType::unserialize(uint16_t clientId, ThingCategory category, FileStream& stream, const DatFormat& format)
{
    // The identity comes first because both readers depend on it: the error text names id and
    // category, and the category decides whether frame groups are expected. The attributes must be
    // read before the groups, as they lie that way in the stream.
    setIdentity(clientId, category);
    readAttributes(stream, format);
    readFrameGroups(stream, format);
}

// The entries carry no length, so each case must take exactly the bytes of its attribute. One
// value too many or too few would make the next payload byte be read as an attribute.
void ThingType::readAttributes(FileStream& stream, const DatFormat& format)
{
    int count = 0;
    for (;;) {
        const uint8_t stored = stream.getU8();
        // Compared as stored, before translation, since the terminator is the same for each client
        // version.
        if (stored == ThingLastAttr)
            return;
        const uint8_t attr = translateDatAttribute(stored, format.clientVersion);
        // At most 254 attributes precede the terminator.
        if (++count >= 255)
            throw stdext::exception("corrupt data (id: {}, category: {}, count: {}, lastAttr: {})", m_id,
                                    static_cast<int>(m_category), count, static_cast<int>(attr));
        // Set for all attributes, with or without data, so the cases below only have to read
        // values.
        setAttribute(static_cast<ThingAttr>(attr));

        switch (attr) {
            case ThingAttrGround:
                m_groundSpeed = stream.getU16();
                break;
            case ThingAttrWritable:
            case ThingAttrWritableOnce:
                m_maxTextLength = stream.getU16();
                break;
            case ThingAttrLight:
                // Stored as 16 bits, of which the low 8 are kept: 263 would become 7. The full
                // width must still be read to stay in step with the stream.
                m_light.intensity = static_cast<uint8_t>(stream.getU16());
                m_light.color = static_cast<uint8_t>(stream.getU16());
                break;
            case ThingAttrDisplacement:
                if (format.clientVersion >= kDatVersionPatternZ) {
                    const uint16_t x = stream.getU16();
                    const uint16_t y = stream.getU16();
                    // The same two bytes 0xFFF8 mean -8 in a signed format and 65528 in an
                    // unsigned one.
                    m_displacement = format.signedDisplacement
                                         ? Point(static_cast<int16_t>(x), static_cast<int16_t>(y))
                                         : Point(x, y);
                } else {
                    // Nothing is read here: in these older files the attribute is a bare flag.
                    m_displacement = Point(kOldDisplacement, kOldDisplacement);
                }
                break;
            case ThingAttrElevation:
                m_elevation = static_cast<uint8_t>(stream.getU16());
                break;
            case ThingAttrMinimapColor:
                m_minimapColor = static_cast<uint8_t>(stream.getU16());
                break;
            case ThingAttrLensHelp:
                m_lensHelp = static_cast<uint8_t>(stream.getU16());
                break;
            case ThingAttrCloth:
                m_clothSlot = static_cast<uint8_t>(stream.getU16());
                break;
            case ThingAttrMarket:
                m_market.category = static_cast<uint8_t>(stream.getU16());
                m_market.tradeAs = stream.getU16();
                m_market.showAs = stream.getU16();
                m_market.name = stream.getString();
                m_market.restrictVocation = stream.getU16();
                m_market.requiredLevel = stream.getU16();
                break;
            case ThingAttrDefaultAction:
                m_defaultAction = static_cast<uint8_t>(stream.getU16());
                break;
            // A plain flag without data; its bit was set above.
            default:
                break;
        }
    }
}

void ThingType::readFrameGroups(FileStream& stream, const DatFormat& format)
{
    const bool hasGroups = m_category == ThingCategoryCreature && format.frameGroups;
    // Without groups the file has neither a count nor a type byte, and the data is read as one
    // group of type 0.
    const int groupCount = hasGroups ? stream.getU8() : 1;

    // Nearly every type has one or two groups: no allocation for them.
    absl::InlinedVector<GroupShape, 3> groups;
    // Cleared first so that reading a type again does not append to its old sprites.
    m_spriteIds.clear();
    uint32_t phaseTotal = 0;
    m_phases = 0;

    for (int g = 0; g < groupCount; ++g) {
        const uint8_t groupType = hasGroups ? stream.getU8() : 0;
        const uint8_t width = stream.getU8();
        const uint8_t height = stream.getU8();
        // Size, layers and patterns are overwritten by each group, so the last group's values
        // remain; only the phases add up.
        m_size = Size(width, height);
        // The extra byte exists only for frames larger than one tile. The largest value over all
        // groups is kept.
        if (width > 1 || height > 1)
            m_realSize = std::max(m_realSize, stream.getU8());
        m_layers = stream.getU8();
        m_numPatternX = stream.getU8();
        m_numPatternY = stream.getU8();
        m_numPatternZ = format.clientVersion >= kDatVersionPatternZ ? stream.getU8() : 1;
        const uint8_t phases = stream.getU8();

        // The total is 8-bit: wrapping would place every later sprite at the wrong index.
        phaseTotal += phases;
        if (phaseTotal > kMaxPhases)
            throw stdext::exception("a thing type has more than 255 phases");
        m_phases = static_cast<uint8_t>(phaseTotal);

        if (phases > 1 && format.frameAnimators) {
            auto animator = std::make_unique<ThingTypeAnimator>();
            // Must run even if the group type is neither 0 nor 1 and the animator is dropped,
            // because it moves the stream past its data.
            animator->unserialize(phases, stream);
            if (groupType == 1)
                m_animator = std::move(animator);
            else if (groupType == 0)
                m_idleAnimator = std::move(animator);
        }

        // Seven 8-bit factors reach 2^40: counted in 64 bits, so a product of 2^32 cannot pass as 0.
        const uint64_t cells = uint64_t{m_layers} * m_numPatternX * m_numPatternY * m_numPatternZ * phases;
        // Example: 1 layer, 4 x-patterns, single y and z and 8 phases are 32 cells; at 2x2 tiles
        // that is 128 ids.
        const uint64_t count = cells * width * height;
        // Tested before the resize, so damaged counts end in an exception and not in a huge
        // allocation.
        if (m_spriteIds.size() + count > kMaxSprites)
            throw stdext::exception("a thing type has more than 4096 sprites");

        const std::size_t first = m_spriteIds.size();
        m_spriteIds.resize(first + static_cast<std::size_t>(count));
        for (std::size_t i = first; i < m_spriteIds.size(); ++i)
            m_spriteIds[i] = format.spriteIds32 ? stream.getU32() : stream.getU16();
        groups.push_back({width, height, cells});
    }

    // getSpriteIndex multiplies by one size for the whole type. Groups of different sizes must
    // therefore be spread to a common one, or ids after the first smaller group would be found at
    // the wrong place.
    if (groups.size() < 2)
        return;
    int newWidth = 0;
    int newHeight = 0;
    bool sameSize = true;
    for (const GroupShape& group : groups) {
        newWidth = std::max(newWidth, group.width);
        newHeight = std::max(newHeight, group.height);
        sameSize = sameSize && group.width == groups.front().width && group.height == groups.front().height;
    }
    if (sameSize)
        return;
    // The largest width and height are taken separately: groups of 1x2 and 2x1 give 2x2.
    m_size = Size(newWidth, newHeight);
    const uint64_t expected = uint64_t{m_layers} * m_numPatternX * m_numPatternY * m_numPatternZ * phaseTotal *
                              static_cast<uint64_t>(newWidth) * static_cast<uint64_t>(newHeight);
    // The list already has the length that the common size asks for, so it is kept as read.
    if (expected == m_spriteIds.size())
        return;

    // Each group's cells come from its own counts; spreading them to the new size keeps the limit.
    uint64_t rebuiltCount = 0;
    // Example: 4 cells of 1x1 and 32 cells of 2x2 were read as 4 + 128 = 132 ids and become 16 +
    // 128 = 144.
    for (const GroupShape& group : groups)
        rebuiltCount += group.cells * static_cast<uint64_t>(newWidth) * static_cast<uint64_t>(newHeight);
    if (rebuiltCount > kMaxSprites)
        throw stdext::exception("a thing type has more than 4096 sprites");

    std::vector<uint32_t> rebuilt;
    rebuilt.reserve(static_cast<std::size_t>(rebuiltCount));
    // Walks the old ids once, in order. Both branches below advance it by exactly the ids of their
    // group, so the next group starts at its own first id.
    std::size_t source = 0;
    for (const GroupShape& group : groups) {
        const uint64_t ids = group.cells * static_cast<uint64_t>(group.width) * static_cast<uint64_t>(group.height);
        if (group.width == newWidth && group.height == newHeight) {
            rebuilt.insert(rebuilt.end(), m_spriteIds.begin() + static_cast<std::ptrdiff_t>(source),
                           m_spriteIds.begin() + static_cast<std::ptrdiff_t>(source + ids));
            source += static_cast<std::size_t>(ids);
            continue;
        }
        for (uint64_t cell = 0; cell < group.cells; ++cell) {
            // Row by row with w fastest, the order getSpriteIndex expects.
            for (int h = 0; h < newHeight; ++h) {
                for (int w = 0; w < newWidth; ++w) {
                    // A 1x1 cell in a 2x2 type becomes id, 0, 0, 0. Since tile (0, 0) is the
                    // bottom-right one in buildTexture, the smaller frame keeps its place and the
                    // padding lies above and to the left.
                    if (w < group.width && h < group.height)
                        rebuilt.push_back(m_spriteIds[source++]);
                    else
                        rebuilt.push_back(0);
                }
            }
        }
    }
    m_spriteIds = std::move(rebuilt);
}
