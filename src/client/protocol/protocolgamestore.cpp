// The server's side of the in-game store: the category tree, one page of offers, the transaction
// history, purchase results, errors, offer descriptions and the coin balances. Only the coin block
// writes into the world (the local player's balances); everything else goes to the scripts once its
// message is read whole.
#include "client/protocol/protocolgame.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/game/storedata.h"
#include "client/script/gamevalues.h"
#include "client/world/localplayer.h"
#include "core/exception.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/storeevents.h"

namespace {

constexpr uint16_t kClientNewStore = 1291;
// Shares its value with the next constant but gates another message: this one the header of the
// history, the next one the dates of an old offer.
constexpr uint16_t kClientHistoryPages = 1097;
constexpr uint16_t kClientOldStateDates = 1097;
constexpr uint16_t kClientCategoriesWithoutCoins = 1101;
constexpr uint16_t kClientThirdCoin = 1281;
constexpr uint16_t kClientReasonIds = 1300;
constexpr uint16_t kClientDisableReasons = 1310;
constexpr uint16_t kClientCollectionIds = 1311;
constexpr uint16_t kClientCategoryTrailer = 1332;
// The balances of the coin block, in wire order.
constexpr uint8_t kCoinBalanceTypes[] = {90, 91, 92, 93};
// The coin type of every history entry before the new store.
constexpr uint8_t kOldHistoryCoinType = 1;
// The offer state that carries dates and a base price.
constexpr uint8_t kStateWithDates = 2;
// Categories, sub-categories counted, that one tree may hold, and the bytes of text their copies may
// take: far beyond any real store, yet a message of repeated names cannot make millions of copies.
constexpr size_t kMaxTreeEntries = 65536;
constexpr size_t kMaxTreeTextBytes = 16 * 1024 * 1024;

// The version and features are looked up at each call, so the readers below take no layout
// argument.
bool fromClient(uint16_t version) { return g_game.getClientVersion() >= version; }
bool feature(uint8_t number) { return g_game.getFeature(number); }
bool newStore() { return fromClient(kClientNewStore); }

// Callers pass the count as a read from the same message. Arguments are evaluated before the body
// runs, so the count is consumed before the first string.
std::vector<std::string> getStrings(InputMessage& msg, size_t count)
{
    std::vector<std::string> strings;
    for (size_t i = 0; i < count; ++i)
        strings.push_back(msg.getString());
    return strings;
}

// Each value read is stored at once, so a block cut short keeps the balances read before the cut.
// Without a local player the block is read and applied to nothing. Each field has its own type: the
// value of clients from 1281 is type 92 and the tournament value type 93, also where the former is absent.
void readCoinBlock(InputMessage& msg, const LocalPlayerPtr& player)
{
    // A zero flag ends the block: no values follow, and the balances already stored are left
    // alone.
    if (msg.getU8() == 0)
        return;
    // Runs parallel to kCoinBalanceTypes, so both arrays must keep the same length and order. For
    // client 1200 with tournament packets it is true, true, false, true: three values are read,
    // and the third is stored as type 93.
    const bool present[] = {true, true, fromClient(kClientThirdCoin), feature(Vsk::GameTournamentPackets)};
    for (size_t i = 0; i < std::size(present); ++i) {
        if (!present[i])
            continue;
        const uint32_t value = msg.getU32();
        if (player)
            player->setResourceBalance(kCoinBalanceTypes[i], value);
    }
}

// The look bytes of an outfit product.
void readLook(InputMessage& msg, uint8_t& head, uint8_t& body, uint8_t& legs, uint8_t& feet)
{
    head = msg.getU8();
    body = msg.getU8();
    legs = msg.getU8();
    feet = msg.getU8();
}

// Reads one price variant of a new-store offer. The disabled flag and the state each decide
// whether more fields follow, so both must be tested exactly as the server wrote them.
StoreSubOffer readSubOffer(InputMessage& msg)
{
    StoreSubOffer sub;
    sub.id = static_cast<int32_t>(msg.getU32());
    sub.count = msg.getU16();
    sub.price = static_cast<int32_t>(msg.getU32());
    sub.coinType = msg.getU8();
    // Only the value 1 means disabled; with another value no reason list is read.
    sub.disabled = msg.getU8() == 1;
    if (sub.disabled) {
        const uint8_t reasons = msg.getU8();
        // The whole list must be read to reach the state byte. Of several ids the last is kept;
        // clients below 1300 get texts, which are dropped, so there just the disabled flag
        // remains.
        for (uint8_t i = 0; i < reasons; ++i) {
            if (fromClient(kClientReasonIds))
                sub.reasonIdDisable = msg.getU16();
            else
                msg.getString();
        }
    }
    sub.state = msg.getU8();
    if (sub.state == kStateWithDates) {
        sub.validUntil = static_cast<int32_t>(msg.getU32());
        sub.basePrice = static_cast<int32_t>(msg.getU32());
    }
    return sub;
}

// Reads one offer of a new-store page: name, price variants, fields chosen by the type, then a
// common tail. Ids and prices belong to the variants in this layout, not to the offer itself.
StoreOffer readProductOffer(InputMessage& msg)
{
    StoreOffer offer;
    offer.name = msg.getString();
    const uint8_t subCount = msg.getU8();
    for (uint8_t i = 0; i < subCount; ++i)
        offer.subOffers.push_back(readSubOffer(msg));
    offer.type = msg.getU8();
    switch (offer.type) {
        case StoreOfferIcon:
            offer.icon = msg.getString();
            break;
        case StoreOfferMount:
            offer.mountId = msg.getU16();
            break;
        case StoreOfferItem:
            offer.itemId = msg.getU16();
            break;
        case StoreOfferOutfit:
            offer.outfitId = msg.getU16();
            readLook(msg, offer.outfitHead, offer.outfitBody, offer.outfitLegs, offer.outfitFeet);
            break;
        case StoreOfferSexOutfit:
            offer.sex = msg.getU8();
            offer.maleOutfitId = msg.getU16();
            offer.femaleOutfitId = msg.getU16();
            readLook(msg, offer.outfitHead, offer.outfitBody, offer.outfitLegs, offer.outfitFeet);
            break;
        // Other types have no fields of their own, so the next byte is already the try-on type.
        default:
            break;
    }
    offer.tryOnType = msg.getU8();
    // The collection changes its form with the version. The older text is read just to stay in
    // step, and offer.collection keeps its default.
    if (fromClient(kClientCollectionIds))
        offer.collection = msg.getU16();
    else
        msg.getString();
    offer.popularityScore = msg.getU16();
    offer.stateNewUntil = static_cast<int32_t>(msg.getU32());
    offer.configurable = msg.getU8() == 1;
    offer.productsCapacity = msg.getU16();
    // The contained products are read past and not kept; the scripts learn only how many there
    // were.
    for (uint16_t i = 0; i < offer.productsCapacity; ++i) {
        msg.getString();
        msg.getU8();
        msg.getU16();
    }
    return offer;
}

// Reads one offer of the home page. Unlike a product offer it has its id and price directly and no
// list of variants.
StoreHomeOffer readHomeOffer(InputMessage& msg)
{
    StoreHomeOffer offer;
    offer.name = msg.getString();
    offer.unknownByte = msg.getU8();
    offer.id = static_cast<int32_t>(msg.getU32());
    offer.unknownU16 = msg.getU16();
    offer.price = static_cast<int32_t>(msg.getU32());
    offer.coinType = msg.getU8();
    if (msg.getU8() == 1) {
        // One reason follows whatever the byte before it holds.
        msg.getU8();
        if (fromClient(kClientReasonIds))
            offer.disabledReasonIndex = msg.getU16();
        else
            msg.getString();
    }
    offer.unknownByte2 = msg.getU8();
    offer.type = msg.getU8();
    switch (offer.type) {
        case StoreOfferIcon:
            offer.icon = msg.getString();
            break;
        case StoreOfferMount:
            offer.mountClientId = msg.getU16();
            break;
        case StoreOfferItem:
            offer.itemType = msg.getU16();
            break;
        case StoreOfferOutfit:
            offer.sexId = msg.getU16();
            readLook(msg, offer.lookHead, offer.lookBody, offer.lookLegs, offer.lookFeet);
            break;
        default:
            break;
    }
    offer.tryOnType = msg.getU8();
    offer.collection = msg.getU16();
    offer.popularityScore = msg.getU16();
    offer.stateNewUntil = static_cast<int32_t>(msg.getU32());
    offer.userConfiguration = msg.getU8();
    // In this layout the number is not followed by entries: the next offer, or the banner count
    // after the last one, starts right behind it.
    offer.productsCapacity = msg.getU16();
    return offer;
}

StoreBanner readBanner(InputMessage& msg)
{
    StoreBanner banner;
    banner.image = msg.getString();
    banner.bannerType = msg.getU8();
    banner.offerId = static_cast<int32_t>(msg.getU32());
    banner.unknownByte1 = msg.getU8();
    banner.unknownByte2 = msg.getU8();
    return banner;
}

// Reads an offer in the layout before client 1291. The id and price belong to the offer, and its
// sub-offers hold just texts, icons and a parent name.
StoreOffer readOldOffer(InputMessage& msg)
{
    StoreOffer offer;
    offer.id = static_cast<int32_t>(msg.getU32());
    offer.name = msg.getString();
    offer.description = msg.getString();
    offer.price = static_cast<int32_t>(msg.getU32());
    offer.state = msg.getU8();
    const bool offerStates = feature(Vsk::GameStoreStates);
    // All three conditions must hold for the eight bytes to be present. With state 2 but client
    // 1096 or without the states feature, the disabled byte follows at once.
    if (offer.state == kStateWithDates && offerStates && fromClient(kClientOldStateDates)) {
        offer.stateNewUntil = static_cast<int32_t>(msg.getU32());
        offer.basePrice = static_cast<int32_t>(msg.getU32());
    }
    offer.disabled = msg.getU8() == 1;
    // The reason text exists only with the states feature; without it a disabled offer has no
    // reason.
    if (offerStates && offer.disabled)
        offer.reasonIdDisable = msg.getString();
    const uint8_t icons = msg.getU8();
    // Each icon replaces the one before, so the last is kept. With no icons the field stays empty.
    for (uint8_t i = 0; i < icons; ++i)
        offer.icon = msg.getString();
    const uint16_t subCount = msg.getU16();
    for (uint16_t i = 0; i < subCount; ++i) {
        StoreSubOffer sub;
        sub.name = msg.getString();
        sub.description = msg.getString();
        sub.icons = getStrings(msg, msg.getU8());
        sub.parent = msg.getString();
        offer.subOffers.push_back(std::move(sub));
    }
    return offer;
}

// Each top-level category followed by its children, the children also copied into it. Built from one
// index of parent name to children, counted before anything is copied.
std::vector<StoreCategory> buildCategoryTree(const std::vector<StoreCategory>& list)
{
    // The keys are views into the parent strings of the list, not copies, so the list must not
    // change while this map is in use. Indices are added in list order, which keeps children in
    // the order the server sent.
    std::unordered_map<std::string_view, std::vector<size_t>> children;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].parent.empty())
            children[list[i].parent].push_back(i);
    }
    // Returns a pointer into the map, or null for a category without children. The map is no
    // longer changed from here on, so the pointers stay valid.
    const auto childrenOf = [&children](const StoreCategory& category) -> const std::vector<size_t>* {
        const auto it = children.find(category.name);
        return it == children.end() ? nullptr : &it->second;
    };

    const auto textBytes = [](const StoreCategory& category) {
        size_t bytes = category.name.size() + category.parent.size();
        for (const std::string& icon : category.icons)
            bytes += icon.size();
        return bytes;
    };
    size_t entries = 0;
    size_t bytes = 0;
    for (const StoreCategory& category : list) {
        // Entries with a parent are counted and copied only through that parent. The tree has one
        // level: a category whose parent name matches no top-level category does not appear in the
        // result.
        if (!category.parent.empty())
            continue;
        entries += 1;
        bytes += textBytes(category);
        if (const std::vector<size_t>* own = childrenOf(category)) {
            // Each child is copied twice, once into its parent and once after it. A category with
            // 3 children counts 1 + 2 * 3 = 7 entries, and the text is doubled the same way.
            entries += 2 * own->size();
            for (const size_t child : *own)
                bytes += 2 * textBytes(list[child]);
        }
        // Tested after each top-level category, before anything is copied. Parents with the same
        // name each receive all the children: with 300 of them and 300 children, each adds 601
        // entries, and the 110th brings the sum to 66110 and throws.
        if (entries > kMaxTreeEntries || bytes > kMaxTreeTextBytes)
            throw stdext::exception("ProtocolGame::parseStoreGetCategories: category tree too large");
    }

    std::vector<StoreCategory> tree;
    // The count includes the copies held in subCategories, so it is at least the number of
    // top-level elements pushed below and the vector does not reallocate while it is filled.
    tree.reserve(entries);
    for (const StoreCategory& category : list) {
        if (!category.parent.empty())
            continue;
        tree.push_back(category);
        const std::vector<size_t>* own = childrenOf(category);
        if (!own)
            continue;
        // Refers into the last element of the tree, so it is filled before more elements are
        // pushed: afterwards back() would be another category.
        std::vector<StoreCategory>& subCategories = tree.back().subCategories;
        for (const size_t child : *own)
            subCategories.push_back(list[child]);
        // The flat copies follow their parent directly. A, then C, then B with parent A becomes A
        // holding B, B, C.
        for (const size_t child : *own)
            tree.push_back(list[child]);
    }
    return tree;
}

} // namespace

// Uses the same reader as the category message of older clients, so both store balances under the
// same types.
void ProtocolGame::parseCoinBalance(InputMessage& msg) { readCoinBlock(msg, m_localPlayer); }

void ProtocolGame::parseStoreError(InputMessage& msg)
{
    const uint8_t errorType = msg.getU8();
    const std::string message = msg.getString();
    gameevents::onParseStoreError(message, errorType);
}

void ProtocolGame::parseStoreOfferDescriptions(InputMessage& msg)
{
    const uint32_t offerId = msg.getU32();
    const std::string description = msg.getString();
    gameevents::onParseStoreOfferDescriptions(offerId, description);
}

void ProtocolGame::parseStoreGetCoin(InputMessage& msg)
{
    // Before the new store the message holds one byte the client does not use.
    if (!newStore()) {
        // Older clients raise no coin event here; for them it comes with the purchase status.
        msg.getU8();
        return;
    }
    // A zero flag means no balances follow, so the scripts are not told anything.
    if (msg.getU8() == 0)
        return;
    msg.getU8();
    msg.getU8();
    // Just the first two values reach the scripts. The ones after them are read to leave the
    // message fully consumed.
    const uint32_t first = msg.getU32();
    const uint32_t second = msg.getU32();
    msg.getU32();
    if (feature(Vsk::GameTournamentPackets))
        msg.getU32();
    gameevents::onParseStoreGetCoin(first, second);
}

void ProtocolGame::parseStoreGetCategories(InputMessage& msg)
{
    // Before client 1101 the balances come in front of the tree. They are stored at once, so they
    // stay updated even if the tree is later refused.
    if (!fromClient(kClientCategoriesWithoutCoins))
        readCoinBlock(msg, m_localPlayer);
    const uint16_t count = msg.getU16();
    std::vector<StoreCategory> list;
    for (uint16_t i = 0; i < count; ++i) {
        StoreCategory category;
        category.name = msg.getString();
        // The old store sends a second text after the name, which is not kept.
        if (!newStore())
            msg.getString();
        // Without the feature there is no state byte, and the state keeps its default.
        if (feature(Vsk::GameStoreStates))
            category.state = msg.getU8();
        category.icons = getStrings(msg, msg.getU8());
        category.parent = msg.getString();
        list.push_back(std::move(category));
    }
    // Two bytes close the message from client 1332 on. They come after the whole list, not after
    // each category.
    if (fromClient(kClientCategoryTrailer)) {
        msg.getU8();
        msg.getU8();
    }
    // The tree is built before the event is raised, so when it is refused as too large the
    // exception leaves this method and the scripts get no categories.
    gameevents::onParseStoreGetCategories(buildCategoryTree(list));
}

// Reads one page of the store. The version first separates the old layout from the new, then the
// category name tells the home page from an ordinary or search page, since no other field says
// which kind of offer follows.
void ProtocolGame::parseStoreOffers(InputMessage& msg)
{
    StoreData data;
    data.categoryName = msg.getString();
    if (!newStore()) {
        const uint16_t count = msg.getU16();
        for (uint16_t i = 0; i < count; ++i)
            data.offers.push_back(readOldOffer(msg));
        // The old layout ends in the same event as a new product page, with the new-store fields
        // of the record left at their defaults.
        gameevents::onParseStoreCreateProducts(data);
        return;
    }
    data.redirectId = static_cast<int32_t>(msg.getU32());
    msg.getU8();
    data.menuFilter = getStrings(msg, msg.getU8());
    msg.getString();
    if (fromClient(kClientDisableReasons))
        data.disableReasons = getStrings(msg, msg.getU16());
    // Counts home offers or product offers depending on the page name, so it is read before the
    // two layouts part.
    const uint16_t count = msg.getU16();
    if (data.categoryName == StoreData::kHomePage) {
        for (uint16_t i = 0; i < count; ++i)
            data.homeOffers.push_back(readHomeOffer(msg));
        // Banners and their delay exist only on the home page. With no banners the delay byte
        // still follows the zero count.
        const uint8_t banners = msg.getU8();
        for (uint8_t i = 0; i < banners; ++i)
            data.banners.push_back(readBanner(msg));
        data.bannerDelay = msg.getU8();
        gameevents::onParseStoreCreateHome(data);
        return;
    }
    for (uint16_t i = 0; i < count; ++i)
        data.offers.push_back(readProductOffer(msg));
    // The extra byte is sent for the search page alone; on other pages tooManyResults keeps its
    // default.
    if (data.categoryName == StoreData::kSearchPage)
        data.tooManyResults = msg.getU8() == 1;
    gameevents::onParseStoreCreateProducts(data);
}

void ProtocolGame::parseStoreGetHistory(InputMessage& msg)
{
    // Before pages were counted the header's two fields carry nothing the scripts use: page 0 of 0.
    uint32_t currentPage = 0;
    uint32_t pageCount = 0;
    // The header is eight bytes with page numbers and three without, so a wrong branch would
    // misplace the entry count.
    if (fromClient(kClientHistoryPages)) {
        currentPage = msg.getU32();
        pageCount = msg.getU32();
    } else {
        msg.getU16();
        msg.getU8();
    }
    std::vector<StoreHistoryEntry> entries;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        if (newStore()) {
            // The new layout wraps the entry in fields that are not kept, a u32 in front and a
            // byte at the end, and adds the coin type. The old one goes straight to the value.
            msg.getU32();
            const uint32_t value = msg.getU32();
            const uint8_t kind = msg.getU8();
            // Sent as unsigned bits but meant as signed: 0xFFFFFFFB becomes -5.
            const auto amount = static_cast<int32_t>(msg.getU32());
            const uint8_t coinType = msg.getU8();
            std::string description = msg.getString();
            msg.getU8();
            entries.emplace_back(value, kind, amount, coinType, std::move(description));
        } else {
            const uint32_t value = msg.getU32();
            const uint8_t kind = msg.getU8();
            const auto amount = static_cast<int32_t>(msg.getU32());
            // The text may be read inside the call because it is the last field and the others
            // already sit in locals, so the order in which arguments are evaluated does not
            // matter.
            entries.emplace_back(value, kind, amount, kOldHistoryCoinType, msg.getString());
        }
    }
    gameevents::onParseStoreGetHistory(currentPage, pageCount, entries);
}

void ProtocolGame::parseStoreGetPurchaseStatus(InputMessage& msg)
{
    msg.getU8();
    const std::string message = msg.getString();
    // Before the new store the two balances follow the text. Their event is raised ahead of the
    // purchase status, so handlers of the status already have the new amounts.
    if (!newStore()) {
        const uint32_t first = msg.getU32();
        const uint32_t second = msg.getU32();
        gameevents::onParseStoreGetCoin(first, second);
    }
    gameevents::onParseStoreGetPurchaseStatus(message);
}
