// The server's side of a whole session, for one protocol: the login packet it expects and the
// messages it sends (login, world light, map description, creature move and the slice of a step, talk),
// written with the test side's own wire writer from the field layouts of that version. Header-only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "client/game/gamefeatures.h"
#include "support/fakegameserver.h"
#include "support/wirewriter.h"

namespace mainroad {

// One protocol the session is played in.
struct Road
{
    const char* name;
    uint16_t version;
    std::vector<uint8_t> features;
    FrameOptions::Integrity integrity;
    // The account as the login packet carries it: a string with feature 2, else a u32 number.
    bool accountNames;
    bool worldLine;
    bool challenge;
};

// Names the protocol in test output.
inline void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

// Talk (0xAA) carries a statement id with feature 45 and the speaker's level with 46.
constexpr uint8_t kFeatureStatementIds = 45;
constexpr uint8_t kFeatureSpeakerLevel = 46;

inline const std::vector<Road>& roads()
{
    static const std::vector<Road> list{
        {"Checksum860", 860, {Vsk::GameProtocolChecksum, Vsk::GameLoginPacketEncryption}, FrameOptions::Checksum,
         false, false, false},
        {"Sequenced1200",
         1200,
         {Vsk::GameAccountNames, Vsk::GameChallengeOnLogin, Vsk::GameLoginPacketEncryption, Vsk::GameClientVersion,
          Vsk::GameContentRevision, Vsk::GameLoginPacketZeroByte, Vsk::GameSequencedPackets, kFeatureStatementIds,
          kFeatureSpeakerLevel},
         FrameOptions::Sequence,
         true,
         true,
         true},
    };
    return list;
}

inline bool has(const Road& road, uint8_t feature)
{
    return std::find(road.features.begin(), road.features.end(), feature) != road.features.end();
}

// The catalogue's ids: one ground item, the player's look and the monster's look.
constexpr uint16_t kGroundItem = 100;
constexpr uint8_t kPlayerLook = 1;
constexpr uint8_t kMonsterLook = 2;

constexpr uint32_t kPlayerId = 0x10000005;
constexpr uint32_t kMonsterId = 0x40000010;
constexpr uint16_t kSpeed = 220;

constexpr int kAwareLeft = 8;
constexpr int kAwareTop = 6;
constexpr int kAwareWidth = 18;
constexpr int kAwareHeight = 14;
constexpr int kSeaFloor = 7;

constexpr uint16_t kTileEnd = 0xFF00;
constexpr uint16_t kNewCreature = 0x61;

struct Place
{
    int x, y, z;
    bool operator==(const Place&) const = default;
};

// A creature as the new-creature form carries it at the version.
struct CreatureLook
{
    uint32_t id;
    std::string name;
    uint8_t kind; // 0 player, 1 monster (sent from client 910 on)
    uint8_t look;
};

inline void writeCreature(WireWriter& w, const Road& road, const CreatureLook& c)
{
    w.u16(kNewCreature).u32(0).u32(c.id);
    if (road.version >= 910)
        w.u8(c.kind);
    w.string(c.name);
    w.u8(100).u8(2); // health percent, facing south
    w.u8(c.look).u8(0).u8(0).u8(0).u8(0);
    w.u8(0).u8(0);   // light
    w.u16(kSpeed);
    w.u8(0).u8(0);   // skull, shield
    if (road.version >= 854)
        w.u8(1); // unpassable
}

// The tiles of an area, described in the reader's order (floors from the sea floor up to 0, x outer,
// y inner, each floor shifted by its distance to the centre floor): ground on the centre floor only,
// the creatures where they stand, and empty tiles folded into skip markers.
class AreaWriter
{
public:
    AreaWriter(const Road& road, WireWriter& w) : m_road(road), m_w(w) {}

    void put(const Place& place, const CreatureLook& creature) { m_creatures.emplace_back(place, creature); }

    void describe(int left, int top, int width, int height, int centreZ)
    {
        for (int floor = kSeaFloor; floor >= 0; --floor) {
            const int offset = centreZ - floor;
            for (int nx = 0; nx < width; ++nx)
                for (int ny = 0; ny < height; ++ny)
                    tile(Place{left + nx + offset, top + ny + offset, floor}, floor == centreZ);
        }
        flush();
    }

private:
    void tile(const Place& place, bool ground)
    {
        if (!ground) {
            ++m_empty;
            return;
        }
        flush();
        m_w.u16(kGroundItem);
        for (const auto& [at, creature] : m_creatures)
            if (at == place)
                writeCreature(m_w, m_road, creature);
        m_open = true;
    }

    // Ends the last described tile with a marker that skips what follows it, up to 255 tiles; a marker
    // read where a tile starts covers that tile and up to 255 more.
    void flush()
    {
        if (m_open) {
            const int run = std::min(m_empty, 255);
            m_w.u16(static_cast<uint16_t>(kTileEnd | run));
            m_empty -= run;
            m_open = false;
        }
        while (m_empty > 0) {
            const int run = std::min(m_empty - 1, 255);
            m_w.u16(static_cast<uint16_t>(kTileEnd | run));
            m_empty -= run + 1;
        }
    }

    const Road& m_road;
    WireWriter& m_w;
    std::vector<std::pair<Place, CreatureLook>> m_creatures;
    int m_empty = 0;
    bool m_open = false;
};

// The login message of the version (player id, server beat, can-report-bugs and the later bytes).
inline void writeLogin(WireWriter& w, const Road& road)
{
    w.u8(0x0A).u32(kPlayerId).u16(50).u8(0);
    if (road.version >= 1054)
        w.u8(0);
    if (road.version >= 1058)
        w.u8(0);
}

// The say byte: mode 1 on the wire in both protocols' mode tables.
constexpr uint8_t kSayByte = 1;

// A creature saying something where it stands (a mode whose position follows the mode byte).
inline void writeTalk(WireWriter& w, const Road& road, const std::string& name, uint16_t level, const Place& at,
                      const std::string& text)
{
    w.u8(0xAA);
    if (has(road, kFeatureStatementIds))
        w.u32(0x00C0FFEE); // below 1281 no byte follows the name even for a real statement
    w.string(name);
    if (has(road, kFeatureSpeakerLevel))
        w.u16(level);
    w.u8(kSayByte);
    w.u16(static_cast<uint16_t>(at.x)).u16(static_cast<uint16_t>(at.y)).u8(static_cast<uint8_t>(at.z));
    w.string(text);
}

inline void writeWorldLight(WireWriter& w, uint8_t intensity, uint8_t colour) { w.u8(0x82).u8(intensity).u8(colour); }

} // namespace mainroad
