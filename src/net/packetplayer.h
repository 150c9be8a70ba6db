// Plays a recorded session back in place of a server: the received messages of a record file are fed
// to a protocol at their recorded times.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/system/error_code.hpp>

#include "core/luaobject.h"
#include "core/scheduledevent.h"

// Held by the Protocol it feeds and used on the logic thread only (replay steps run on g_dispatcher).
class PacketPlayer : public LuaObject
{
public:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;
    using PacketCallback = std::function<void(const Packet&)>;
    using ErrorCallback = std::function<void(const boost::system::error_code&)>;
    using Queue = std::deque<std::pair<int64_t, Packet>>;

    static constexpr int32_t kFirstStepDelay = 50;

    // Loads "records/" + file; an invalid name or a file that cannot be opened gives empty queues, and a
    // bad line keeps the lines before it. Each of these logs one error.
    explicit PacketPlayer(std::string_view file);
    ~PacketPlayer() override;
    PacketPlayer(const PacketPlayer&) = delete;
    PacketPlayer& operator=(const PacketPlayer&) = delete;

    void start(PacketCallback packetCallback, ErrorCallback errorCallback);
    void stop();
    // Delivers what is due and schedules the next step, or, once nothing is left to deliver and the
    // time of the record's last line has come, ends the replay with end-of-file.
    void processNextPacket();

    const Queue& getReceivedQueue() const { return m_receivedQueue; }
    const Queue& getSentQueue() const { return m_sentQueue; }
    const ErrorCallback& getErrorCallback() const { return m_errorCallback; }

    // The line format of a record: "<" or ">", time, hex bytes; loading stops at the first bad line,
    // whose number (from 1) is returned. 0 when the whole text read.
    static size_t parse(std::string_view text, Queue& received, Queue& sent);

private:
    // Milliseconds from now until a recorded time of the replay.
    int64_t dueIn(int64_t recordedTime) const;
    // The next step after delay milliseconds, reaching this player only while it exists.
    void scheduleStep(int32_t delay);

    int64_t m_startTime = 0;
    // The time of the record's last line, sent or received: the replay ends there.
    // 0 without lines.
    int64_t m_endTime = 0;
    ScheduledEventPtr m_event;
    Queue m_receivedQueue;
    Queue m_sentQueue;
    PacketCallback m_packetCallback;
    ErrorCallback m_errorCallback;
};

using PacketPlayerPtr = std::shared_ptr<PacketPlayer>;
