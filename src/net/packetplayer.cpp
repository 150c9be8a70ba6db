// PacketPlayer: loads a record file and replays its received messages on g_dispatcher.
#include "net/packetplayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/error.hpp>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "net/packetrecorder.h"

namespace {

// A replay step due within this many milliseconds runs now.
constexpr int64_t kDueSlack = 1;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view nextToken(std::string_view& text)
{
    size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    size_t end = start;
    while (end < text.size() && !isBlank(text[end]))
        ++end;
    const std::string_view token = text.substr(start, end - start);
    text.remove_prefix(end);
    return token;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Two digits per byte, a trailing single digit alone. A character that is not a hexadecimal digit
// makes the line malformed (none): it must not replay as a byte the server never sent.
std::optional<std::vector<uint8_t>> hexToBytes(std::string_view hex)
{
    if (!std::all_of(hex.begin(), hex.end(), isHexDigit))
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(hex.size() / 2 + 1);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const std::string_view pair = hex.substr(i, 2);
        unsigned value = 0;
        std::from_chars(pair.data(), pair.data() + pair.size(), value, 16);
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

// A signed decimal time: an optional sign ("+" included) and digits, nothing else.
std::optional<int64_t> timeOf(std::string_view text)
{
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text.remove_prefix(1);
    int64_t time = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), time);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return time;
}

} // namespace

PacketPlayer::PacketPlayer(std::string_view file)
{
    const int fd = PacketRecorder::openRecordFile(file, O_RDONLY);
    if (fd < 0) {
        if (PacketRecorder::isValidFileName(file))
            g_logger.error("PacketPlayer: cannot read the record file '{}/{}'", PacketRecorder::kRecordsDir, file);
        else
            g_logger.error("PacketPlayer: a record file name must be a plain file name in '{}'",
                           PacketRecorder::kRecordsDir);
        return;
    }
    std::string contents;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        contents.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    if (const size_t badLine = parse(contents, m_receivedQueue, m_sentQueue))
        g_logger.error("PacketPlayer: the record file '{}/{}' is damaged at line {}; the replay stops there",
                       PacketRecorder::kRecordsDir, file, badLine);
    bool first = true;
    for (const Queue* queue : {&m_receivedQueue, &m_sentQueue})
        for (const auto& entry : *queue) {
            m_endTime = first ? entry.first : std::max(m_endTime, entry.first);
            first = false;
        }
}

PacketPlayer::~PacketPlayer() { stop(); }

size_t PacketPlayer::parse(std::string_view text, Queue& received, Queue& sent)
{
    // The line the entry being read starts on, counted over what was read since the last entry.
    size_t line = 1;
    for (;;) {
        const std::string_view rest = text;
        while (!text.empty() && isBlank(text.front()))
            text.remove_prefix(1);
        line += static_cast<size_t>(std::count(rest.begin(), rest.end() - static_cast<ptrdiff_t>(text.size()), '\n'));
        if (text.empty())
            return 0;
        const std::string_view entry = text;
        const std::string_view direction = nextToken(text);
        const std::optional<int64_t> time = timeOf(nextToken(text));
        const std::string_view hex = nextToken(text);
        std::optional<std::vector<uint8_t>> decoded;
        if (time && !hex.empty())
            decoded = hexToBytes(hex);
        if (!decoded)
            return line;
        line += static_cast<size_t>(std::count(entry.begin(), entry.end() - static_cast<ptrdiff_t>(text.size()), '\n'));

        auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(*decoded));
        if (direction == "<")
            received.emplace_back(*time, std::move(bytes));
        else if (direction == ">")
            sent.emplace_back(*time, std::move(bytes));
    }
}

void PacketPlayer::start(PacketCallback packetCallback, ErrorCallback errorCallback)
{
    m_packetCallback = std::move(packetCallback);
    m_errorCallback = std::move(errorCallback);
    m_startTime = g_clock.millis();
    scheduleStep(kFirstStepDelay);
}

void PacketPlayer::scheduleStep(int32_t delay)
{
    std::weak_ptr<PacketPlayer> weakSelf = std::static_pointer_cast<PacketPlayer>(shared_from_this());
    m_event = g_dispatcher.scheduleEvent(
        [weakSelf] {
            if (const auto self = weakSelf.lock())
                self->processNextPacket();
        },
        delay);
}

void PacketPlayer::stop()
{
    if (m_event) {
        m_event->cancel();
        m_event.reset();
    }
}

int64_t PacketPlayer::dueIn(int64_t recordedTime) const
{
    // Saturated: a record's times come from a file and may sit at either end of the range.
    int64_t due = 0;
    if (__builtin_add_overflow(recordedTime, m_startTime, &due))
        return recordedTime > 0 ? INT64_MAX : INT64_MIN;
    int64_t delay = 0;
    if (__builtin_sub_overflow(due, g_clock.millis(), &delay))
        return due > 0 ? INT64_MAX : INT64_MIN;
    return delay;
}

void PacketPlayer::processNextPacket()
{
    m_event.reset();
    while (!m_receivedQueue.empty()) {
        const auto& [time, packet] = m_receivedQueue.front();
        const int64_t delay = dueIn(time);
        if (delay > kDueSlack) {
            scheduleStep(static_cast<int32_t>(std::min<int64_t>(delay, INT32_MAX)));
            return;
        }
        const Packet bytes = packet;
        m_receivedQueue.pop_front();
        if (m_packetCallback)
            m_packetCallback(bytes);
    }

    // The recorded session went on after its last received message (the client still acted until it
    // logged out): the replay lasts as long, so the last message's effects are seen before it ends.
    const int64_t untilEnd = dueIn(m_endTime);
    if (untilEnd > kDueSlack) {
        scheduleStep(static_cast<int32_t>(std::min<int64_t>(untilEnd, INT32_MAX)));
        return;
    }

    if (const ErrorCallback callback = m_errorCallback)
        callback(boost::asio::error::eof);
    stop();
}
