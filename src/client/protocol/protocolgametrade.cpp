// The server's side of the NPC shop and of the trade between players: the shop's offers, the goods
// and money the player can sell with, both halves of a trade offer and the closing of either window.
// The items made here stay out of the world; they only show their type, count and appearance.
#include "client/protocol/protocolgame.h"

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/chatevents.h"

namespace {

constexpr uint16_t kClientShopCountU16 = 900;
constexpr uint16_t kClientShopHeader = 1281;
constexpr uint16_t kClientMoneyFromBalances = 1281;
constexpr uint16_t kClientGoodsCountU16 = 1334;
// The two balances the money of the goods window is made of: the bank and the inventory.
constexpr uint8_t kBankBalance = 0;
constexpr uint8_t kInventoryBalance = 1;
// A shop value the server marks as not offered.
constexpr uint32_t kNoValue = 0xFFFFFFFF;

bool feature(uint8_t number) { return g_game.getFeature(number); }

uint64_t saturatingSum(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Both halves of a trade offer: the trader's name and the items offered.
void raiseTradeOffer(ProtocolGame& protocol, InputMessage& msg, void (*raise)(const std::string&, const std::vector<ItemPtr>&))
{
    const std::string name = g_game.formatCreatureName(msg.getString());
    std::vector<ItemPtr> items;
    const uint8_t count = msg.getU8();
    // The item form's fields depend on the type: an id the catalogue lacks cannot be stepped over, so
    // it fails the whole offer.
    for (uint8_t i = 0; i < count; ++i)
        items.push_back(protocol.getItem(msg));
    raise(name, items);
}

} // namespace

void ProtocolGame::parseOpenNpcTrade(InputMessage& msg)
{
    if (feature(Vsk::GameNpcTradeHeader))
        msg.getString();
    if (g_game.getClientVersion() >= kClientShopHeader) {
        msg.getU16();
        msg.getString();
    }
    const uint16_t count = g_game.getClientVersion() >= kClientShopCountU16 ? msg.getU16() : msg.getU8();
    std::vector<std::tuple<ItemPtr, std::string, uint32_t, uint32_t, uint32_t>> entries;
    for (uint16_t i = 0; i < count; ++i) {
        // An id the catalogue lacks gives an item of id 0 and the entry stays.
        ItemPtr item = Item::create(msg.getU16());
        item->setCount(msg.getU8());
        std::string name = msg.getString();
        const uint32_t first = msg.getU32();
        const uint32_t second = msg.getU32();
        const uint32_t third = msg.getU32();
        entries.emplace_back(std::move(item), std::move(name), first, second == kNoValue ? 0 : second,
                             third == kNoValue ? 0 : third);
    }
    gameevents::onOpenNpcTrade(entries);
}

void ProtocolGame::parsePlayerGoods(InputMessage& msg)
{
    uint64_t money = 0;
    if (g_game.getClientVersion() < kClientMoneyFromBalances) {
        money = feature(Vsk::GameGoodsMoney64) ? msg.getU64() : msg.getU32();
    } else if (const LocalPlayerPtr& player = getLocalPlayer()) {
        // Both balances are u64: their sum stops at the largest amount rather than wrapping to a small one.
        money = saturatingSum(player->getResourceBalance(kBankBalance), player->getResourceBalance(kInventoryBalance));
    }
    const uint16_t count = g_game.getClientVersion() >= kClientGoodsCountU16 ? msg.getU16() : msg.getU8();
    std::vector<std::tuple<ItemPtr, uint16_t>> goods;
    for (uint16_t i = 0; i < count; ++i) {
        ItemPtr item = Item::create(msg.getU16());
        const uint16_t amount = feature(Vsk::GameTradeAmountsU16) ? msg.getU16() : msg.getU8();
        goods.emplace_back(std::move(item), amount);
    }
    gameevents::onPlayerGoods(money, goods);
}

void ProtocolGame::parseCloseNpcTrade(InputMessage&) { gameevents::onCloseNpcTrade(); }

void ProtocolGame::parseOwnTrade(InputMessage& msg) { raiseTradeOffer(*this, msg, gameevents::onOwnTrade); }

void ProtocolGame::parseCounterTrade(InputMessage& msg) { raiseTradeOffer(*this, msg, gameevents::onCounterTrade); }

void ProtocolGame::parseCloseTrade(InputMessage&) { gameevents::onCloseTrade(); }
