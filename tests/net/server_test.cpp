// The script-visible listening server: creation failures, one accept per call, cancelled accepts, and
// an accepted connection carrying a framed exchange.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "clientversionscope.h"
#include "net/scriptevents.h"
#include "net/server.h"
#include "netpoll.h"
#include "testprotocol.h"

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using asio::ip::tcp;

// One call of the accept hook. A code of 0 means success; a cancelled accept also brings a
// connection object, but one that is not connected.
struct Accepted
{
    ConnectionPtr connection;
    std::string message;
    int code;
};

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Collects the results instead of running a script. The hook captures the fixture, so it
        // must be cleared before the fixture goes.
        g_netScriptEvents.serverAccept = [this](const ServerPtr&, const ConnectionPtr& c, const std::string& m, int code) {
            accepted.push_back({c, m, code});
        };
    }
    void TearDown() override
    {
        // Hooks are cleared first, then a short poll lets leftover handlers run without reaching
        // this fixture.
        g_netScriptEvents = {};
        pollFor(2ms);
    }

    // A blocking client socket of the test's own, on a separate I/O service.
    std::unique_ptr<tcp::socket> dial(uint16_t port)
    {
        // The blocking connect returns without any polling, because the system completes the
        // handshake for a listening socket before the program accepts it.
        auto socket = std::make_unique<tcp::socket>(m_clientIo);
        socket->connect({asio::ip::make_address_v4("127.0.0.1"), port});
        return socket;
    }

    std::vector<Accepted> accepted;
    asio::io_context m_clientIo;
};

TEST_F(ServerTest, PortInUseGivesNothingAndLogsTheReason)
{
    // Port 0 lets the system pick a free port, so tests do not collide; getLocalPort() tells which
    // one it was.
    const ServerPtr first = Server::create(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isOpen());

    // A second listener on a port someone listens on cannot bind, reuse flag or not.
    LogMark log;
    EXPECT_EQ(Server::create(first->getLocalPort()), nullptr);
    EXPECT_TRUE(log.has("Failed to initialize server: "));
    // 70000 is above 65535 and must fail rather than wrap to 4464.
    EXPECT_EQ(Server::create(70000), nullptr);
}

TEST_F(ServerTest, EachAcceptNextTakesExactlyOneConnection)
{
    const ServerPtr server = Server::create(0);
    ASSERT_NE(server, nullptr);
    server->acceptNext();
    // Both clients are connected before the first poll, so the second is already queued when the
    // only requested accept completes.
    const auto a = dial(server->getLocalPort());
    const auto b = dial(server->getLocalPort());
    ASSERT_TRUE(pollUntil([&] { return accepted.size() == 1; }));
    pollFor(20ms);
    ASSERT_EQ(accepted.size(), 1u) << "the second client waits for the next acceptNext";
    EXPECT_EQ(accepted[0].code, 0);
    EXPECT_TRUE(accepted[0].connection->isConnected());
    EXPECT_FALSE(accepted[0].connection->isConnecting());

    server->acceptNext();
    ASSERT_TRUE(pollUntil([&] { return accepted.size() == 2; }));
    EXPECT_TRUE(accepted[1].connection->isConnected());
    EXPECT_EQ(accepted[1].connection->getIp(), accepted[0].connection->getIp());
    server->close();
}

TEST_F(ServerTest, CloseCancelsThePendingAccept)
{
    const ServerPtr server = Server::create(0);
    ASSERT_NE(server, nullptr);
    server->acceptNext();
    server->close();
    EXPECT_FALSE(server->isOpen());
    // The cancelled accept is reported by a later poll, not inside close(), and with an error code
    // and text.
    ASSERT_TRUE(pollUntil([&] { return accepted.size() == 1; }));
    EXPECT_EQ(accepted[0].code, asio::error::operation_aborted);
    EXPECT_FALSE(accepted[0].message.empty());
    EXPECT_FALSE(accepted[0].connection->isConnected());

    EXPECT_THROW(server->close(), boost::system::system_error) << "a closed server cannot close again";
}

TEST_F(ServerTest, AcceptedConnectionCarriesAFramedExchange)
{
    ClientVersionScope version{1404};
    const ServerPtr server = Server::create(0);
    ASSERT_NE(server, nullptr);
    server->acceptNext();
    const auto peer = dial(server->getLocalPort());
    ASSERT_TRUE(pollUntil([&] { return accepted.size() == 1; }));

    auto protocol = std::make_shared<TestProtocol>();
    protocol->setConnection(accepted[0].connection);
    // Matches the codec below, which uses a checksum but neither encryption nor compression. This
    // is set before reading starts, so the first frame is already checked.
    protocol->enableChecksum();
    protocol->recv();

    FrameCodec codec({false, FrameOptions::Checksum, false, {}, FrameOptions::Uncompressed});
    asio::write(*peer, asio::buffer(codec.encode({5, 6, 7})));
    ASSERT_TRUE(pollUntil([&] { return protocol->bodies.size() == 1; }));
    EXPECT_EQ(protocol->bodies[0], (Bytes{5, 6, 7}));

    protocol->send(messageWith({9, 9}));
    // Polls so that the reply is written out before the blocking read, during which nothing would
    // be polled.
    pollFor(5ms);
    // Two bytes of size, four of checksum and two of body make exactly 8. The read blocks until
    // all of them are there.
    Bytes reply(8);
    asio::read(*peer, asio::buffer(reply));
    Bytes stream = reply;
    const auto decoded = codec.decode(stream);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->body, (Bytes{9, 9}));
    protocol->disconnect();
    server->close();
}

TEST_F(ServerTest, HandlerFailureStaysInsideThePoll)
{
    // Replaces the recording hook of the fixture with one that throws, as a failing script handler
    // would.
    g_netScriptEvents.serverAccept = [](const ServerPtr&, const ConnectionPtr&, const std::string&, int) {
        throw stdext::exception("script error");
    };
    const ServerPtr server = Server::create(0);
    ASSERT_NE(server, nullptr);
    server->acceptNext();
    const auto peer = dial(server->getLocalPort());
    // The accept is only handled while polling, so a mark set here still precedes the failure. The
    // exception must end up as a log line and not leave the poll.
    LogMark log;
    EXPECT_NO_THROW(EXPECT_TRUE(pollUntil([&] { return log.has("script error"); })));
}

} // namespace
