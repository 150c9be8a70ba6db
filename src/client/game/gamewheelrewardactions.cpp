// The player's requests to the bestiary and its charms, the cyclopedia's character pages and house
// auctions, the bosstiary, the bestiary and quest trackers, the reward wall and daily rewards, the
// wheel and its gems, and weapon proficiency. None changes the game's state; each sends one message.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/game/game.h"
#include "client/protocol/protocolgame.h"

// The gate is the one test made before m_protocol is used, so it must stay ahead of the send. A
// request it refuses is dropped without an error or a return value. No event runs between gate and
// send, so the member can be used directly, unlike in the walking requests.
void Game::requestBestiary()
{
    if (isActionAllowed())
        m_protocol->sendRequestBestiary();
}

// An empty name or id list is not filtered out here; the message is sent all the same.
void Game::requestBestiaryOverview(const std::string& name, bool list, const std::vector<uint16_t>& ids)
{
    if (isActionAllowed())
        m_protocol->sendRequestBestiaryOverview(name, list, ids);
}

void Game::requestBestiarySearch(uint16_t id)
{
    if (isActionAllowed())
        m_protocol->sendRequestBestiarySearch(id);
}

void Game::BuyCharmRune(uint8_t rune, uint8_t value, uint16_t id)
{
    if (isActionAllowed())
        m_protocol->sendBuyCharmRune(rune, value, id);
}

// The infoType and both trailing numbers are passed on as given, with no range check, so callers
// must supply a matching set.
void Game::requestCharacterInfo(uint32_t id, uint8_t infoType, uint16_t first, uint16_t second)
{
    if (isActionAllowed())
        m_protocol->sendRequestCharacterInfo(id, infoType, first, second);
}

// One request serves every auction action: all operands are handed over whichever action is
// chosen.
void Game::sendCyclopediaHouseAuction(uint8_t action, uint32_t first, uint32_t second, uint64_t amount,
                                      const std::string& text)
{
    if (isActionAllowed())
        m_protocol->sendCyclopediaHouseAuction(action, first, second, amount, text);
}

void Game::requestBosstiaryInfo()
{
    if (isActionAllowed())
        m_protocol->sendRequestBosstiaryInfo();
}

void Game::requestBossSlootInfo()
{
    if (isActionAllowed())
        m_protocol->sendRequestBossSlootInfo();
}

void Game::requestBossSlotAction(uint8_t action, uint32_t id)
{
    if (isActionAllowed())
        m_protocol->sendRequestBossSlotAction(action, id);
}

void Game::sendStatusTrackerBestiary(uint16_t id, bool flag)
{
    if (isActionAllowed())
        m_protocol->sendStatusTrackerBestiary(id, flag);
}

void Game::sendOpenRewardWall()
{
    if (isActionAllowed())
        m_protocol->sendOpenRewardWall();
}

void Game::requestOpenRewardHistory()
{
    if (isActionAllowed())
        m_protocol->sendOpenRewardHistory();
}

// Being a std::map, the entries hold one value per key and are iterated by ascending key, not in
// the order they were added.
void Game::requestGetRewardDaily(uint8_t first, const std::map<uint16_t, uint8_t>& entries)
{
    if (isActionAllowed())
        m_protocol->sendGetRewardDaily(first, entries);
}

// The two flags sit side by side with the same type, so swapping them would still compile.
void Game::sendRequestTrackerQuestLog(const std::vector<uint16_t>& ids, bool first, bool second, uint8_t last)
{
    if (isActionAllowed())
        m_protocol->sendRequestTrackerQuestLog(ids, first, second, last);
}

void Game::openWheel(uint32_t id)
{
    if (isActionAllowed())
        m_protocol->sendOpenWheel(id);
}

void Game::sendApplyWheelPoints(const std::vector<uint16_t>& points, uint16_t green, uint16_t red, uint16_t aqua,
                                uint16_t purple)
{
    // The four colour values become one braced list, and their place in it is all that tells them
    // apart: green, red, aqua, purple. With 1, 2, 3, 4 as arguments the list is {1, 2, 3, 4}.
    if (isActionAllowed())
        m_protocol->sendApplyWheelPoints(points, {green, red, aqua, purple});
}

void Game::gemAction(uint8_t actionType, uint16_t param, uint8_t pos)
{
    if (isActionAllowed())
        m_protocol->sendGemAction(actionType, param, pos);
}

void Game::sendWeaponProficiencyAction(uint8_t action, uint16_t value)
{
    if (isActionAllowed())
        m_protocol->sendWeaponProficiencyAction(action, value);
}

// Both byte lists have the same type, so their order must be kept from caller to message.
void Game::sendWeaponProficiencyApply(uint16_t weaponId, const std::vector<uint8_t>& first,
                                      const std::vector<uint8_t>& second)
{
    if (isActionAllowed())
        m_protocol->sendWeaponProficiencyApply(weaponId, first, second);
}
