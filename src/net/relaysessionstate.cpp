// Packet ids, acknowledgements, in-order delivery and the relay choice of a relay session.
#include "net/relaysessionstate.h"

#include <cstring>

// Numbers outgoing game frames and keeps them until acknowledged, while incoming ones are put back
// in order. Both directions meet in the ids: send acknowledges what receive has delivered, and
// receive drops from m_sent what the peer confirms. The relay choice is a separate calculation
// that uses none of this state.
std::optional<relay::Packet> RelaySessionState::send(const uint8_t* data, size_t size)
{
    if (m_sent.size() >= kMaxUnacknowledged)
        return std::nullopt;
    const uint32_t packetId = m_nextOut++;
    auto frame = relay::dataFrame(m_id, packetId, m_nextIn - 1, data, size);
    m_sent.emplace_back(packetId, frame);
    return frame;
}

std::vector<relay::Packet> RelaySessionState::receive(uint32_t packetId, uint32_t acknowledgement, const uint8_t* data,
                                                      size_t size)
{
    std::vector<relay::Packet> delivered;
    if (packetId < m_nextIn)
        return delivered;
    // Acknowledgements are cumulative: 7 releases every kept frame up to id 7.
    while (!m_sent.empty() && m_sent.front().first <= acknowledgement)
        m_sent.pop_front();
    // The subtraction can't wrap, since smaller ids returned above.
    if (packetId - m_nextIn > kMaxReceiveAhead)
        return delivered;
    // One slot more than the window, so ids m_nextIn to m_nextIn + 1024 never share a slot.
    constexpr size_t kRing = kMaxReceiveAhead + 1;
    if (packetId != m_nextIn) {
        if (m_ahead.empty())
            m_ahead.resize(kRing);
        relay::Packet& slot = m_ahead[packetId % kRing];
        if (!slot) {
            slot = std::make_shared<std::vector<uint8_t>>(data, data + size);
            ++m_aheadCount;
        }
        return delivered;
    }
    delivered.push_back(std::make_shared<std::vector<uint8_t>>(data, data + size));
    ++m_nextIn;
    // If 6 and 7 wait when 5 arrives, all three are delivered and m_nextIn becomes 8. The count
    // also keeps an unallocated ring from being indexed.
    while (m_aheadCount > 0) {
        relay::Packet& slot = m_ahead[m_nextIn % kRing];
        if (!slot)
            break;
        delivered.push_back(std::move(slot));
        slot.reset();
        --m_aheadCount;
        ++m_nextIn;
    }
    return delivered;
}

RelaySessionState::Choice RelaySessionState::choose(const std::vector<Candidate>& registry, int maxRelays)
{
    const Candidate* bestUsed = nullptr;
    const Candidate* worstUsed = nullptr;
    const Candidate* bestFree = nullptr;
    int inUse = 0;
    for (const Candidate& c : registry) {
        if (!c.ready)
            continue;
        if (c.inUse) {
            ++inUse;
            if (!bestUsed || c.score < bestUsed->score)
                bestUsed = &c;
            if (!worstUsed || c.score > worstUsed->score)
                worstUsed = &c;
        } else if (!bestFree || c.score < bestFree->score) {
            bestFree = &c;
        }
    }
    Choice choice;
    if (!bestFree)
        return choice;
    // Lower scores are better: with the best free relay at 50, a worst one at 71 is replaced, at
    // 70 it stays. A sole relay in use is both best and worst, so it is never replaced this way.
    const bool replace = worstUsed && worstUsed != bestUsed && worstUsed->score > bestFree->score + 20;
    if (inUse != maxRelays || replace) {
        choice.join = bestFree->key;
        ++inUse;
        if (inUse > maxRelays && worstUsed)
            choice.leave = worstUsed->key;
    }
    return choice;
}
