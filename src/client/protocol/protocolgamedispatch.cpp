// The dispatcher of server messages: opcodes one after the other, the game start, the "onOpcode" hook,
// the opcode table, unhandled opcodes and parse errors (logged and recorded in "packet.log").
#include "client/protocol/protocolgame.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fmt/format.h>

#include "client/game/game.h"
#include "client/protocol/opcodetable.h"
#include "core/logger.h"
#include "core/stats.h"
#include "core/statstimer.h"
#include "script/luainterface.h"

namespace {

constexpr uint8_t kLastSessionOpcode = 0x32;
constexpr int kUnhandledShownBytes = 32;
constexpr const char* kPacketLog = "packet.log";
// Each bad message adds its whole body (up to ~200 KB in text); past this the file stops growing.
constexpr std::uintmax_t kPacketLogLimit = 16u * 1024 * 1024;
constexpr std::string_view kOpcodeHook = "onOpcode";

std::string formatBytes(const uint8_t* bytes, size_t count)
{
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
        fmt::format_to(std::back_inserter(text), "{:02X} ", bytes[i]);
    return text;
}

// -1 prints as -1 in both the hexadecimal and the decimal place.
std::string hexOpcode(int opcode) { return opcode < 0 ? std::to_string(opcode) : fmt::format("{:02X}", opcode); }

bool packetLogFull()
{
    static bool reported = false;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(kPacketLog, error);
    if (error || size < kPacketLogLimit)
        return false;
    if (!reported) {
        reported = true;
        g_logger.warning("{} has reached {} bytes: no further parse errors are recorded in it", kPacketLog,
                         kPacketLogLimit);
    }
    return true;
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
    try {
        // A hook or a handler may end the session: nothing more of this message is read then.
        while (!message.eof() && !isDisconnected()) {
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
}

void ProtocolGame::logUnhandledOpcode(const InputMessage& message, int opcode, int previousOpcode)
{
    const int unread = message.getUnreadSize();
    const std::vector<uint8_t> next = message.getNextUnreadBytes(kUnhandledShownBytes);
    g_logger.warning("[{}] Unhandled opcode 0x{:02X} ({}) with {} unread bytes; previous opcode: 0x{} ({}); next bytes: {}",
                     g_game.getClientVersion(), opcode, opcode, unread, hexOpcode(previousOpcode), previousOpcode,
                     formatBytes(next.data(), next.size()));
}

void ProtocolGame::logParseError(const InputMessage& message, int opcode, int previousOpcode, const std::string& what)
{
    const uint32_t unread = message.unreadSize();
    const uint32_t position = message.getReadPos();
    const std::string unreadBytes = formatBytes(message.getReadBuffer(), unread);
    const uint16_t protocol = g_game.getProtocolVersion();
    g_logger.error("ProtocolGame parse message exception ({} bytes, {} unread at pos {}, last opcode: 0x{} ({:d}), "
                   "prev opcode: 0x{} ({:d}), protocol: {}): {}\nNext unread bytes: {}\n",
                   message.getMessageSize(), unread, position, hexOpcode(opcode), opcode, hexOpcode(previousOpcode),
                   previousOpcode, protocol, what, unreadBytes);

    if (packetLogFull())
        return;
    std::ofstream log(kPacketLog, std::ios::app | std::ios::binary);
    if (!log)
        return;
    const uint32_t bodyStart = message.getMaxHeaderSize();
    const uint32_t bodyEnd = message.getHeaderPos() + message.getMessageSize();
    const uint32_t bodySize = bodyEnd > bodyStart ? bodyEnd - bodyStart : 0;
    log << fmt::format("[EXCEPTION] {} unread bytes at pos: {}, protocol: {}, current: 0x{} ({:d}), prev: 0x{} ({:d}), "
                       "error: {}\nBytes: {}\nFull message ({} bytes): {}\n",
                       unread, position, protocol, hexOpcode(opcode), opcode, hexOpcode(previousOpcode), previousOpcode,
                       what, unreadBytes, message.getMessageSize(),
                       formatBytes(message.getBufferData() + bodyStart, bodySize));
}
