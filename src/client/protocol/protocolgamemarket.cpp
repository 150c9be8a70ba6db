// The server's side of the market window: the player's items when it opens, one item type's details
// and statistics, and the offers of a browse. Nothing is kept; the scripts build the window.
#include "client/protocol/protocolgame.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/game/marketoffer.h"
#include "client/world/localplayer.h"
#include "core/walltime.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/preymarketevents.h"
#include "client/script/othergameevents.h"

namespace {

// Decodes three market answers and passes the results to the scripts through gameevents. The
// layout depends on the client version: fromClient compares it with the thresholds below to choose
// field widths and to tell which bytes are present at all. Fields follow one another without
// markers, so one wrong choice shifts everything read after it, and the read helpers must be
// called in wire order. For an offer the browse value decides as well, since it settles whether an
// item id, a state or a name is read.
constexpr uint16_t kClientMarketTiers = 1281;
constexpr uint16_t kClientBalanceU64 = 981;
constexpr uint16_t kClientVocationFromPlayer = 950;
constexpr uint16_t kClientStatisticsU64 = 1281;
constexpr uint16_t kClientPricesU64 = 1281;
constexpr uint16_t kClientBrowseKinds = 1281;
constexpr int kDescriptionWithFeature = 16;
// The browse kind that names one item type.
constexpr uint8_t kBrowseItem = 3;
// Browse values whose offers carry their own item id: the player's own offers and their history,
// with a state (1, 0xFFFF) or without (2, 0xFFFE).
constexpr uint16_t kOwnOffers = 1;
constexpr uint16_t kOwnHistory = 2;
constexpr uint16_t kOldOwnHistory = 0xFFFE;
constexpr uint16_t kOldOwnOffers = 0xFFFF;
constexpr int64_t kDaySeconds = 86400;

// The last description index of 0xF8 from each client version on, the newest first.
struct DescriptionCount
{
    uint16_t fromClient;
    int count;
};
// The first row whose version is reached wins, so the rows must stay sorted from newest to oldest.
// The row for version 0 matches every client.
constexpr DescriptionCount kDescriptionCounts[] = {
    {1510, 26}, {1500, 25}, {1282, 23}, {1270, 22}, {1100, 17}, {0, 15},
};

using MarketStatistic = std::tuple<uint32_t, uint8_t, uint32_t, uint64_t, uint64_t, uint64_t>;

bool fromClient(uint16_t version) { return g_game.getClientVersion() >= version; }

// Client 1300 misses 1510 and 1500, reaches 1282 and gets 23; client 1281 falls through to 1270
// and gets 22.
int descriptionCount()
{
    for (const DescriptionCount& row : kDescriptionCounts) {
        if (fromClient(row.fromClient))
            return row.count;
    }
    return kDescriptionCounts[std::size(kDescriptionCounts) - 1].count;
}

// For these values an offer brings its own item id; for any other, the browse value itself serves
// as the item id.
bool ownsItemIds(uint16_t browseValue)
{
    return browseValue == kOwnOffers || browseValue == kOwnHistory || browseValue == kOldOwnHistory ||
           browseValue == kOldOwnOffers;
}

// A subset of ownsItemIds: the two history values are left out, so their offers have neither a
// state nor a name.
bool carriesState(uint16_t browseValue) { return browseValue == kOwnOffers || browseValue == kOldOwnOffers; }

// The name is left out because parseMarketBrowse passes the names in a second list. Scripts
// receive the fields in this order.
std::tuple<uint8_t, uint16_t, uint16_t, uint16_t, uint64_t, uint8_t, uint32_t, uint16_t, uint8_t>
scriptForm(const MarketOffer& o)
{
    return {o.kind, o.amount, o.secondKey, o.itemId, o.price, o.state, o.firstKey, o.browseValue, o.tier};
}

} // namespace

// The byte is on the wire only for classified items from client 1281 on, so the test decides
// whether to read at all. A result of 0 can mean a tier of 0 or no tier byte.
uint8_t ProtocolGame::readMarketTier(InputMessage& msg, uint16_t itemId)
{
    if (fromClient(kClientMarketTiers) && Game::isClassifiedItemType(itemId))
        return msg.getU8();
    return 0;
}

// Keyed by the wire index, so a text keeps its number when others before it are missing.
std::map<int, std::string> ProtocolGame::readMarketDescriptions(InputMessage& msg)
{
    std::map<int, std::string> descriptions;
    const int count = descriptionCount();
    for (int index = 1; index <= count; ++index) {
        // Without the feature index 16 takes no bytes, not even an empty text, so nothing may be
        // read for it. Clients below 1100 stop at 15 and never get here.
        if (index == kDescriptionWithFeature && !g_game.getFeature(Vsk::GameMarketDetailExtra))
            continue;
        // A length of 0 is an empty text: its two bytes are consumed but no entry is made, so
        // scripts find the index missing rather than blank.
        if (msg.peekU16() == 0) {
            msg.getU16();
            continue;
        }
        descriptions.emplace(index, msg.getString());
    }
    return descriptions;
}

// Every entry gets the same time and kind from the caller; neither is on the wire.
std::vector<MarketStatistic> ProtocolGame::readMarketStatistics(InputMessage& msg, uint8_t kind, uint32_t time)
{
    std::vector<MarketStatistic> statistics;
    const uint8_t count = msg.getU8();
    const bool wide = fromClient(kClientStatisticsU64);
    const auto value = [&msg, wide]() -> uint64_t { return wide ? msg.getU64() : msg.getU32(); };
    for (uint8_t i = 0; i < count; ++i) {
        // Each value is read in a statement of its own, because C++ does not fix the order in
        // which function arguments are evaluated. Reads placed inside emplace_back could swap the
        // fields.
        const uint32_t first = msg.getU32();
        const uint64_t second = value();
        const uint64_t third = value();
        const uint64_t fourth = value();
        statistics.emplace_back(time, kind, first, second, third, fourth);
    }
    return statistics;
}

MarketOffer ProtocolGame::readMarketOffer(InputMessage& msg, uint8_t kind, uint16_t browseValue)
{
    MarketOffer offer;
    offer.kind = kind;
    offer.browseValue = browseValue;
    offer.firstKey = msg.getU32();
    offer.secondKey = msg.getU16();
    // The id must be read first, since it decides whether a tier byte follows.
    if (ownsItemIds(browseValue)) {
        offer.itemId = msg.getU16();
        offer.tier = readMarketTier(msg, offer.itemId);
    } else {
        offer.itemId = browseValue;
    }
    offer.amount = msg.getU16();
    offer.price = fromClient(kClientPricesU64) ? msg.getU64() : msg.getU32();
    // Three cases: own offers end with a state, an item's offers with a name, and history offers
    // with neither.
    if (carriesState(browseValue))
        offer.state = msg.getU8();
    else if (!ownsItemIds(browseValue))
        offer.name = msg.getString();
    // Fires for each offer while the message is still being read, before onMarketBrowse delivers
    // the whole list.
    gameevents::onMarketReadOffer(offer.kind, offer.amount, offer.secondKey, offer.itemId, offer.name, offer.price,
          offer.state, offer.firstKey, offer.browseValue, offer.tier);
    return offer;
}

void ProtocolGame::parseMarketEnter(InputMessage& msg)
{
    // The newer layout has no balance and no vocation, so its event carries only the items and the
    // value. The version is settled here, so the item class alone decides on the tier byte.
    if (fromClient(kClientMarketTiers)) {
        const uint8_t value = msg.getU8();
        const uint16_t count = msg.getU16();
        std::vector<std::tuple<uint16_t, uint8_t, uint16_t>> items;
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t itemId = msg.getU16();
            const uint8_t tier = Game::isClassifiedItemType(itemId) ? msg.getU8() : 0;
            items.emplace_back(itemId, tier, msg.getU16());
        }
        gameevents::onMarketEnter(items, value);
        return;
    }
    const uint64_t balance = fromClient(kClientBalanceU64) ? msg.getU64() : msg.getU32();
    uint8_t vocation = 0;
    // Below client 950 the vocation is a byte in the message. Later clients take it from the local
    // player, or pass 0 when there is none. Client 970 thus reads a u32 balance and no vocation
    // byte.
    if (!fromClient(kClientVocationFromPlayer))
        vocation = msg.getU8();
    else if (m_localPlayer)
        vocation = m_localPlayer->getVocation();
    const uint8_t value = msg.getU8();
    const uint16_t count = msg.getU16();
    std::vector<std::tuple<uint16_t, uint16_t>> items;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = msg.getU16();
        items.emplace_back(itemId, msg.getU16());
    }
    gameevents::onMarketEnter(items, value, balance, vocation);
}

void ProtocolGame::parseMarketDetail(InputMessage& msg)
{
    const uint16_t itemId = msg.getU16();
    const uint8_t tier = readMarketTier(msg, itemId);
    const std::map<int, std::string> descriptions = readMarketDescriptions(msg);
    // The server's statistics cover the day before the current one.
    const auto time = static_cast<uint32_t>(stdext::utcDayStart() - kDaySeconds);
    // Both lists are read one after the other with their own counts; kind 0 comes first on the
    // wire.
    const auto first = readMarketStatistics(msg, 0, time);
    const auto second = readMarketStatistics(msg, 1, time);
    gameevents::onMarketDetail(itemId, descriptions, first, second, tier);
}

void ProtocolGame::parseMarketBrowse(InputMessage& msg)
{
    uint16_t browseValue = 0;
    if (!fromClient(kClientBrowseKinds)) {
        browseValue = msg.getU16();
    } else {
        const uint8_t kind = msg.getU8();
        // Other kinds serve as the browse value unchanged; kind 3 is replaced by the item id that
        // follows it.
        browseValue = kind;
        if (kind == kBrowseItem) {
            browseValue = msg.getU16();
            // The tier byte is read only to step over it, so the offer counts below start at the
            // right byte.
            if (Game::isClassifiedItemType(browseValue))
                msg.getU8();
        }
    }
    std::vector<decltype(scriptForm(MarketOffer()))> offers;
    std::vector<std::string> names;
    // The counts are u32: the lists grow with the offers read, never by the count.
    for (uint8_t kind = 0; kind < 2; ++kind) {
        // Each kind has its own count, even when it is 0. Both kinds land in the same lists and
        // are told apart by the offer's kind field.
        const uint32_t count = msg.getU32();
        for (uint32_t i = 0; i < count; ++i) {
            MarketOffer offer = readMarketOffer(msg, kind, browseValue);
            offers.push_back(scriptForm(offer));
            // Pushed together with the offer, so the name at an index belongs to the offer at that
            // index, even when it is empty.
            names.push_back(std::move(offer.name));
        }
    }
    gameevents::onMarketBrowse(offers, names);
}
