// The world line and the login packet, byte for byte against packets built by hand from the field
// table, received by the scripted game server.
#include <gtest/gtest.h>

#include "client/things/thingtypemanager.h"
#include "net/relayroute.h"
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

TEST_F(LoginPacketTest, ChallengeFeatureWaitsForTheChallengeAndAnswersOnce)
{
    setVersion(1200, {Vsk::GameChallengeOnLogin});
    Bytes received;
    FrameOptions options;
    options.integrity = FrameOptions::Sequence;
    server.play(options, [&](GameServerScript& s) {
        s.expectWorldLine();
        s.expectSilence(std::chrono::milliseconds(150));
        s.send(WireWriter().u8(0x1F).u32(0xA1B2C3D4).u8(0x5E));
        received = s.expectLogin(false).body;
        // A second challenge gets no second packet.
        s.send(WireWriter().u8(0x1F).u32(1).u8(2));
        s.expectSilence(std::chrono::milliseconds(150));
    });
    LogMark mark;
    login(server.port());
    finishScript();

    const Bytes expected = WireWriter()
                               .u8(0x0A)
                               .u16(kOs)
                               .u16(1200)
                               .u8(0)
                               .u32(1234)
                               .string("Hero")
                               .string("secret")
                               .u32(0xA1B2C3D4)
                               .u8(0x5E);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(mark.count(Fw::LogWarning, "login packet already sent"), 1);
}

TEST_F(LoginPacketTest, ChallengeAtNewFramingSkipsTheTrailingByteOnlyWhenPresent)
{
    for (const bool trailing : {true, false}) {
        SCOPED_TRACE(trailing);
        ScriptedGameServer world;
        setVersion(1405, {Vsk::GameChallengeOnLogin});
        Bytes received;
        FrameOptions options;
        options.integrity = FrameOptions::Sequence;
        options.newFraming = true;
        world.play(options, [&](GameServerScript& s) {
            s.expectWorldLine();
            WireWriter challenge;
            // The frame's padding count leads the first message of the connection at this version
            // (it is not yet enciphered): that is the byte the first-message check skips.
            challenge.u8(0x1F).u32(7).u8(8);
            if (trailing)
                challenge.u8(0x99);
            s.send(challenge);
            received = s.expectLogin(false).body;
        });
        login(world.port());
        EXPECT_TRUE(pollUntil([&] { return world.finished(); }));
        world.join();
        EXPECT_EQ(world.failure(), "");
        ASSERT_GE(received.size(), 5u);
        EXPECT_EQ(Bytes(received.end() - 5, received.end()), (Bytes{7, 0, 0, 0, 8}));
        g_game.processDisconnect();
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
    }
}

TEST_F(LoginPacketTest, SessionKeyCarriesOnlyTheKeyAndTheCharacter)
{
    setVersion(1098, {Vsk::GameSessionKey, Vsk::GameAuthenticator});
    Bytes received;
    server.play({}, [&](GameServerScript& s) { received = s.expectLogin(false).body; });
    g_game.loginWorld("acc", "secret", "Veskaria", "127.0.0.1", server.port(), "Hero", "token", "key-123", "");
    finishScript();
    const Bytes expected = WireWriter().u8(0x0A).u16(kOs).u16(1098).u8(0).string("key-123").string("Hero");
    EXPECT_EQ(received, expected);
}

TEST_F(LoginPacketTest, AccountNumberTokenAndExtendedData)
{
    struct Case
    {
        std::string account;
        uint32_t number;
    };
    const Case cases[] = {{"123", 123}, {"abc", 0}, {"4294967295", 4294967295u}, {"4294967296", 0}, {"12a", 0},
                          {"", 0}, {"-1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        ScriptedGameServer world;
        setVersion(860, {Vsk::GameAuthenticator});
        Bytes received;
        world.play({}, [&](GameServerScript& s) { received = s.expectLogin(false).body; });
        g_game.loginWorld(c.account, "pw", "W", "127.0.0.1", world.port(), "Hero", "tok", "", "");
        // The script's extended data follows the credentials, only when it is not empty.
        const bool extended = c.account == "123";
        if (extended) {
            g_lua.pushScriptObject(g_game.getProtocolGame());
            g_lua.setGlobal("protocol");
            run("function protocol:getLoginExtendedData() return 'extra' end");
        }
        EXPECT_TRUE(pollUntil([&] { return world.finished(); }));
        world.join();
        WireWriter expected;
        expected.u8(0x0A).u16(kOs).u16(860).u8(0).u32(c.number).string("Hero").string("pw").string("tok");
        if (extended)
            expected.string("extra");
        EXPECT_EQ(received, expected.data());
        g_game.processDisconnect();
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
    }
}

TEST_F(LoginPacketTest, RsaBlockIsExactlyTheKeySizeWhateverTheFields)
{
    useTestKey();
    for (const std::string& password : {std::string(), std::string(60, 'p')}) {
        ScriptedGameServer world;
        setVersion(1098, {Vsk::GameLoginPacketEncryption, Vsk::GameAccountNames});
        GameServerScript::Login received;
        world.play({}, [&](GameServerScript& s) { received = s.expectLogin(true); });
        login(world.port(), "W", "Hero", "acc", password);
        EXPECT_TRUE(pollUntil([&] { return world.finished(); }));
        world.join();
        EXPECT_EQ(world.failure(), "");
        // Header: opcode, OS and protocol; the rest is the block.
        EXPECT_EQ(received.body.size(), 5u + 128u);
        g_game.processDisconnect();
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
    }
}

TEST_F(LoginPacketTest, LoginTheRsaBlockCannotCarryIsRefused)
{
    struct Case
    {
        const char* name;
        bool key;
        size_t passwordSize;
        const char* error;
    };
    const Case cases[] = {
        {"no public key", false, 4, "no RSA public key is set"},
        {"content longer than the modulus", true, 200, "does not fit the RSA block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_crypt.rsaClear();
        if (c.key)
            useTestKey();
        ScriptedGameServer world;
        setVersion(1098, {Vsk::GameLoginPacketEncryption, Vsk::GameAccountNames});
        clearEvents();
        world.play({}, [](GameServerScript& s) { s.expectSilence(std::chrono::milliseconds(200)); });
        login(world.port(), "W", "Hero", "acc", std::string(c.passwordSize, 'p'));
        EXPECT_TRUE(pollUntil([&] { return world.finished(); }));
        world.join();
        EXPECT_EQ(world.failure(), "");
        const auto raised = events();
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_NE(raised[0].find("onLoginError("), std::string::npos);
        EXPECT_NE(raised[0].find(c.error), std::string::npos);
        EXPECT_FALSE(g_game.getProtocolGame());
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
    }
}

TEST_F(LoginPacketTest, WorldNameWithALineFeedIsRefusedBeforeAnyChange)
{
    setVersion(1200);
    const std::string worldBefore = g_game.getWorldName();
    EXPECT_THROW(g_game.loginWorld("a", "b", "Vesk\naria", "127.0.0.1", server.port(), "Hero", "", "", ""),
                 stdext::exception);
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_FALSE(g_game.getLocalPlayer());
    EXPECT_EQ(g_game.getWorldName(), worldBefore);
}

TEST_F(LoginPacketTest, RelayedConnectSendsTheWorldLineOfThisLogin)
{
    // A relayed connect makes the connection at once: the world name must already be stored.
    class Route : public RelayRoute
    {
    public:
        Route() { RelayRoute::install(this); }
        ~Route() override { RelayRoute::install(nullptr); }
        bool hasProxies() const override { return true; }
        uint32_t openSession(uint16_t, PacketCallback, ErrorCallback) override { return 7; }
        bool send(uint32_t, const Packet& packet) override
        {
            frames.push_back(*packet);
            return true;
        }
        void endSession(uint32_t) override {}
        std::vector<Bytes> frames;
    } route;

    setVersion(1200);
    g_game.loginWorld("1", "pw", "Relayworld", "proxy", 7171, "Hero", "", "", "");
    ASSERT_GE(route.frames.size(), 2u);
    const std::string line = "Relayworld\n";
    EXPECT_EQ(route.frames[0], Bytes(line.begin(), line.end()));
    g_game.processDisconnect();
}
