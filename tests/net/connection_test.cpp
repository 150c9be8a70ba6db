// Connection against real sockets on 127.0.0.1: connecting, failures, time-outs, batching and closing
// from inside completions.
#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include "core/exception.h"
#include "net/connection.h"
#include "netpoll.h"
#include "support/fakegameserver.h"

namespace {

using namespace std::chrono_literals;

// A port on which nothing listens: bound once, then released.
uint16_t closedPort()
{
    boost::asio::io_context io;
    // Port 0 lets the system choose a free port. The acceptor is destroyed on return, and from
    // then on a connect to that port is refused.
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

// Fixture with a fake server and one connection, whose callbacks record into errors and connects.
// The tests start an operation and then poll until the expected record appears; a further short
// poll, where used, gives an unwanted second callback the chance to show up.
class ConnectionTest : public ::testing::Test
{
protected:
    // The default time-out is static and so shared by all connections, which is why TearDown puts
    // the original value back.
    void SetUp() override { Connection::setDefaultTimeout(5s); }
    void TearDown() override
    {
        // A test may already have released the connection, as the one that resets it inside the
        // error callback does.
        if (connection)
            connection->close();
        connection.reset();
        // Lets completions of cancelled operations run while the members their callbacks refer to
        // still exist.
        pollFor(5ms);
        Connection::setDefaultTimeout(Connection::kDefaultTimeout);
    }

    // Connects to the fake server and waits for the connect callback.
    void connectToServer()
    {
        connection = std::make_shared<Connection>();
        connection->setErrorCallback([this](const boost::system::error_code& e) { errors.push_back(e); });
        connection->connect("127.0.0.1", server.port(), [this] { ++connects; });
        // Both ends are awaited, because the client may see the connection before the server has
        // accepted it, and the tests go on to send from the server.
        ASSERT_TRUE(pollUntil([&] { return connects == 1 && server.hasClient(); })) << "no connection";
    }

    FakeGameServer server;
    ConnectionPtr connection;
    // Kept as a list, not just the last error, so that tests can check that a failure is reported
    // once.
    std::vector<boost::system::error_code> errors;
    int connects = 0;
};

TEST_F(ConnectionTest, ConnectsReadsExactCountsAndReportsLoopbackIp)
{
    connectToServer();
    EXPECT_TRUE(connection->isConnected());
    EXPECT_FALSE(connection->isConnecting());

    const uint32_t ip = connection->getIp();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&ip);
    EXPECT_EQ(bytes[0], 0x7F);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x01);

    server.send({1, 2, 3, 4, 5});
    std::vector<Bytes> reads;
    // All five bytes may arrive together, yet the first read has to deliver exactly two and leave
    // three for the read started inside its callback. The data is copied because the pointer is
    // good for the duration of the call.
    connection->read(2, [&](uint8_t* data, uint16_t size) {
        reads.emplace_back(data, data + size);
        connection->read(3, [&](uint8_t* rest, uint16_t restSize) { reads.emplace_back(rest, rest + restSize); });
    });
    ASSERT_TRUE(pollUntil([&] { return reads.size() == 2; }));
    EXPECT_EQ(reads[0], (Bytes{1, 2}));
    EXPECT_EQ(reads[1], (Bytes{3, 4, 5}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionTest, UnresolvableHostReportsTheResolverErrorAndEndsClosed)
{
    connection = std::make_shared<Connection>();
    connection->setErrorCallback([this](const boost::system::error_code& e) { errors.push_back(e); });
    // A label longer than 63 characters fails inside the resolver, without any query leaving the host.
    connection->connect(std::string(70, 'a') + ".invalid", 7171, [this] { ++connects; });
    ASSERT_TRUE(pollUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors.size(), 1u);
    // An aborted operation would mean that the closing of the connection was reported in place of
    // the cause.
    EXPECT_NE(errors[0], boost::asio::error::operation_aborted);
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(connection->isConnected());
    EXPECT_FALSE(connection->isConnecting());
}

TEST_F(ConnectionTest, RefusedConnectReportsTheErrorOnce)
{
    connection = std::make_shared<Connection>();
    connection->setErrorCallback([this](const boost::system::error_code& e) { errors.push_back(e); });
    connection->connect("127.0.0.1", closedPort(), [this] { ++connects; });
    ASSERT_TRUE(pollUntil([&] { return !errors.empty(); }));
    // The first error ends the wait above, so a duplicate report could only be seen by polling a
    // little longer.
    pollFor(10ms);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], boost::asio::error::connection_refused);
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(connection->isConnecting());
}

TEST_F(ConnectionTest, SilentServerEndsTheReadWithTheTimeOutError)
{
    connectToServer();
    // Shortened after connecting, so that the 30 ms apply to the read and a slow connect cannot
    // fail the test.
    connection->setTimeout(30ms);
    bool received = false;
    connection->read(2, [&](uint8_t*, uint16_t) { received = true; });
    ASSERT_TRUE(pollUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0], boost::asio::error::timed_out);
    EXPECT_EQ(errors[0].category(), boost::system::system_category());
    EXPECT_FALSE(received);
    EXPECT_FALSE(connection->isConnected());
}

TEST_F(ConnectionTest, CompletedReadIsNotFollowedByALateTimeOut)
{
    connectToServer();
    // Long enough for the byte to arrive under load; the wait after the read is longer still.
    connection->setTimeout(150ms);
    server.send({9});
    bool received = false;
    connection->read(1, [&](uint8_t*, uint16_t) { received = true; });
    ASSERT_TRUE(pollUntil([&] { return received; }));
    // 200 ms outlast the 150 ms limit, so a timer left running by the finished read would fire in
    // this time. The message below calls front() only when the check fails, that is, when the list
    // is not empty.
    pollFor(200ms);
    EXPECT_TRUE(errors.empty()) << errors.front().message();
    EXPECT_TRUE(connection->isConnected());
}

TEST_F(ConnectionTest, SeveralWritesOfOneIterationLeaveInOneOrderedWrite)
{
    connectToServer();
    // The count is compared with this starting value: three writes totalling 3 + 2 + 4 = 9 bytes
    // may raise it by one.
    const uint64_t before = connection->getWriteCount();
    const Bytes a{1, 2, 3}, b{4, 5}, c{6, 7, 8, 9};
    connection->write(a.data(), a.size());
    connection->write(b.data(), b.size());
    connection->write(c.data(), c.size());
    EXPECT_EQ(connection->getWriteCount(), before) << "nothing leaves before the poll";
    ASSERT_TRUE(pollUntil([&] { return server.received().size() == 9; }));
    EXPECT_EQ(connection->getWriteCount(), before + 1);
    EXPECT_EQ(server.received(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(ConnectionTest, BatchesFlushedDuringAWriteKeepTheirOrder)
{
    connectToServer();
    // Large enough that the first write is still on the socket when the next batches are flushed.
    Bytes big(8 * 1024 * 1024);
    // Neighbouring bytes differ by 7 modulo 256, for example index 37 gives 259 and so 3, which
    // makes misplaced data visible in the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    connection->write(big.data(), big.size());
    pollOnce();
    Bytes expected = big;
    // Polling after each write makes every pair a batch of its own, and the round number in its
    // second byte reveals a change of order. In total 8388608 + 10 bytes are expected.
    for (uint8_t round = 0; round < 5; ++round) {
        const Bytes small{0xAA, round};
        connection->write(small.data(), small.size());
        expected.insert(expected.end(), small.begin(), small.end());
        pollOnce();
    }
    ASSERT_TRUE(pollUntil([&] { return server.received().size() == expected.size(); }, 20s));
    EXPECT_TRUE(server.received() == expected) << "batches interleaved or reordered";
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionTest, StreamsReturnToThePoolAfterTheirWrite)
{
    connectToServer();
    const Bytes a{1};
    connection->write(a.data(), a.size());
    ASSERT_TRUE(pollUntil([&] { return server.received().size() == 1; }));
    // A separate wait, as the server can receive the byte before the client has handled the
    // completion that returns the stream. It also ensures that pooled is at least 1, so pooled - 1
    // cannot wrap.
    ASSERT_TRUE(pollUntil([&] { return Connection::getOutputPoolSize() > 0; }));
    const size_t pooled = Connection::getOutputPoolSize();
    connection->write(a.data(), a.size());
    // Checked before any poll: write() itself takes the stream out of the pool.
    EXPECT_EQ(Connection::getOutputPoolSize(), pooled - 1) << "the batch comes from the pool";
    ASSERT_TRUE(pollUntil([&] { return server.received().size() == 2; }));
}

TEST_F(ConnectionTest, CloseWhileConnectingCancelsWithoutCallbacks)
{
    connection = std::make_shared<Connection>();
    connection->setErrorCallback([this](const boost::system::error_code& e) { errors.push_back(e); });
    connection->connect("127.0.0.1", server.port(), [this] { ++connects; });
    EXPECT_TRUE(connection->isConnecting());
    connection->close();
    EXPECT_FALSE(connection->isConnecting());
    // Asio still delivers a completion for a cancelled operation; this poll gives it time to
    // arrive, and it must reach neither callback.
    pollFor(20ms);
    EXPECT_EQ(connects, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionTest, CloseFromInsideTheReceiveCallbackIsSafe)
{
    connectToServer();
    server.send({1, 2});
    int calls = 0;
    // The sum is 1 + 2 = 3, read after close(), so closing must not release or overwrite the
    // receive buffer while the callback runs.
    connection->read(2, [&](uint8_t* data, uint16_t size) {
        ++calls;
        connection->close();
        // The bytes stay readable for the rest of the call.
        EXPECT_EQ(data[0] + data[size - 1], 3);
    });
    ASSERT_TRUE(pollUntil([&] { return calls == 1; }));
    pollFor(10ms);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(connection->isConnected());
}

TEST_F(ConnectionTest, CloseAndReleaseFromInsideTheErrorCallbackIsSafe)
{
    connectToServer();
    int calls = 0;
    connection->setErrorCallback([&](const boost::system::error_code&) {
        ++calls;
        connection->close();
        // This gives up the fixture's reference while the connection is still running the
        // callback, so the code that calls it has to keep the object alive until it returns.
        connection.reset();
    });
    // The pending read is what notices that the server has dropped the client and triggers the
    // error callback.
    connection->read(2, [](uint8_t*, uint16_t) {});
    server.dropClient();
    ASSERT_TRUE(pollUntil([&] { return calls == 1; }));
    pollFor(10ms);
    EXPECT_EQ(calls, 1);
}

TEST_F(ConnectionTest, ExceptionFromACallbackStaysInsideThePoll)
{
    connectToServer();
    server.send({1});
    bool called = false;
    connection->read(1, [&](uint8_t*, uint16_t) {
        // Set before the throw, otherwise the poll would wait for a flag that never changes.
        called = true;
        throw stdext::exception("handler failure");
    });
    EXPECT_NO_THROW(pollUntil([&] { return called; }));
    EXPECT_TRUE(called);
}

TEST_F(ConnectionTest, ReadAndWriteDoNothingWhenNotConnected)
{
    // Never connected: the read must drop its callback, the write must not be counted, close()
    // must be harmless and the address is 0.
    connection = std::make_shared<Connection>();
    bool called = false;
    connection->read(1, [&](uint8_t*, uint16_t) { called = true; });
    const Bytes a{1};
    connection->write(a.data(), a.size());
    pollFor(5ms);
    EXPECT_FALSE(called);
    EXPECT_EQ(connection->getWriteCount(), 0u);
    EXPECT_NO_THROW(connection->close());
    EXPECT_EQ(connection->getIp(), 0u);
}

TEST_F(ConnectionTest, WrittenBytesLeaveWhenClosedRightAfter)
{
    connectToServer();
    const Bytes a{7, 7, 7};
    connection->write(a.data(), a.size());
    // The bytes are still waiting in the batch at this point, as nothing leaves before a poll, so
    // close() must not discard them.
    connection->close();
    EXPECT_TRUE(server.waitUntil([](const Bytes& r) { return r.size() == 3; }));
}

} // namespace
