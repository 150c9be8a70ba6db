// Writes dat thing catalogues for tests, fuzz seeds and benchmarks: the header, the four counts and,
// per type, raw stored attribute codes with their payloads and frame groups laid out for a client
// version and the features that change the layout. Tests give the stored codes themselves, so they
// check the reader's translation instead of restating it. Header-only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testdat {

// The layout the writer follows; the reader must be given the same.
struct Layout
{
    uint16_t clientVersion = 1100;
    bool spriteIds32 = false;       // feature 18
    bool frameAnimators = false;    // feature 59
    bool frameGroups = false;       // feature 71 (creatures only)
};

struct Animator
{
    uint8_t sync = 1;
    int32_t loopCount = 0;
    int8_t startPhase = 0;
    // Minimum and maximum per phase.
    std::vector<std::pair<uint32_t, uint32_t>> durations;
};

struct Group
{
    uint8_t type = 0; // written only with frame groups: 0 idle, 1 moving
    uint8_t width = 1;
    uint8_t height = 1;
    uint8_t exactSize = 32; // written only when width or height is above 1
    uint8_t layers = 1;
    uint8_t patternX = 1;
    uint8_t patternY = 1;
    uint8_t patternZ = 1; // written from version 755
    uint8_t phases = 1;
    Animator animator; // written when phases > 1 with frame animators
    // The ids; when empty, firstId, firstId + 1, ... as many as the counts give.
    std::vector<uint32_t> ids;
    uint32_t firstId = 1;
    // Ids written regardless of the counts (-1: as the counts give); for lying headers.
    int64_t idCountOverride = -1;
};

class DatWriter
{
public:
    explicit DatWriter(Layout layout = {}) : m_layout(layout) {}

    const Layout& layout() const { return m_layout; }

    DatWriter& header(uint32_t signature, uint16_t items, uint16_t creatures, uint16_t effects, uint16_t missiles)
    {
        u32(signature);
        u16(items);
        u16(creatures);
        u16(effects);
        return u16(missiles);
    }

    // ---- Raw bytes ----
    DatWriter& u8(uint8_t v)
    {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    DatWriter& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    DatWriter& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    DatWriter& string(std::string_view text)
    {
        u16(static_cast<uint16_t>(text.size()));
        m_bytes.append(text);
        return *this;
    }
    DatWriter& raw(std::string_view bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }

    // ---- One type ----
    // A stored attribute code; its payload follows with the raw writers.
    DatWriter& attr(uint8_t storedCode) { return u8(storedCode); }
    DatWriter& endAttrs() { return u8(255); }
    // Written only for creatures with frame groups.
    DatWriter& groupCount(uint8_t count) { return u8(count); }

    DatWriter& group(const Group& g)
    {
        if (m_groupsInType)
            u8(g.type);
        u8(g.width).u8(g.height);
        if (g.width > 1 || g.height > 1)
            u8(g.exactSize);
        u8(g.layers).u8(g.patternX).u8(g.patternY);
        if (m_layout.clientVersion >= 755)
            u8(g.patternZ);
        u8(g.phases);
        if (g.phases > 1 && m_layout.frameAnimators) {
            u8(g.animator.sync).u32(static_cast<uint32_t>(g.animator.loopCount)).u8(static_cast<uint8_t>(g.animator.startPhase));
            for (uint8_t p = 0; p < g.phases; ++p) {
                const auto d = p < g.animator.durations.size() ? g.animator.durations[p] : std::pair<uint32_t, uint32_t>{100, 100};
                u32(d.first).u32(d.second);
            }
        }
        const uint64_t counted = uint64_t{g.width} * g.height * g.layers * g.patternX * g.patternY *
                                 (m_layout.clientVersion >= 755 ? g.patternZ : 1) * g.phases;
        const uint64_t count = g.idCountOverride >= 0 ? static_cast<uint64_t>(g.idCountOverride) : counted;
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t id = i < g.ids.size() ? g.ids[i] : g.firstId + static_cast<uint32_t>(i);
            if (m_layout.spriteIds32)
                u32(id);
            else
                u16(static_cast<uint16_t>(id));
        }
        return *this;
    }

    // A type of one group (no attributes unless given as stored codes without payload).
    DatWriter& simpleType(const Group& g = {}, bool creature = false)
    {
        endAttrs();
        return groups({g}, creature);
    }
    // The groups of a type whose attributes were written; the count and group types are written when
    // the type is a creature and the layout has frame groups.
    DatWriter& groups(const std::vector<Group>& list, bool creature)
    {
        m_groupsInType = creature && m_layout.frameGroups;
        if (m_groupsInType)
            groupCount(static_cast<uint8_t>(list.size()));
        for (const Group& g : list)
            group(g);
        m_groupsInType = false;
        return *this;
    }

    const std::string& bytes() const { return m_bytes; }

private:
    Layout m_layout;
    std::string m_bytes;
    bool m_groupsInType = false;
};

// A whole catalogue of `items` plain item types (ids 100 on) and one type of each other category;
// each item has a few attributes and one 1×1 group.
inline std::string plainCatalogue(const Layout& layout, uint16_t itemCount, uint32_t signature = 0x4A10B9C3)
{
    DatWriter dat(layout);
    const uint16_t lastItem = static_cast<uint16_t>(99 + itemCount);
    dat.header(signature, lastItem, 1, 1, 1);
    for (uint32_t id = 100; id <= lastItem; ++id) {
        dat.attr(0).u16(150); // ground with speed 150
        dat.attr(12);         // not walkable
        dat.endAttrs();
        Group g;
        g.firstId = id;
        dat.groups({g}, false);
    }
    for (int other = 0; other < 3; ++other)
        dat.simpleType({}, other == 0);
    return dat.bytes();
}

} // namespace testdat
