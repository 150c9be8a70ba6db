// The world line and the login packet, byte for byte against packets built by hand from the field
// table, received by the scripted game server.
#include <gtest/gtest.h>

#include "client/things/thingtypemanager.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"

using namespace sessiontest;

namespace {

Bytes frameOf(const Bytes& body)
{
    WireWriter frame;
    frame.u16(static_cast<uint16_t>(body.size())).bytes(body);
    return frame;
}

constexpr uint16_t kOs = 10;

class LoginPacketTest : public SessionTest
{
};

} // namespace

TEST_F(LoginPacketTest, OldVersionSendsThePlainPacketAsOneFrame)
{
    setVersion(740);
    Bytes received;
    server.play({}, [&](GameServerScript& s) { received = s.expectLogin(false).body; });
    login(server.port());
    finishScript();

    const Bytes expected = WireWriter().u8(0x0A).u16(kOs).u16(740).u8(0).u32(1234).string("Hero").string("secret");
    EXPECT_EQ(received, expected);
    // The whole stream: one frame, nothing before it, nothing after it.
    EXPECT_EQ(server.raw().received(), frameOf(expected));
}

TEST_F(LoginPacketTest, ChecksumRsaAndXteaVersion)
{
    useTestKey();
    setVersion(1098, {Vsk::GameProtocolChecksum, Vsk::GameAccountNames, Vsk::GameLoginPacketZeroByte,
                      Vsk::GameLoginPacketEncryption, Vsk::GameClientVersion, Vsk::GameContentRevision});
    GameServerScript::Login received;
    Bytes afterLogin;
    FrameOptions options;
    options.integrity = FrameOptions::Checksum;
    server.play(options, [&](GameServerScript& s) {
        received = s.expectLogin(true);
        afterLogin = s.expectFrame();
    });
    login(server.port(), "Veskaria", "Hero", "acc", "secret");
    ASSERT_TRUE(pollUntil([] { return g_game.getProtocolGame() && g_game.getProtocolGame()->isLoginSent(); }));
    g_game.getProtocolGame()->sendLogout();
    finishScript();

    const Bytes header = WireWriter()
                             .u8(0x0A)
                             .u16(kOs)
                             .u16(1098)
                             .u32(1098)
                             .u16(g_things.getContentRevision())
                             .u8(0);
    ASSERT_EQ(received.body.size(), header.size() + 128);
    EXPECT_EQ(Bytes(received.body.begin(), received.body.begin() + static_cast<std::ptrdiff_t>(header.size())), header);

    const std::vector<uint32_t> key = g_game.getProtocolGame()->getXteaKey();
    WireWriter block;
    block.u8(0).u32(key[0]).u32(key[1]).u32(key[2]).u32(key[3]).u8(0).string("acc").string("Hero").string("secret");
    block.zeros(128 - block.size());
    EXPECT_EQ(received.block, block.data());
    // The next client message travels under the key of the packet.
    EXPECT_EQ(afterLogin, Bytes{0x14});
}

TEST_F(LoginPacketTest, WorldLineThenSequencedPacketInEachHeaderLayout)
{
    g_things.setAssetHash("0a1b2c");
    for (const uint16_t version : {uint16_t(1200), uint16_t(1405)}) {
        SCOPED_TRACE(version);
        ScriptedGameServer world;
        GameServerScript::Login received;
        std::string line;
        Bytes raw;
        FrameOptions options;
        options.integrity = FrameOptions::Sequence;
        options.newFraming = version >= 1405;
        world.play(options, [&](GameServerScript& s) {
            line = s.expectWorldLine();
            received = s.expectLogin(false);
            raw = world.raw().received();
        });
        setVersion(version);
        login(world.port());
        EXPECT_TRUE(pollUntil([&] { return world.finished(); }));
        world.join();
        EXPECT_EQ(world.failure(), "");

        EXPECT_EQ(line, "Veskaria");
        // The raw line, then the frame: its length field and a sequence number of 0.
        ASSERT_GE(raw.size(), line.size() + 7);
        EXPECT_EQ(raw[line.size()], '\n');
        const size_t at = line.size() + 1 + 2;
        EXPECT_EQ(Bytes(raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                  (Bytes{0, 0, 0, 0}));
        WireWriter expected;
        expected.u8(0x0A).u16(kOs).u16(version);
        if (version >= 1281)
            expected.string(std::to_string(version));
        if (version >= 1334)
            expected.string("0a1b2c");
        expected.u8(0).u32(1234).string("Hero").string("secret");
        EXPECT_EQ(received.body, expected.data());
        g_game.processDisconnect();
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
    }
    g_things.setAssetHash("");
}
