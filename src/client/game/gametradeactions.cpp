// The player's side of the NPC shop, the trade between players and the market: each action passes
// the gate and sends one message on the protocol connected at that moment; leaving the market also
// tells the scripts once the message went out.
#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/protocol/protocolgame.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "net/outputmessage.h"
#include "script/luainterface.h"
#include "client/script/preymarketevents.h"

namespace {

constexpr uint8_t kInspectNpcTradeOpcode = 0x79;
constexpr uint8_t kBuyItemOpcode = 0x7A;
constexpr uint8_t kSellItemOpcode = 0x7B;
constexpr uint8_t kCloseNpcTradeOpcode = 0x7C;
constexpr uint8_t kRequestTradeOpcode = 0x7D;
constexpr uint8_t kInspectTradeOpcode = 0x7E;
constexpr uint8_t kAcceptTradeOpcode = 0x7F;
constexpr uint8_t kRejectTradeOpcode = 0x80;
constexpr uint8_t kLeaveMarketOpcode = 0xF4;
constexpr uint8_t kBrowseMarketOpcode = 0xF5;
constexpr uint8_t kCreateMarketOfferOpcode = 0xF6;
constexpr uint8_t kCancelMarketOfferOpcode = 0xF7;
constexpr uint8_t kAcceptMarketOfferOpcode = 0xF8;
// From this client version on, browseMarket leads with the browse kind; older clients send the
// item id alone.
constexpr uint16_t kClientBrowseKinds = 1251;
// The browse kind that names one item type, whose tier then narrows it.
constexpr uint8_t kBrowseItem = 3;

OutputMessagePtr opcodeMessage(uint8_t opcode)
{
    auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    return message;
}

// A u16 with the feature, else its low byte.
void addWide(OutputMessage& message, uint16_t value, uint8_t feature)
{
    // The width must match what the connected server reads, because a wrong one shifts every field
    // after it. An amount of 300 goes out as 300 with the feature, but as 44 in a single byte.
    if (g_game.getFeature(feature))
        message.addU16(value);
    else
        message.addU8(static_cast<uint8_t>(value));
}

// A null protocol makes this a silent no-op. leaveMarket does its own test instead, since it has
// to know whether a message went out.
void sendOn(const ProtocolGamePtr& protocol, const OutputMessagePtr& message)
{
    if (protocol)
        protocol->send(message);
}

} // namespace

// Decides whether a market message carries a tier byte. browseMarket and createMarketOffer both
// rely on it, so their idea of which items have tiers can't drift apart.
bool Game::isClassifiedItemType(uint16_t itemId)
{
    // The lookup logs an id the catalogue lacks; such a type counts as unclassified.
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    return type && type->getClassification() > 0;
}

void Game::inspectNpcTrade(const ItemPtr& item)
{
    if (!isActionAllowed() || !item)
        return;
    const auto message = opcodeMessage(kInspectNpcTradeOpcode);
    message->addU16(static_cast<uint16_t>(item->getId()));
    // The stack's count, or 1 for an item that is no stack.
    addWide(*message, static_cast<uint16_t>(item->getCount()), Vsk::GameCountU16);
    sendOn(connectedProtocol(), message);
}

// The message is the item id, the item's raw value, the amount, then the two flags as 1 or 0. The
// amount to buy comes from the parameter, not from the item's own count. Just the amount widens
// with the feature, making the message 7 or 8 bytes long.
void Game::buyItem(const ItemPtr& item, uint16_t amount, bool firstFlag, bool secondFlag)
{
    if (!isActionAllowed() || !item)
        return;
    const auto message = opcodeMessage(kBuyItemOpcode);
    message->addU16(static_cast<uint16_t>(item->getId()));
    // The raw value: the shop entry's fluid or charges for an item that is no stack.
    message->addU8(static_cast<uint8_t>(item->getCountOrSubType()));
    addWide(*message, amount, Vsk::GameTradeAmountsU16);
    message->addU8(firstFlag ? 1 : 0);
    message->addU8(secondFlag ? 1 : 0);
    sendOn(connectedProtocol(), message);
}

void Game::sellItem(const ItemPtr& item, uint16_t amount, bool flag)
{
    if (!isActionAllowed() || !item)
        return;
    const auto message = opcodeMessage(kSellItemOpcode);
    message->addU16(static_cast<uint16_t>(item->getId()));
    // Selling sends the subtype here, where buyItem sends the raw count or subtype; the two calls
    // aren't interchangeable.
    message->addU8(static_cast<uint8_t>(item->getSubType()));
    addWide(*message, amount, Vsk::GameTradeAmountsU16);
    message->addU8(flag ? 1 : 0);
    sendOn(connectedProtocol(), message);
}

void Game::closeNpcTrade()
{
    if (isActionAllowed())
        sendOn(connectedProtocol(), opcodeMessage(kCloseNpcTradeOpcode));
}

// The item is named by its position, type id and stack position together, and the partner by
// creature id. If either pointer is null, nothing is sent.
void Game::requestTrade(const ItemPtr& item, const CreaturePtr& creature)
{
    if (!isActionAllowed() || !item || !creature)
        return;
    const auto message = opcodeMessage(kRequestTradeOpcode);
    ProtocolGame::putPosition(*message, item->getPosition());
    message->addU16(static_cast<uint16_t>(item->getId()));
    // An item on no tile has stack position -1: the byte 255.
    message->addU8(static_cast<uint8_t>(item->getStackPos()));
    message->addU32(creature->getId());
    sendOn(connectedProtocol(), message);
}

// counterOffer picks the side of the trade and index the item on that side; the index is sent as
// given, with no range check here.
void Game::inspectTrade(bool counterOffer, uint8_t index)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kInspectTradeOpcode);
    message->addU8(counterOffer ? 1 : 0);
    message->addU8(index);
    sendOn(connectedProtocol(), message);
}

void Game::acceptTrade()
{
    if (isActionAllowed())
        sendOn(connectedProtocol(), opcodeMessage(kAcceptTradeOpcode));
}

void Game::rejectTrade()
{
    if (isActionAllowed())
        sendOn(connectedProtocol(), opcodeMessage(kRejectTradeOpcode));
}

void Game::leaveMarket()
{
    // The protocol is fetched once and held, so the test and the send use the same connection. A
    // closed gate and a missing connection both end in null, and then neither the message nor the
    // event happens.
    const ProtocolGamePtr protocol = isActionAllowed() ? connectedProtocol() : nullptr;
    if (!protocol)
        return;
    protocol->send(opcodeMessage(kLeaveMarketOpcode));
    gameevents::onMarketLeave();
}

// Newer clients send the kind, then the item id and tier only where they apply. Kind 3 with a
// classified item gives opcode, kind, u16 id and tier, 5 bytes in all; kind 1 with item 0 is just
// opcode and kind. Older clients always send the id, even 0, and ignore browseKind and tier.
void Game::browseMarket(uint8_t browseKind, uint16_t itemId, uint8_t tier)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kBrowseMarketOpcode);
    if (m_clientVersion >= kClientBrowseKinds) {
        message->addU8(browseKind);
        if (itemId != 0)
            message->addU16(itemId);
        // The kind is tested first, so the item type is looked up, and a missing id logged, for
        // this one kind only.
        if (browseKind == kBrowseItem && isClassifiedItemType(itemId))
            message->addU8(tier);
    } else {
        message->addU16(itemId);
    }
    sendOn(connectedProtocol(), message);
}

// The tier byte sits in the middle of the message and appears only for classified items: 15 bytes
// without it, 16 with it. Unlike browseMarket, no client version is consulted. For an unclassified
// item the tier argument is ignored.
void Game::createMarketOffer(uint8_t offerKind, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                             uint8_t lastFlag)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kCreateMarketOfferOpcode);
    message->addU8(offerKind);
    message->addU16(itemId);
    if (isClassifiedItemType(itemId))
        message->addU8(tier);
    message->addU16(amount);
    message->addU64(price);
    message->addU8(lastFlag);
    sendOn(connectedProtocol(), message);
}

// The two keys together name the offer. acceptMarketOffer writes the same pair in the same order,
// so keys that fit one call fit the other.
void Game::cancelMarketOffer(uint32_t firstKey, uint16_t secondKey)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kCancelMarketOfferOpcode);
    message->addU32(firstKey);
    message->addU16(secondKey);
    sendOn(connectedProtocol(), message);
}

void Game::acceptMarketOffer(uint32_t firstKey, uint16_t secondKey, uint16_t amount)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kAcceptMarketOfferOpcode);
    message->addU32(firstKey);
    message->addU16(secondKey);
    // The amount follows the key pair and is always 16 bits wide here, whatever the trade amount
    // feature says.
    message->addU16(amount);
    sendOn(connectedProtocol(), message);
}
