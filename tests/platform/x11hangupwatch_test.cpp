// The hang-up watch acts only when the peer of the socket is gone and nobody acted within the grace.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/x11/x11hangupwatch.h"

using namespace std::chrono_literals;

namespace {

struct SocketPair
{
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    ~SocketPair()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    void closePeer()
    {
        ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

bool becomesTrue(const std::atomic<bool>& flag, std::chrono::milliseconds within)
{
    const auto end = std::chrono::steady_clock::now() + within;
    while (!flag.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    return flag.load();
}

} // namespace

TEST(X11HangUpWatchTest, APeerThatGoesAwayIsReportedAfterTheGraceButTrafficIsNot)
{
    SocketPair pair;
    std::atomic<bool> reported{false};
    x11::X11HangUpWatch watch;
    ASSERT_TRUE(watch.start(pair.fds[0], [&] { reported = true; }, 50ms));

    // Data in both directions, as an X connection has all the time.
    const char bytes[64] = {};
    ASSERT_EQ(::write(pair.fds[1], bytes, sizeof(bytes)), static_cast<ssize_t>(sizeof(bytes)));
    ASSERT_EQ(::write(pair.fds[0], bytes, sizeof(bytes)), static_cast<ssize_t>(sizeof(bytes)));
    EXPECT_FALSE(becomesTrue(reported, 200ms));

    pair.closePeer();
    EXPECT_TRUE(becomesTrue(reported, 10s));
    watch.stop();
}

TEST(X11HangUpWatchTest, StoppingDuringTheGraceOrBeforeAnyHangUpReportsNothing)
{
    {
        SocketPair pair;
        std::atomic<bool> reported{false};
        x11::X11HangUpWatch watch;
        ASSERT_TRUE(watch.start(pair.fds[0], [&] { reported = true; }, 10s));
        watch.stop();
        pair.closePeer();
        EXPECT_FALSE(reported.load());
    }
    {
        // The usual path ends the process within the grace; the watch must then stay quiet.
        SocketPair pair;
        std::atomic<bool> reported{false};
        x11::X11HangUpWatch watch;
        ASSERT_TRUE(watch.start(pair.fds[0], [&] { reported = true; }, 10s));
        pair.closePeer();
        std::this_thread::sleep_for(50ms);
        const auto before = std::chrono::steady_clock::now();
        watch.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "stop waited for the grace";
        EXPECT_FALSE(reported.load());
    }
}

TEST(X11HangUpWatchTest, AnInvalidConnectionDoesNotStart)
{
    x11::X11HangUpWatch watch;
    EXPECT_FALSE(watch.start(-1, [] {}));
    watch.stop();
}
