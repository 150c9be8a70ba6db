// The player's requests to the prey slots, the task board, the soulseal fights and the forge. The
// task board's actions each have kinds of their own that become the board message's options; a
// kind outside an action's table is logged and sends nothing.
#include <span>

#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "core/logger.h"

namespace {

// Task board options the actions without kinds send.
constexpr uint8_t kShopRequestOption = 10;
constexpr uint8_t kShopPurchaseOption = 11;
constexpr uint8_t kTalismanUpgradeOption = 7;
constexpr uint8_t kTalismanPaths = 4;

// Where a task board value comes from: nothing (0), the action's value, the difficulty the value
// names, or the first or second of two values.
enum class BoardValue : uint8_t
{
    Zero,
    Value,
    Difficulty,
    First,
    Second,
};

// One action kind: the option it sends, its two values and whether values of 0 send nothing.
struct BoardKind
{
    uint8_t option;
    BoardValue first = BoardValue::Zero;
    BoardValue second = BoardValue::Zero;
    bool needsValues = false;
};

constexpr BoardKind kBountyTaskKinds[] = {
    {3}, {5, BoardValue::Value}, {6}, {2, BoardValue::Difficulty}, {0}, {4},
};
constexpr BoardKind kWeeklyTaskKinds[] = {
    {9, BoardValue::Difficulty},
    {8, BoardValue::Value},
    {1},
};
constexpr BoardKind kBountyPreferredKinds[] = {
    {0},
    {12, BoardValue::First, BoardValue::Zero, true},
    {15, BoardValue::First, BoardValue::Second, true},
    {16, BoardValue::First, BoardValue::Second, true},
    {13, BoardValue::First, BoardValue::Zero, true},
    {14, BoardValue::First, BoardValue::Zero, true},
};

// The window's difficulties 1 to 4 are the server's 0 to 3.
uint8_t ToServerDifficulty(uint16_t difficulty)
{
    if (difficulty == 0) {
        g_logger.warning("ToServerDifficulty received invalid UI difficulty 0");
        return 1;
    }
    return static_cast<uint8_t>(difficulty >= 4 ? 3 : difficulty - 1);
}

uint16_t boardValue(BoardValue source, uint16_t first, uint16_t second)
{
    switch (source) {
        case BoardValue::Zero:
            return 0;
        case BoardValue::Value:
        case BoardValue::First:
            return first;
        case BoardValue::Difficulty:
            return ToServerDifficulty(first);
        case BoardValue::Second:
            return second;
    }
    return 0;
}

// The kind's entry, or none (logged with the action's text) for a kind past the table.
const BoardKind* findKind(std::span<const BoardKind> kinds, uint8_t kind, const char* unknownText)
{
    if (kind < kinds.size())
        return &kinds[kind];
    g_logger.warning(fmt::format(fmt::runtime(unknownText), static_cast<int>(kind)));
    return nullptr;
}

void sendBoardKind(ProtocolGame& protocol, const BoardKind& kind, uint16_t first, uint16_t second)
{
    // A preferred-list change naming race 0 changes nothing on the server.
    if (kind.needsValues && ((kind.first != BoardValue::Zero && first == 0) || (kind.second != BoardValue::Zero && second == 0)))
        return;
    protocol.sendTaskBoardAction(kind.option, boardValue(kind.first, first, second), boardValue(kind.second, first, second));
}

} // namespace

void Game::preyAction(uint8_t slot, uint8_t action, uint16_t value)
{
    if (isActionAllowed())
        m_protocol->sendPreyAction(slot, action, value);
}

void Game::preyRequest()
{
    if (isActionAllowed())
        m_protocol->sendPreyRequest();
}

void Game::openPortableForgeRequest()
{
    // The portable forge opens through the same request as the prey window.
    if (isActionAllowed())
        m_protocol->sendPreyRequest();
}

void Game::forgeRequest(uint8_t action, bool firstFlag, uint16_t firstValue, uint8_t byteValue, uint16_t secondValue,
                        bool secondFlag, bool thirdFlag)
{
    if (isActionAllowed())
        m_protocol->sendForgeRequest(action, firstFlag, firstValue, byteValue, secondValue, secondFlag, thirdFlag);
}

void Game::sendForgeBrowseHistoryRequest(uint16_t page)
{
    if (isActionAllowed())
        m_protocol->sendForgeBrowseHistoryRequest(page);
}

void Game::soulsealFightAction(uint16_t id)
{
    if (isActionAllowed() && id != 0)
        m_protocol->sendSoulsealFightAction(id);
}

void Game::bountyTaskAction(uint8_t kind, uint16_t value)
{
    if (!isActionAllowed())
        return;
    if (const BoardKind* entry = findKind(kBountyTaskKinds, kind, "Unknown bounty task action type {}"))
        sendBoardKind(*m_protocol, *entry, value, 0);
}

void Game::weeklyTaskAction(uint8_t kind, uint16_t value)
{
    if (!isActionAllowed())
        return;
    if (const BoardKind* entry = findKind(kWeeklyTaskKinds, kind, "Unknown weekly task action type {}"))
        sendBoardKind(*m_protocol, *entry, value, 0);
}

void Game::taskHuntingShopRequest()
{
    if (isActionAllowed())
        m_protocol->sendTaskBoardAction(kShopRequestOption, 0, 0);
}

void Game::taskHuntingShopPurchase(uint8_t value)
{
    if (isActionAllowed())
        m_protocol->sendTaskBoardAction(kShopPurchaseOption, value, 0);
}

void Game::bountyTalismanUpgrade(uint8_t pathIndex)
{
    if (!isActionAllowed())
        return;
    if (pathIndex >= kTalismanPaths) {
        g_logger.warning("BountyTalismanUpgrade: invalid pathIndex {}", static_cast<int>(pathIndex));
        return;
    }
    m_protocol->sendTaskBoardAction(kTalismanUpgradeOption, pathIndex, 0);
}

void Game::bountyPreferredAction(uint8_t kind, uint16_t first, uint16_t second)
{
    if (!isActionAllowed())
        return;
    if (const BoardKind* entry = findKind(kBountyPreferredKinds, kind, "Unknown bounty preferred action type {}"))
        sendBoardKind(*m_protocol, *entry, first, second);
}
