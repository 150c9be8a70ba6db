// The one session both main-road tests play: its credentials and places, and the server's side of
// its start (the world line, the login packet checked field by field, the game start and the first
// map). Header-only; the checks throw, so the scripted server fails the session with their text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "client/world/position.h"
#include "roadwire.h"
#include "support/fakegameserver.h"
#include "support/rsakeypair.h"
#include "support/scriptedgameserver.h"
#include "support/wirewriter.h"

namespace mainroad {

constexpr const char* kAccountNumber = "7301";
constexpr const char* kAccountName = "hero.account";
constexpr const char* kPassword = "pa55-w0rd!";
// Given to the login though neither protocol sends them: they must not surface anywhere either.
constexpr const char* kSessionKey = "sk-31337-key";
constexpr const char* kToken = "tok-5150";
constexpr const char* kCharacter = "Hero";
constexpr const char* kWorld = "Veskaria";
constexpr uint32_t kChallengeTime = 0x5F3A1C20;
constexpr uint8_t kChallengeRandom = 0x9D;
constexpr uint16_t kOs = 10;
constexpr uint32_t kDatSignature = 0x51C04A10;
constexpr const char* kMonsterSays = "squeak squeak";
constexpr const char* kPlayerSays = "hello rat";

inline const Position kStart(100, 100, 7);
inline const Position kMonsterAt(102, 101, 7);

// Lower-case hex of the bytes: how a secret would look in a hex dump of a log line.
inline std::string hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

inline void expect(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The login packet as the server sees it: the header in the clear, the rest in the RSA block.
inline void checkLogin(const Road& road, const GameServerScript::Login& login)
{
    WireWriter header;
    header.u8(0x0A).u16(kOs).u16(road.version);
    if (has(road, Vsk::GameClientVersion))
        header.u32(road.version);
    if (has(road, Vsk::GameContentRevision))
        header.u16(static_cast<uint16_t>(kDatSignature)); // the content revision: the dat's signature
    if (has(road, Vsk::GameLoginPacketZeroByte))
        header.u8(0);
    expect(login.body.size() == header.size() + static_cast<size_t>(RsaKeyPair::get().size()) &&
               std::equal(header.data().begin(), header.data().end(), login.body.begin()),
           "the login packet's header differs");
    WireWriter block;
    block.u8(0);
    for (const uint32_t word : login.key)
        block.u32(word);
    block.u8(0);
    if (road.accountNames)
        block.string(kAccountName);
    else
        block.u32(static_cast<uint32_t>(std::atoi(kAccountNumber)));
    block.string(kCharacter).string(kPassword);
    if (road.challenge)
        block.u32(kChallengeTime).u8(kChallengeRandom);
    const Bytes& expected = block.data();
    expect(login.block.size() >= expected.size() && std::equal(expected.begin(), expected.end(), login.block.begin()),
           "the login block differs");
    expect(std::all_of(login.block.begin() + static_cast<std::ptrdiff_t>(expected.size()), login.block.end(),
                       [](uint8_t b) { return b == 0; }),
           "the login block's padding is not zero");
}

// The server's side up to the client's first message of the game: the world line, the challenge,
// the login packet, the game start with the world light, the first map with the player and a monster,
// and the combat modes the client answers the start with.
inline void serveStart(GameServerScript& s, const Road& road)
{
    if (road.worldLine)
        expect(s.expectWorldLine() == kWorld, "the world line differs");
    if (road.challenge)
        s.send(WireWriter().u8(0x1F).u32(kChallengeTime).u8(kChallengeRandom));
    checkLogin(road, s.expectLogin(true));
    WireWriter start;
    writeLogin(start, road);
    writeWorldLight(start, 255, 215);
    s.send(start);
    WireWriter description;
    description.u8(0x64).u16(static_cast<uint16_t>(kStart.x)).u16(static_cast<uint16_t>(kStart.y)).u8(kStart.z);
    AreaWriter area(road, description);
    area.put(Place{kStart.x, kStart.y, kStart.z}, CreatureLook{kPlayerId, kCharacter, 0, kPlayerLook});
    area.put(Place{kMonsterAt.x, kMonsterAt.y, kMonsterAt.z}, CreatureLook{kMonsterId, "Rat", 1, kMonsterLook});
    area.describe(kStart.x - kAwareLeft, kStart.y - kAwareTop, kAwareWidth, kAwareHeight, kStart.z);
    s.send(description);
    // Fight mode 2, chase mode 0, safe fight on (no PVP mode without feature 50).
    expect(s.expectFrame() == Bytes{0xA0, 2, 0, 1}, "the combat modes did not follow the game start");
}

// The step north the client asks for (0x65), confirmed: the player moves one tile north and the
// map's new top row follows.
inline void confirmStepNorth(GameServerScript& s, const Road& road)
{
    expect(s.expectFrame() == Bytes{0x65}, "the step north did not arrive");
    WireWriter step;
    step.u8(0x6D).u16(static_cast<uint16_t>(kStart.x)).u16(static_cast<uint16_t>(kStart.y)).u8(kStart.z).u8(1);
    step.u16(static_cast<uint16_t>(kStart.x)).u16(static_cast<uint16_t>(kStart.y - 1)).u8(kStart.z);
    step.u8(0x65);
    AreaWriter slice(road, step);
    slice.describe(kStart.x - kAwareLeft, kStart.y - 1 - kAwareTop, kAwareWidth, 1, kStart.z);
    s.send(step);
}

// The monster speaks.
inline void sendMonsterTalk(GameServerScript& s, const Road& road)
{
    WireWriter talk;
    writeTalk(talk, road, "Rat", 12, Place{kMonsterAt.x, kMonsterAt.y, kMonsterAt.z}, kMonsterSays);
    s.send(talk);
}

// The rest of the session after its start: the step, the monster's speech and the player's answer
// byte for byte, the logout; then the server hangs up.
inline void serveStepTalkAndLogout(GameServerScript& s, const Road& road)
{
    confirmStepNorth(s, road);
    sendMonsterTalk(s, road);
    expect(s.expectFrame() == WireWriter().u8(0x96).u8(kSayByte).string(kPlayerSays).data(),
           "the player's speech differs");
    expect(s.expectFrame() == Bytes{0x14}, "the logout did not arrive");
    s.drop();
}

} // namespace mainroad
