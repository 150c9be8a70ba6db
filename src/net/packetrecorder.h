// Writes a game session to a text file in "records", one line per message: direction, milliseconds
// since the recording started, and the message body in hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/luaobject.h"

// Held by the Protocol it records and used on the logic thread only. The file is created readable and
// writable by the user alone; the login packet's credentials never reach it.
class PacketRecorder : public LuaObject
{
public:
    static constexpr std::string_view kRecordsDir = "records";

    // An invalid or unopenable file name records nothing.
    explicit PacketRecorder(std::string_view file);
    ~PacketRecorder() override;
    PacketRecorder(const PacketRecorder&) = delete;
    PacketRecorder& operator=(const PacketRecorder&) = delete;

    // A plain file name: not empty, no path separator, no "..", no control character.
    static bool isValidFileName(std::string_view file);
    // Opens records/<file> with the given open flags as a regular file, following no link: neither a
    // "records" that is a link nor a link inside it, and no FIFO or device that could block the open.
    // Returns the descriptor, or -1 (an invalid name included).
    static int openRecordFile(std::string_view file, int flags, unsigned mode = 0);

    // A message as it was built, before framing. The first message after the recorder was attached is
    // not written (the world-name line or a login packet that precedes it). The first framed message is
    // the login packet: its line keeps the opcode and length but the rest is written as zero bytes.
    void addOutputPacket(const uint8_t* body, size_t size, bool raw);
    // A received body after deframing.
    void addInputPacket(const uint8_t* body, size_t size);

    bool isOpen() const { return m_fd >= 0; }
    // Writes out what is buffered.
    void flush();

private:
    void writeLine(char direction, const uint8_t* body, size_t size, bool redact);

    int64_t m_startTime;
    int m_fd = -1;
    std::string m_buffer;
    bool m_skipNextSentMessage = true;
    bool m_loginPacketPending = true;
};

using PacketRecorderPtr = std::shared_ptr<PacketRecorder>;
