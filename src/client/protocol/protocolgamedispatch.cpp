// The dispatcher of server messages: opcodes one after the other, the game start, the "onOpcode" hook,
// the opcode table, unhandled opcodes and parse errors (logged and recorded in "packet.log").
#include "client/protocol/protocolgame.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/game/game.h"
#include "client/protocol/packetlog.h"
#include "client/protocol/opcodetable.h"
#include "core/logger.h"
#include "core/stats.h"
#include "core/statstimer.h"
#include "core/stringutils.h"
#include "script/luainterface.h"

namespace {

constexpr uint8_t kLastSessionOpcode = 0x32;
constexpr uint8_t kSoulsealsOpcode = 0xBA;
constexpr int kUnhandledShownBytes = 32;
// The bytes a log line shows of a bad message, and the most a line may hold with its error text: the
// rest of a 64 KiB body says nothing a reader could use, and the terminal is shared.
constexpr size_t kParseErrorShownBytes = 64;
constexpr size_t kMaxErrorLineLength = 1024;
constexpr size_t kMaxErrorTextLength = 256;
constexpr std::string_view kOpcodeHook = "onOpcode";

// -1 prints as -1 in both the hexadecimal and the decimal place.
std::string hexOpcode(int opcode) { return opcode < 0 ? std::to_string(opcode) : fmt::format("{:02X}", opcode); }

// An error text from a handler may quote what the server sent: one line, and a short one.
std::string errorText(std::string_view what)
{
    std::string text = stdext::escapeControl(what.substr(0, kMaxErrorTextLength));
    if (what.size() > kMaxErrorTextLength)
        text += "...";
    return text;
}

void capLine(std::string& line)
{
    if (line.size() <= kMaxErrorLineLength)
        return;
    line.resize(kMaxErrorLineLength);
    line += "...";
}

} // namespace


bool ProtocolGame::hasOpcodeHook()
{
    if (!g_lua.isInitialized() || !g_lua.isOwnerThread())
        return false;
    const auto& presence = fieldPresence();
    const auto entry = presence.find(absl::string_view(kOpcodeHook.data(), kOpcodeHook.size()));
    return entry == presence.end() || entry->second;
}

bool ProtocolGame::offerToHook(uint8_t opcode, const InputMessagePtr& message, bool& hookPresent)
{
    const int results = luaCallLuaField(kOpcodeHook, static_cast<int>(opcode), message);
    auto& presence = fieldPresence();
    if (results < 0) {
        // Nobody handles it: later opcodes skip the script until a hook is assigned.
        presence.try_emplace(std::string(kOpcodeHook), false);
        hookPresent = false;
        return false;
    }
    presence.try_emplace(std::string(kOpcodeHook), true);
    if (results == 0)
        return false;
    const bool consumed = g_lua.toBoolean(-1);
    g_lua.pop(results);
    return consumed;
}

void ProtocolGame::dispatchMessage(const InputMessagePtr& messagePtr)
{
    InputMessage& message = *messagePtr;
    int previousOpcode = -1;
    int opcode = -1;
    // Read once per message: a hook assigned while the message is handled is offered the next one.
    bool hookPresent = hasOpcodeHook();
    m_rangeOutfits = 0;
    m_rangeOutfitsLogged = false;
    try {
        // A hook or a handler may end the session: nothing more of this message is read then.
        while (!message.eof() && !isDisconnected()) {
            // Back-to-back soulseal lists show the last one only; anything else comes after the list,
            // whose handler may end the session before the next opcode is read.
            if (message.peekU8() != kSoulsealsOpcode) {
                raisePendingSoulseals();
                if (isDisconnected())
                    break;
            }
            opcode = message.getU8();
            std::optional<StatsTimer> zone;
            if (!g_stats.isPaused()) [[unlikely]]
                zone.emplace(Fw::StatsOpcodes, fmt::format("{} (0x{:02X})", opcode, opcode));

            if (opcode > kLastSessionOpcode && !m_gameInitialized &&
                !g_game.getFeature(Vsk::GameEnterGameOnlyOnEnter) && isSessionEndpoint()) {
                m_gameInitialized = true;
                g_game.processGameStart();
            }

            const uint32_t position = message.getReadPos();
            if (hookPresent) {
                if (offerToHook(static_cast<uint8_t>(opcode), messagePtr, hookPresent))
                    continue;
                message.setReadPos(position);
            }

            const OpcodeRow* row = OpcodeTable::resolve(static_cast<uint8_t>(opcode), g_game);
            if (!row || !row->handler) {
                logUnhandledOpcode(message, opcode, previousOpcode);
                message.skipBytes(message.unreadSize());
                break;
            }
            (this->*row->handler)(message);
            previousOpcode = opcode;
        }
    } catch (const std::exception& e) {
        logParseError(message, opcode, previousOpcode, e.what());
    }
    // Also when a later message failed: the list itself was whole.
    raisePendingSoulseals();
}

void ProtocolGame::logUnhandledOpcode(const InputMessage& message, int opcode, int previousOpcode)
{
    if (!errorLogThrottle().admit(fmt::format("Unhandled opcode 0x{:02X} ({})", opcode, opcode)))
        return;
    const int unread = message.getUnreadSize();
    const std::vector<uint8_t> next = message.getNextUnreadBytes(kUnhandledShownBytes);
    g_logger.warning("[{}] Unhandled opcode 0x{:02X} ({}) with {} unread bytes; previous opcode: 0x{} ({}); next bytes: {}",
                     g_game.getClientVersion(), opcode, opcode, unread, hexOpcode(previousOpcode), previousOpcode,
                     stdext::hexDump(next.data(), next.size(), kUnhandledShownBytes));
}

void ProtocolGame::logParseError(const InputMessage& message, int opcode, int previousOpcode, const std::string& what)
{
    const uint32_t unread = message.unreadSize();
    const uint32_t position = message.getReadPos();
    const uint16_t protocol = g_game.getProtocolVersion();
    const std::string error = errorText(what);
    if (errorLogThrottle().admit(
            fmt::format("ProtocolGame parse message exception, last opcode: 0x{}: {}", hexOpcode(opcode), error))) {
        // Two lines the dispatcher lays out itself: the fault, then the bytes it stopped at.
        std::vector<std::string> lines{
            fmt::format("ProtocolGame parse message exception ({} bytes, {} unread at pos {}, last opcode: 0x{} "
                        "({:d}), prev opcode: 0x{} ({:d}), protocol: {}): {}",
                        message.getMessageSize(), unread, position, hexOpcode(opcode), opcode,
                        hexOpcode(previousOpcode), previousOpcode, protocol, error),
            fmt::format("Next unread bytes: {}",
                        stdext::hexDump(message.getReadBuffer(), unread, kParseErrorShownBytes))};
        for (std::string& line : lines)
            capLine(line);
        g_logger.logLines(Fw::LogError, lines);
    }

    PacketLog& packetLog = PacketLog::forThisRun();
    if (!packetLog.takesRecords())
        return;
    const uint32_t bodyStart = message.getMaxHeaderSize();
    const uint32_t bodyEnd = message.getHeaderPos() + message.getMessageSize();
    const uint32_t bodySize = bodyEnd > bodyStart ? bodyEnd - bodyStart : 0;
    const std::string record = fmt::format(
        "[EXCEPTION] {} unread bytes at pos: {}, protocol: {}, current: 0x{} ({:d}), prev: 0x{} ({:d}), "
        "error: {}\nBytes: {}\nFull message ({} bytes): {}\n",
        unread, position, protocol, hexOpcode(opcode), opcode, hexOpcode(previousOpcode), previousOpcode, error,
        stdext::hexDump(message.getReadBuffer(), unread, unread), message.getMessageSize(),
        stdext::hexDump(message.getBufferData() + bodyStart, bodySize, bodySize));
    packetLog.record(record);
}
