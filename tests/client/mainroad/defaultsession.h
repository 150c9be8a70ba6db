// The session the default work directory replays: where its catalogue and recording live in data/, the
// protocol it is played in, and both sides of it at a pace a viewer can follow (the player's step north,
// the monster's step, the monster's speech, the player's answer echoed by the server, the logout).
// Header-only.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "roadsession.h"
#include "roadwire.h"
#include "support/gamesessionfixture.h"

namespace mainroad {

// Inside data/: the catalogue's base path (".dat" and ".spr" follow) and the recording's file name in
// its "records" folder.
constexpr const char* kDefaultThings = "things/session";
constexpr const char* kDefaultRecord = "session.rec";

// The protocol of the recording.
inline const Road& defaultRoad() { return roads().front(); }

// GameSession.replay's options for the recording, as init.lua gives them: the version and the catalogue.
// A replay needs only the features that shape the received messages, and at this version none does (the
// checksum and the login encryption shape only the wire); the login encryption would even make the
// replay's unsent login packet ask for an RSA key.
inline std::string defaultReplayOptions()
{
    return "{ clientVersion = " + std::to_string(defaultRoad().version) + ", lastSupportedVersion = " +
           std::to_string(defaultRoad().version) + ", things = '/" + kDefaultThings + "' }";
}

// Where the monster steps to: one tile west, still in the player's sight.
inline const Position kMonsterTo(kMonsterAt.x - 1, kMonsterAt.y, kMonsterAt.z);
inline const Position kPlayerNorth(kStart.x, kStart.y - 1, kStart.z);

// The rest between the session's steps, on either side: the replay keeps the recorded pace, so this is
// how long a viewer sees each step and each line of speech.
constexpr std::chrono::milliseconds kViewerPause{700};

// The monster's step west; a move within sight needs no new map slice.
inline void sendMonsterStep(GameServerScript& s)
{
    WireWriter move;
    move.u8(0x6D).u16(static_cast<uint16_t>(kMonsterAt.x)).u16(static_cast<uint16_t>(kMonsterAt.y)).u8(kMonsterAt.z);
    move.u8(1); // above the ground
    move.u16(static_cast<uint16_t>(kMonsterTo.x)).u16(static_cast<uint16_t>(kMonsterTo.y)).u8(kMonsterTo.z);
    s.send(move);
}

// The server's side: the start, the player's step, the monster's step and speech, the player's
// speech checked and spoken back to the client (as a server does for everyone in sight), the logout.
inline void serveDefaultSession(GameServerScript& s, const Road& road)
{
    s.setTimeout(std::chrono::seconds(10));
    serveStart(s, road);
    confirmStepNorth(s, road);
    std::this_thread::sleep_for(kViewerPause);
    sendMonsterStep(s);
    std::this_thread::sleep_for(kViewerPause);
    WireWriter talk;
    writeTalk(talk, road, "Rat", 12, Place{kMonsterTo.x, kMonsterTo.y, kMonsterTo.z}, kMonsterSays);
    s.send(talk);
    expect(s.expectFrame() == WireWriter().u8(0x96).u8(kSayByte).string(kPlayerSays).data(),
           "the player's speech differs");
    WireWriter echo;
    writeTalk(echo, road, kCharacter, 8, Place{kPlayerNorth.x, kPlayerNorth.y, kPlayerNorth.z}, kPlayerSays);
    s.send(echo);
    expect(s.expectFrame() == Bytes{0x14}, "the logout did not arrive");
    s.drop();
}

// The speech lines as the data/gamesession module lists them in GameSession.events.
inline std::string monsterTalkEvent(const Road& road)
{
    const int level = has(road, kFeatureSpeakerLevel) ? 12 : 0;
    return "onTalk(Rat," + std::to_string(level) + ",1," + kMonsterSays + ",0,101:101:7)";
}
inline std::string playerTalkEvent(const Road& road)
{
    const int level = has(road, kFeatureSpeakerLevel) ? 8 : 0;
    return std::string("onTalk(") + kCharacter + "," + std::to_string(level) + ",1," + kPlayerSays + ",0,100:99:7)";
}

} // namespace mainroad
