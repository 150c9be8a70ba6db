// Game connections through relay servers: the relays scripts list (g_proxy), each keeping one TCP
// connection with its round-trip time, and the relayed sessions that send every game frame through
// the best few relays and take each incoming frame once and in order. This is the relay route the
// protocol framing uses.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "net/relayroute.h"

class RelayProxy;
class RelaySession;
using RelayProxyPtr = std::shared_ptr<RelayProxy>;
using RelaySessionPtr = std::shared_ptr<RelaySession>;

// The intervals of relays and sessions; tests shorten them.
struct RelayTimings
{
    std::chrono::milliseconds check{2500};
    std::chrono::milliseconds tick{500};
    std::chrono::milliseconds readyPongTimeout{7500};
    std::chrono::milliseconds connectTimeout{12500};
    std::chrono::milliseconds receiveTimeout{30000};
};

// Script calls and the protocol run on the logic thread and touch the two lists under the manager's
// mutex; relays and sessions do their I/O on the network thread, which runs the manager's own I/O
// service. The statistics the script calls read are atomics.
class ProxyManager : public RelayRoute
{
public:
    ProxyManager();
    ~ProxyManager() override;

    // The network thread (Application::init and terminate).
    void startNetworkThread();
    void stopNetworkThread();
    boost::asio::io_context& ioContext() { return m_io; }

    void setTimings(const RelayTimings& timings) { m_timings = timings; }
    const RelayTimings& timings() const { return m_timings; }

    // Script operations.
    // A port outside 0-65535 names no proxy: adding one is refused with a line, removing one finds none.
    void addProxy(const std::string& host, int64_t port, int priority);
    void removeProxy(const std::string& host, int64_t port);
    void clear();
    void setMaxActiveProxies(int count) { m_maxActive = count <= 0 ? 1 : count; }
    int getMaxActiveProxies() const { return m_maxActive; }
    std::map<std::string, uint32_t> getProxies();
    std::map<std::string, std::string> getProxiesDebugInfo();
    int getPing();

    // The relay route.
    bool hasProxies() const override;
    uint32_t openSession(uint16_t port, PacketCallback packetCallback, ErrorCallback errorCallback) override;
    bool send(uint32_t sessionId, const Packet& packet) override;
    void endSession(uint32_t sessionId) override;

    uint32_t instanceId() const { return m_instanceId; }

private:
    friend class RelayProxy;
    friend class RelaySession;

    // Network thread.
    RelaySessionPtr liveSession(uint32_t id) const;
    uint32_t freshSessionId();

    boost::asio::io_context m_io;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    std::thread m_thread;
    RelayTimings m_timings;
    uint32_t m_instanceId;
    std::atomic<int> m_maxActive{2};

    // Logic-thread lists.
    mutable std::mutex m_listMutex;
    std::vector<std::weak_ptr<RelayProxy>> m_proxies;
    std::vector<std::weak_ptr<RelaySession>> m_sessions;

    // Network thread: the relays by identity, in the order they started, and the sessions by id.
    std::vector<RelayProxyPtr> m_registry;
    std::map<uint32_t, std::weak_ptr<RelaySession>> m_sessionsById;
    // Ids of sessions not yet ended, so a fresh id never names a live one (any thread, under the mutex).
    std::set<uint32_t> m_liveIds;
};

extern ProxyManager g_proxy;
