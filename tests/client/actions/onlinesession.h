// A session brought online against the scripted game server (login, then 0x0F), whose server side
// records every later client frame until the logout the test ends with.
#pragma once

#include <functional>
#include <vector>

#include "net/clientversion.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"

namespace actiontest {

using namespace sessiontest;

class OnlineSessionTest : public SessionTest
{
protected:
    // The login message the client reads at that version, then the game start.
    static Bytes loginAndStart(uint16_t version, std::initializer_list<uint8_t> features)
    {
        WireWriter w;
        w.u8(0x17).u32(kPlayerId).u16(50);
        if (std::find(features.begin(), features.end(), Vsk::GameNoBugReport) == features.end())
            w.u8(0);
        if (version >= 1054)
            w.u8(0);
        if (version >= 1058)
            w.u8(0);
        // The exiva options flag.
        if (version >= 1281)
            w.u8(0);
        w.u8(0x0F);
        return w.data();
    }

    // Online at the version (protocol and client) with the features; the frames after the login go to
    // frames(), the combat modes of the game start first.
    void goOnline(uint16_t version, std::initializer_list<uint8_t> features = {})
    {
        setVersion(version, features);
        const Bytes start = loginAndStart(version, features);
        // From client 1200 the world line comes first and every frame carries a sequence number.
        const bool worldLine = version >= kFirstWorldLineVersion;
        FrameOptions options;
        if (worldLine)
            options.integrity = FrameOptions::Sequence;
        options.newFraming = version >= kClientVersionNewFraming;
        server.play(options, [this, start, worldLine](GameServerScript& s) {
            if (worldLine)
                s.expectWorldLine();
            s.expectLogin(false);
            s.send(start);
            for (;;) {
                Bytes frame = s.expectFrame();
                if (frame == Bytes{0x14})
                    return;
                m_frames.push_back(std::move(frame));
            }
        });
        login(server.port());
        ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
        clearEvents();
    }

    // Logs out and returns what the server received before the logout.
    std::vector<Bytes> finish()
    {
        g_game.safeLogout();
        finishScript();
        return m_frames;
    }

    // What came after the game start's combat modes.
    std::vector<Bytes> finishAfterStart()
    {
        std::vector<Bytes> frames = finish();
        EXPECT_FALSE(frames.empty());
        if (!frames.empty() && frames.front().front() == 0xA0)
            frames.erase(frames.begin());
        return frames;
    }

    // Online already: the action, taken by a dead player, sends nothing and logs nothing.
    void expectNothingWhileDead(const std::function<void()>& action)
    {
        g_game.setDead(true);
        LogMark mark;
        action();
        g_game.setDead(false);
        EXPECT_TRUE(mark.entries().empty());
        EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
    }

    // What the server received so far; read once its script has ended.
    const std::vector<Bytes>& frames() const { return m_frames; }

    static ProtocolGame& protocol() { return *g_game.getProtocolGame(); }

    static constexpr uint32_t kPlayerId = 5;
    static constexpr uint16_t kFirstWorldLineVersion = 1200;

private:
    std::vector<Bytes> m_frames;
};

} // namespace actiontest
