// The player's requests to the exiva options, the imbuing window, the stash, the highscores, the
// blessings dialog and quick looting with its loot containers and item filter.
#include <cstdint>
#include <string>
#include <vector>

#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/world/item.h"
#include "client/world/position.h"
#include "core/logger.h"

namespace {

// Each request passes through isActionAllowed first and is dropped without a message, event or
// return value when that refuses. What remains is handed to m_protocol, which is used without a
// null check of its own, so a new request must keep that gate in front. The arguments mostly go
// through as given; quick looting derives its fields from an item, and the filter list replaces
// the caller's count. Nothing here changes session state.
constexpr uint8_t kSelectItem = 1;
constexpr uint8_t kSelectScroll = 2;

} // namespace

// Two gates must pass, the general one and canExivaOptions. The six flags and four name lists are
// grouped by position, so swapping two arguments still compiles but changes what is sent.
void Game::sendExivaOptions(bool first, bool second, bool third, bool fourth, bool fifth, bool sixth,
                            const std::vector<std::string>& firstNames, const std::vector<std::string>& secondNames,
                            const std::vector<std::string>& thirdNames, const std::vector<std::string>& fourthNames)
{
    if (!isActionAllowed() || !canExivaOptions())
        return;
    m_protocol->sendExivaOptions({first, second, third, fourth, fifth, sixth},
                                 {firstNames, secondNames, thirdNames, fourthNames});
}

void Game::applyImbuement(uint8_t slot, uint32_t imbuementId, bool flag)
{
    if (isActionAllowed())
        m_protocol->sendApplyImbuement(slot, imbuementId, flag);
}

void Game::clearImbuement(uint8_t slot)
{
    if (isActionAllowed())
        m_protocol->sendClearImbuement(slot);
}

void Game::closeImbuingWindow()
{
    if (isActionAllowed())
        m_protocol->sendCloseImbuingWindow();
}

// Shares one message with selectImbuementScroll; the first byte tells them apart, 1 here and 2
// there.
void Game::selectImbuementItem(uint16_t itemId, const Position& position, uint8_t stackPos)
{
    if (isActionAllowed())
        m_protocol->sendImbuementSelection(kSelectItem, itemId, position, stackPos);
}

void Game::selectImbuementScroll()
{
    // A scroll choice names no item, so the message's item id and stack position go out as 0 with
    // a default Position.
    if (isActionAllowed())
        m_protocol->sendImbuementSelection(kSelectScroll, 0, Position(), 0);
}

void Game::imbuementDurations(bool flag)
{
    if (isActionAllowed())
        m_protocol->sendImbuementDurations(flag);
}

void Game::stashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos)
{
    if (isActionAllowed())
        m_protocol->sendStashWithdraw(itemId, count, stackPos);
}

void Game::stashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos, uint8_t stowKind)
{
    if (isActionAllowed())
        m_protocol->sendStashStowItem(position, itemId, count, stackPos, stowKind);
}

void Game::requestHighscore(uint8_t first, uint8_t second, uint32_t third, const std::string& fourth, uint8_t fifth,
                            uint8_t sixth, uint16_t seventh, uint8_t eighth)
{
    if (isActionAllowed())
        m_protocol->sendRequestHighscore(first, second, third, fourth, fifth, sixth, seventh, eighth);
}

void Game::requestBless()
{
    if (isActionAllowed())
        m_protocol->sendRequestBless();
}

void Game::sendQuickLoot(uint8_t variant, const ItemPtr& item)
{
    if (!isActionAllowed())
        return;
    Position position(0, 0, 0);
    uint16_t itemId = 0;
    uint8_t stackPos = 0;
    // Without an item the request still goes out, with position (0, 0, 0), id 0 and stack position
    // 0; the variant then carries all the meaning.
    if (item) {
        // An item nowhere the server knows is named by its type and stack position only.
        if (!item->getPosition().isInvalidMarker())
            position = item->getPosition();
        itemId = static_cast<uint16_t>(item->getId());
        stackPos = static_cast<uint8_t>(item->getStackPos());
    }
    m_protocol->sendQuickLoot(variant, position, itemId, stackPos);
}

// The count serves only the warning. With a count of 5 and three ids, the mismatch is logged and
// the three ids are sent; a matching count logs nothing.
void Game::requestQuickLootBlackWhiteList(uint8_t filter, uint16_t count, const std::vector<uint16_t>& itemIds)
{
    if (!isActionAllowed())
        return;
    // The message's count is the list's length: another count would make the server misread it. A
    // list too long for any count is the sender's to refuse.
    if (count != itemIds.size() && itemIds.size() <= UINT16_MAX)
        g_logger.warning("requestQuickLootBlackWhiteList: count {} differs from the {} item ids given; sending {}",
                         count, itemIds.size(), itemIds.size());
    // The count is not passed on, so the protocol has just the list to take a length from.
    m_protocol->sendQuickLootBlackWhiteList(filter, itemIds);
}

void Game::openContainerQuickLoot(uint8_t action, uint8_t category, const Position& position, uint16_t itemId,
                                  uint8_t stackPos, bool flag)
{
    if (isActionAllowed())
        m_protocol->sendOpenContainerQuickLoot(action, category, position, itemId, stackPos, flag);
}
