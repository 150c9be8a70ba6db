// The game connection's "onConnect" from a script, against the scripted game server on 127.0.0.1:
// raised once the world line is out and before the login packet, which the handler can still extend;
// a handler that ends the connection or the session gets no login packet written after it.
#include "bindings/neteventhooks.h"
#include "net/outputmessage.h"
#include "net/scriptevents.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"

namespace sessiontest {
namespace {

class ConnectEventTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // As the framework's bindings do at start-up: protocols raise their handler fields.
        frameworkbindings::registerNetEvents();
        // What handlers do to the connection, through the real protocol and game.
        g_lua.bindScriptGlobalFunction("sendFrame", [](const ProtocolPtr& protocol, const std::string& body) {
            auto msg = std::make_shared<OutputMessage>();
            msg->addBytes(body);
            protocol->send(msg, false);
        });
        g_lua.bindScriptGlobalFunction("disconnect", [](const ProtocolPtr& protocol) { protocol->disconnect(); });
        g_lua.bindScriptGlobalFunction("cancelLogin", [] { g_game.cancelLogin(); });
    }

    void TearDown() override
    {
        run("protocol = nil collectgarbage()");
        g_netScriptEvents = {};
        SessionTest::TearDown();
    }

    // Logs in and gives the script the endpoint as "protocol" while its connection is still on the way,
    // with an "onConnect" that counts its calls, then runs the body.
    static ProtocolGamePtr loginWithHandler(uint16_t port, const std::string& body)
    {
        login(port);
        const ProtocolGamePtr protocol = g_game.getProtocolGame();
        EXPECT_TRUE(protocol && !protocol->isConnected());
        g_lua.pushScriptObject(protocol);
        g_lua.setGlobal("protocol");
        run("connects = 0 function protocol:onConnect() connects = connects + 1 " + body + " end");
        return protocol;
    }

    static int connects()
    {
        g_lua.getGlobal("connects");
        return g_lua.popValue<int>();
    }
};

TEST_F(ConnectEventTest, RaisedOnceBetweenTheWorldLineAndTheLoginPacketItMayExtend)
{
    setVersion(1200);
    std::string line;
    Bytes fromHandler;
    GameServerScript::Login received;
    FrameOptions options;
    options.integrity = FrameOptions::Sequence;
    server.play(options, [&](GameServerScript& s) {
        line = s.expectWorldLine();
        fromHandler = s.expectFrame();
        received = s.expectLogin(false);
    });
    loginWithHandler(server.port(),
                     "sendFrame(self, 'hi') function self:getLoginExtendedData() return 'extra' end");
    finishScript();

    EXPECT_EQ(line, "Veskaria");
    EXPECT_EQ(fromHandler, (Bytes{'h', 'i'})) << "the handler's frame follows the line";
    const Bytes extended = WireWriter().string("extra");
    ASSERT_GT(received.body.size(), extended.size());
    EXPECT_EQ(Bytes(received.body.end() - static_cast<std::ptrdiff_t>(extended.size()), received.body.end()), extended)
        << "the extended data set inside the handler ends the login packet";
    EXPECT_EQ(connects(), 1);
}

// The connection ended by the handler (its own disconnect, or the game cancelling the login and
// letting the protocol go): the server sees the line and whatever the handler wrote, never a login
// packet, and the client logs no error.
TEST_F(ConnectEventTest, AHandlerEndingTheConnectionGetsNoLoginPacketWritten)
{
    struct Case
    {
        const char* name;
        uint16_t version;
        const char* body;
    };
    const Case cases[] = {
        {"disconnect at 1200", 1200, "disconnect(self)"},
        {"cancelled login at 1200", 1200, "cancelLogin()"},
        {"disconnect at 860", 860, "disconnect(self)"},
        {"cancelled login at 860", 860, "cancelLogin()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedGameServer world;
        setVersion(c.version);
        LogMark mark;
        const ProtocolGamePtr protocol = loginWithHandler(world.port(), c.body);
        ASSERT_TRUE(pollUntil([&] { return world.raw().peerClosed(); })) << "the client closes the connection";
        pollOnce();

        EXPECT_EQ(connects(), 1);
        EXPECT_FALSE(protocol->isLoginSent());
        EXPECT_FALSE(protocol->isConnected());
        // The typing icon a new creature looks for is no file of this test's work directory.
        EXPECT_EQ(mark.count(Fw::LogError, "") - mark.count(Fw::LogError, "Unable to load texture"), 0);
        Bytes stream = world.raw().received();
        if (c.version >= 1200) {
            const std::string line = "Veskaria\n";
            ASSERT_GE(stream.size(), line.size());
            EXPECT_EQ(std::string(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(line.size())), line);
            stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(line.size()));
        }
        FrameOptions options;
        if (c.version >= 1200)
            options.integrity = FrameOptions::Sequence;
        FrameCodec codec(options);
        while (const auto frame = codec.decode(stream))
            EXPECT_NE(frame->body.at(0), 0x0A) << "a login packet after the handler";
        EXPECT_TRUE(stream.empty()) << "only whole frames";

        run("protocol = nil collectgarbage()");
        g_game.processDisconnect();
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
    }
}

} // namespace
} // namespace sessiontest
