// The bookkeeping of one relayed game connection, apart from its sockets and timers: packet ids,
// frames not yet acknowledged, frames that arrived ahead of their turn, and the choice of relays.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "net/relayframe.h"

// Network thread only (tests drive it directly).
class RelaySessionState
{
public:
    // Frames further ahead of the next expected one are dropped; the sender resends what we do not
    // acknowledge.
    static constexpr uint32_t kMaxReceiveAhead = 1024;
    // More unacknowledged frames than this end the session: the peer stopped acknowledging.
    static constexpr size_t kMaxUnacknowledged = 4096;

    explicit RelaySessionState(uint32_t id) : m_id(id) {}

    uint32_t id() const { return m_id; }

    // Frames one game frame; the frame is kept until acknowledged. None once too many wait.
    std::optional<relay::Packet> send(const uint8_t* data, size_t size);
    // A data frame from any relay; returns the game frames now deliverable, in order.
    std::vector<relay::Packet> receive(uint32_t packetId, uint32_t acknowledgement, const uint8_t* data, size_t size);

    // Frames not yet acknowledged, by packet id (consecutive, oldest first).
    const std::deque<std::pair<uint32_t, relay::Packet>>& sent() const { return m_sent; }
    size_t pendingReceived() const { return m_aheadCount; }
    uint32_t nextExpected() const { return m_nextIn; }
    uint32_t nextOutgoing() const { return m_nextOut; }

    // A relay as the choice sees it: its place in the registry, whether it is ready and its score.
    struct Candidate
    {
        int key;
        bool ready;
        int64_t score;
        bool inUse;
    };
    struct Choice
    {
        std::optional<int> join;
        std::optional<int> leave;
    };
    // One tick's choice (relays not ready are assumed already removed from use by the caller): at most
    // one relay joins, the best one not in use, when use is below (or differs from) the maximum or the
    // worst in use scores more than 20 above it; then the worst leaves when use exceeds the maximum.
    static Choice choose(const std::vector<Candidate>& registry, int maxRelays);

private:
    uint32_t m_id;
    uint32_t m_nextIn = 1;
    uint32_t m_nextOut = 1;
    // Ids are consecutive and acknowledged oldest first: a queue, no node per frame.
    std::deque<std::pair<uint32_t, relay::Packet>> m_sent;
    // Frames ahead of the next expected one, in a ring indexed by packet id: the window is bounded, so
    // every id in it has its own slot.
    std::vector<relay::Packet> m_ahead;
    size_t m_aheadCount = 0;
};
