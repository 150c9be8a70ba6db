// The server's side of the tracking and analysis windows: the supply stash, the party analyzer, the
// quick-loot containers, the local player's virtues, the exiva options, the impact, supply, loot,
// quest and kill trackers and the resting area. Only the virtues, the stash flag and the analyzer's
// throttle are kept; everything else goes to the scripts as read.
#include "client/protocol/protocolgame.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "client/game/game.h"
#include "client/game/trackerdata.h"
#include "client/script/trackervalues.h"
#include "client/script/worldvalues.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/outfit.h"
#include "core/clock.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/trackerevents.h"
#include "client/script/sessionevents.h"
#include "client/script/chatevents.h"

namespace {

// Below this protocol version the stash list ends in a dropped u16.
constexpr uint16_t kProtocolStashWithoutTail = 1410;
// From this protocol version the stash flag is followed by a dropped byte.
constexpr uint16_t kProtocolStashFlagTail = 1220;
// From this client version a quick-loot entry carries its second container id.
constexpr uint16_t kClientQuickLootSecondId = 1332;
// From this client version a quest-tracker entry carries both its ids (and an update its name).
constexpr uint16_t kClientQuestTrackerIds = 1410;

// The analyzer raises at most once in this many milliseconds; messages in between are dropped.
constexpr int64_t kPartyAnalyzerInterval = 1000;

constexpr uint8_t kVirtueHarmony = 0;
constexpr uint8_t kVirtueSerene = 1;
constexpr uint8_t kVirtueList = 2;

constexpr uint8_t kImpactWithByte = 1;
constexpr uint8_t kImpactWithText = 2;

constexpr uint8_t kQuestTrackerUpdate = 0;
constexpr uint8_t kQuestTrackerList = 1;

using QuestTrackerEntry = std::tuple<uint16_t, uint16_t, std::string, std::string, std::string>;

std::vector<std::string> readNames(InputMessage& msg)
{
    std::vector<std::string> names;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i)
        names.push_back(msg.getString());
    return names;
}

} // namespace

void ProtocolGame::parseSupplyStashEnter(InputMessage& msg)
{
    std::vector<std::pair<uint16_t, uint32_t>> entries;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = msg.getU16();
        const uint32_t amount = msg.getU32();
        entries.emplace_back(itemId, amount);
    }
    if (g_game.getProtocolVersion() < kProtocolStashWithoutTail)
        msg.getU16();
    gameevents::onSupplyStashEnter(entries);
}

void ProtocolGame::parseSupplyStashAvailable(InputMessage& msg)
{
    const bool available = msg.getU8() != 0;
    if (const LocalPlayerPtr player = m_localPlayer)
        player->setSupplyStashAvailable(available);
    if (g_game.getProtocolVersion() >= kProtocolStashFlagTail)
        msg.getU8();
}

void ProtocolGame::parsePartyAnalyzer(InputMessage& msg)
{
    // An endpoint that never raised raises its first message whatever the clock says: a session
    // started (or replayed) within the process's first second keeps it.
    const int64_t now = g_clock.millis();
    const bool due = !m_partyAnalyzerRaised || now - m_partyAnalyzerTime >= kPartyAnalyzerInterval;

    const uint32_t first = msg.getU32();
    const uint32_t second = msg.getU32();
    const uint8_t third = msg.getU8();
    std::vector<PartyMemberEntry> members;
    const uint8_t memberCount = msg.getU8();
    for (uint8_t i = 0; i < memberCount; ++i) {
        PartyMemberEntry entry;
        entry.memberID = msg.getU32();
        entry.highlight = msg.getU8();
        entry.loot = msg.getU64();
        entry.supply = msg.getU64();
        entry.damage = msg.getU64();
        entry.healing = msg.getU64();
        if (due)
            members.push_back(entry);
    }
    std::vector<PartyMemberName> names;
    if (msg.getU8() != 0) {
        const uint8_t nameCount = msg.getU8();
        for (uint8_t i = 0; i < nameCount; ++i) {
            PartyMemberName entry;
            entry.memberID = msg.getU32();
            entry.memberName = msg.getString();
            if (due)
                names.push_back(std::move(entry));
        }
    }
    if (!due)
        return;
    m_partyAnalyzerTime = now;
    m_partyAnalyzerRaised = true;
    gameevents::onPartyAnalyzer(first, second, third, members, names);
}

void ProtocolGame::parseQuickLootContainers(InputMessage& msg)
{
    const bool flag = msg.getU8() != 0;
    const bool secondId = g_game.getClientVersion() >= kClientQuickLootSecondId;
    std::vector<std::tuple<uint8_t, uint16_t, uint16_t>> containers;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t kind = msg.getU8();
        const uint16_t firstId = msg.getU16();
        const uint16_t second = secondId ? msg.getU16() : 0;
        containers.emplace_back(kind, firstId, second);
    }
    gameevents::onQuickLootContainers(flag, containers);
}

void ProtocolGame::parseVirtues(InputMessage& msg)
{
    const uint8_t kind = msg.getU8();
    // Held across the event: a script may end the session from its handler.
    const LocalPlayerPtr player = m_localPlayer;
    if (kind == kVirtueHarmony) {
        const uint8_t harmony = msg.getU8();
        if (!player)
            return;
        const uint8_t old = player->getHarmony();
        player->setHarmony(harmony);
        player->callLuaField("onHarmonyChange", harmony, old);
    } else if (kind == kVirtueSerene) {
        const bool serene = msg.getU8() != 0;
        if (!player)
            return;
        const bool old = player->isSerene();
        player->setSerene(serene);
        player->callLuaField("onSereneChange", serene, old);
    } else if (kind == kVirtueList) {
        const uint8_t count = msg.getU8();
        for (uint8_t i = 0; i < count; ++i)
            g_logger.debug("ProtocolGame::parseVirtues: virtue {}", msg.getU16());
    }
}

void ProtocolGame::parseExivaOptions(InputMessage& msg)
{
    ExivaFlags flags{};
    for (bool& flag : flags)
        flag = msg.getU8() != 0;
    ExivaNameLists lists;
    for (auto& names : lists)
        names = readNames(msg);
    gameevents::onReceiveExivaOptions(flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], lists[0], lists[1],
          lists[2], lists[3]);
}

void ProtocolGame::parseImpactTracker(InputMessage& msg)
{
    const uint8_t type = msg.getU8();
    const uint32_t value = msg.getU32();
    uint8_t extra = 0;
    std::string text;
    if (type == kImpactWithByte) {
        extra = msg.getU8();
    } else if (type == kImpactWithText) {
        extra = msg.getU8();
        text = msg.getString();
    }
    gameevents::onImpactTracker(type, value, extra, text);
}

void ProtocolGame::parseSupplyTracker(InputMessage& msg) { gameevents::onSupplyTracker(msg.getU16()); }

void ProtocolGame::parseLootStats(InputMessage& msg)
{
    const ItemPtr item = getItem(msg);
    const std::string text = msg.getString();
    gameevents::onLootStats(item, text);
}

void ProtocolGame::parseQuestTracker(InputMessage& msg)
{
    const uint8_t kind = msg.getU8();
    const bool bothIds = g_game.getClientVersion() >= kClientQuestTrackerIds;
    if (kind == kQuestTrackerList) {
        const uint8_t first = msg.getU8();
        std::vector<QuestTrackerEntry> entries;
        const uint8_t count = msg.getU8();
        for (uint8_t i = 0; i < count; ++i) {
            const uint16_t a = msg.getU16();
            const uint16_t b = bothIds ? msg.getU16() : 0;
            std::string s1 = msg.getString();
            std::string s2 = msg.getString();
            std::string s3 = msg.getString();
            entries.emplace_back(b, a, std::move(s1), std::move(s2), std::move(s3));
        }
        gameevents::onQuestTracker(first, entries);
    } else if (kind == kQuestTrackerUpdate) {
        const uint16_t a = bothIds ? msg.getU16() : 0;
        const uint16_t b = msg.getU16();
        const std::string s1 = bothIds ? msg.getString() : std::string();
        const std::string s2 = msg.getString();
        const std::string s3 = msg.getString();
        gameevents::onUpdateQuestTracker(a, b, s1, s2, s3);
    }
}

void ProtocolGame::parseKillTracker(InputMessage& msg)
{
    const std::string text = msg.getString();
    const Outfit outfit = getOutfit(msg, false);
    std::vector<ItemPtr> items;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i)
        items.push_back(getItem(msg));
    gameevents::onKillTracker(text, outfit, items);
}

void ProtocolGame::parseRestingAreaState(InputMessage& msg)
{
    const uint8_t first = msg.getU8();
    const uint8_t second = msg.getU8();
    const std::string text = msg.getString();
    gameevents::onRestingAreaState(first, second, text);
}
