// The server's dialog windows: editable text and list windows, the outfit window with its choices,
// VIP entries, states and groups, the quest log and quest lines, item information and modal dialogs.
// Each handler reads its whole message before anything reaches the scripts or the session, so a
// message cut short changes nothing.
#include "client/protocol/protocolgame.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/game/outfitwindow.h"
#include "client/world/item.h"
#include "client/world/outfit.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/chatevents.h"

namespace {

constexpr uint16_t kClientEditTextItem = 1010;
constexpr uint16_t kClientMissionIds = 1200;
constexpr uint16_t kClientNewOutfitWindow = 1281;
constexpr uint16_t kClientEditTextTrailer = 1281;
constexpr uint16_t kClientEscapeButtonFirst = 971;
// The feature that also tells the VIP state message carries its status.
constexpr uint8_t kFeatureVipStatus = Vsk::GameEnterGameOnlyOnEnter;
// The choice modes whose entry carries a value the client does not use.
constexpr uint8_t kModeWithValue = 1;

bool feature(uint8_t number) { return g_game.getFeature(number); }

// Outfit and mount lists of the new window are counted in u16 and carry a mode per entry.
bool newOutfitWindow() { return g_game.getClientVersion() >= kClientNewOutfitWindow; }

uint16_t getChoiceCount(InputMessage& msg) { return newOutfitWindow() ? msg.getU16() : msg.getU8(); }

// The mode of a new-window choice, and the value that follows mode 1.
uint8_t getChoiceMode(InputMessage& msg)
{
    const uint8_t mode = msg.getU8();
    if (mode == kModeWithValue)
        msg.getU32();
    return mode;
}

// The look types of a range the client shows, [first, end]; empty when first is above end.
struct LookTypeRange
{
    uint32_t first = 1;
    uint32_t end = 0;
    // The wire's last look type, when the range ends before it at the budget.
    std::optional<uint32_t> askedLast;

    uint32_t size() const { return first <= end ? end - first + 1 : 0; }
};

// The outfit list of the window: the listed outfits (feature 49), or nothing and the range that
// stands in their place.
OutfitChoiceList getOutfitChoices(InputMessage& msg, LookTypeRange& range)
{
    OutfitChoiceList outfits;
    if (feature(Vsk::GameOutfitList)) {
        const uint16_t count = getChoiceCount(msg);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t lookType = msg.getU16();
            std::string name = msg.getString();
            const uint8_t addons = msg.getU8();
            const uint8_t mode = newOutfitWindow() ? getChoiceMode(msg) : 0;
            outfits.emplace_back(lookType, std::move(name), addons, mode);
        }
        return outfits;
    }
    const auto lookType = [&msg] { return feature(Vsk::GameLooktypeU16) ? msg.getU16() : uint16_t{msg.getU8()}; };
    const uint32_t first = lookType();
    const uint32_t last = lookType();
    // Every look type of the range is an entry, whether or not the catalogue knows it: the window shows
    // what the server offers. Four bytes must never cost 65,536 entries and script tables, so a range
    // ends at the message's budget; the windows of the servers that send ranges offer a few hundred
    // looks at most.
    range.first = first;
    range.end = std::min(last, first + ProtocolGame::kRangeOutfitsPerMessage - 1);
    if (range.first <= range.end && range.end < last)
        range.askedLast = last;
    return outfits;
}

OutfitChoiceList rangeOutfits(const LookTypeRange& range)
{
    OutfitChoiceList outfits;
    outfits.reserve(range.size());
    // Counted wider than the look types, so that a range ending at 65535 ends.
    for (uint32_t look = range.first; look <= range.end; ++look)
        outfits.emplace_back(static_cast<uint16_t>(look), std::string(), uint8_t{0}, uint8_t{0});
    return outfits;
}

MountChoiceList getMountChoices(InputMessage& msg)
{
    MountChoiceList mounts;
    if (!feature(Vsk::GameMounts))
        return mounts;
    const uint16_t count = getChoiceCount(msg);
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t id = msg.getU16();
        std::string name = msg.getString();
        const uint8_t mode = newOutfitWindow() ? getChoiceMode(msg) : 0;
        mounts.emplace_back(id, std::move(name), mode);
    }
    return mounts;
}

AppearanceChoiceList getFamiliarChoices(InputMessage& msg)
{
    AppearanceChoiceList familiars;
    if (!feature(Vsk::GameFamiliars))
        return familiars;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t id = msg.getU16();
        std::string name = msg.getString();
        getChoiceMode(msg);
        familiars.emplace_back(id, std::move(name));
    }
    return familiars;
}

AppearanceChoiceList getAppearanceChoices(InputMessage& msg)
{
    AppearanceChoiceList choices;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t id = msg.getU16();
        choices.emplace_back(id, msg.getString());
    }
    return choices;
}

// Buttons and choices of a modal dialog: the text comes before the id on the wire.
std::vector<std::tuple<uint8_t, std::string>> getDialogOptions(InputMessage& msg)
{
    std::vector<std::tuple<uint8_t, std::string>> options;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        std::string text = msg.getString();
        options.emplace_back(msg.getU8(), std::move(text));
    }
    return options;
}

} // namespace

void ProtocolGame::parseEditText(InputMessage& msg)
{
    const uint32_t windowId = msg.getU32();
    uint16_t itemId = 0;
    if (g_game.getClientVersion() >= kClientEditTextItem || feature(Vsk::GameItemShader))
        itemId = getItem(msg)->getId();
    else
        itemId = msg.getU16();
    const uint16_t maxLength = msg.getU16();
    const std::string text = msg.getString();
    const std::string writer = msg.getString();
    if (g_game.getClientVersion() >= kClientEditTextTrailer)
        msg.getU8();
    const std::string date = feature(Vsk::GameEditTextDate) ? msg.getString() : std::string();
    gameevents::onEditText(windowId, itemId, maxLength, text, writer, date);
}

void ProtocolGame::parseEditList(InputMessage& msg)
{
    const uint8_t listId = msg.getU8();
    const uint32_t windowId = msg.getU32();
    const std::string text = msg.getString();
    gameevents::onEditList(windowId, listId, text);
}

void ProtocolGame::parseOpenOutfitWindow(InputMessage& msg)
{
    const Outfit currentOutfit = getOutfit(msg, true);
    if (newOutfitWindow()) {
        // Without a mount four bytes the client does not use stand here; with one the outfit form read them.
        if (currentOutfit.getMount() == 0)
            msg.skipBytes(4);
        msg.getU16();
    }

    LookTypeRange range;
    OutfitChoiceList outfits = getOutfitChoices(msg, range);
    const MountChoiceList mounts = getMountChoices(msg);
    const AppearanceChoiceList familiars = getFamiliarChoices(msg);
    if (newOutfitWindow())
        msg.skipBytes(3);

    AppearanceChoiceList wings, auras, effects, shaders;
    if (feature(Vsk::GameOutfitExtensions)) {
        wings = getAppearanceChoices(msg);
        auras = getAppearanceChoices(msg);
        effects = getAppearanceChoices(msg);
        shaders = getAppearanceChoices(msg);
    }
    // Read whole either way, so that the next message is found.
    if (!admitRangeOutfits(range.size()))
        return;
    if (range.askedLast && errorLogThrottle().admit("look-type range cut at the budget"))
        g_logger.warning("Look-type range {} to {} gives its first {} outfits", range.first, *range.askedLast,
                         range.size());
    if (range.size() > 0)
        outfits = rangeOutfits(range);
    g_game.processOpenOutfitWindow(currentOutfit, outfits, mounts, familiars, wings, auras, effects, shaders);
}

bool ProtocolGame::admitRangeOutfits(uint32_t entries)
{
    // A window of listed outfits pays for each with its bytes.
    if (entries == 0)
        return true;
    if (entries <= kRangeOutfitsPerMessage - m_rangeOutfits) {
        m_rangeOutfits += entries;
        return true;
    }
    if (!m_rangeOutfitsLogged && errorLogThrottle().admit("outfit windows past the range budget")) {
        g_logger.warning("Outfit windows past {} look-type range outfits in one message are dropped",
                         kRangeOutfitsPerMessage);
    }
    m_rangeOutfitsLogged = true;
    return false;
}

void ProtocolGame::parseVipAdd(InputMessage& msg)
{
    const uint32_t playerId = msg.getU32();
    const std::string name = g_game.formatCreatureName(msg.getString());
    std::string description;
    uint32_t iconId = 0;
    bool notifyLogin = false;
    if (feature(Vsk::GameVipDetails)) {
        description = msg.getString();
        iconId = msg.getU32();
        notifyLogin = msg.getU8() != 0;
    }
    const uint8_t status = msg.getU8();
    std::vector<uint8_t> groupIds;
    if (feature(Vsk::GameVipGroups)) {
        const uint8_t count = msg.getU8();
        for (uint8_t i = 0; i < count; ++i)
            groupIds.push_back(msg.getU8());
    }
    g_game.processVipAdd(playerId, name, status, description, iconId, notifyLogin, groupIds);
}

void ProtocolGame::parseVipState(InputMessage& msg)
{
    const uint32_t playerId = msg.getU32();
    // Older servers only tell of logins here; logouts have a message of their own.
    const uint8_t status = feature(kFeatureVipStatus) ? msg.getU8() : 1;
    g_game.processVipStateChange(playerId, status);
}

void ProtocolGame::parseVipGroups(InputMessage& msg)
{
    if (!feature(Vsk::GameVipGroups)) {
        // Before VIP groups this opcode was the logout of a VIP.
        const uint32_t playerId = msg.getU32();
        g_game.processVipStateChange(playerId, 0);
        return;
    }
    std::vector<std::tuple<uint8_t, std::string, bool>> groups;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t id = msg.getU8();
        std::string name = msg.getString();
        groups.emplace_back(id, std::move(name), msg.getU8() != 0);
    }
    const uint8_t groupsLeft = msg.getU8();
    gameevents::onVipGroupChange(groups, groupsLeft);
}

void ProtocolGame::parseQuestLog(InputMessage& msg)
{
    std::vector<std::tuple<uint16_t, std::string, bool>> quests;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t id = msg.getU16();
        std::string name = msg.getString();
        quests.emplace_back(id, std::move(name), msg.getU8() != 0);
    }
    gameevents::onQuestLog(quests);
}

void ProtocolGame::parseQuestLine(InputMessage& msg)
{
    const uint16_t questId = msg.getU16();
    std::vector<std::tuple<std::string, std::string, uint16_t>> missions;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t missionId = g_game.getClientVersion() >= kClientMissionIds ? msg.getU16() : 0;
        std::string name = msg.getString();
        missions.emplace_back(std::move(name), msg.getString(), missionId);
    }
    gameevents::onQuestLine(questId, missions);
}

void ProtocolGame::parseItemInfo(InputMessage& msg)
{
    std::vector<std::tuple<ItemPtr, std::string>> entries;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        // An id the catalogue lacks gives an item of id 0: the description still reaches the list.
        ItemPtr item = Item::create(msg.getU16());
        item->setCount(feature(Vsk::GameCountU16) ? msg.getU16() : msg.getU8());
        entries.emplace_back(std::move(item), msg.getString());
    }
    gameevents::onItemInfo(entries);
}

void ProtocolGame::parseModalDialog(InputMessage& msg)
{
    const uint32_t dialogId = msg.getU32();
    const std::string title = msg.getString();
    const std::string message = msg.getString();
    const auto buttons = getDialogOptions(msg);
    const auto choices = getDialogOptions(msg);
    uint8_t enterButton = 0;
    uint8_t escapeButton = 0;
    if (g_game.getClientVersion() >= kClientEscapeButtonFirst) {
        escapeButton = msg.getU8();
        enterButton = msg.getU8();
    } else {
        enterButton = msg.getU8();
        escapeButton = msg.getU8();
    }
    const bool priority = msg.getU8() != 0;
    gameevents::onModalDialog(dialogId, title, message, buttons, enterButton, escapeButton, choices, priority);
}
