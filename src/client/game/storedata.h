// What the in-game store's messages carry to the scripts: the category tree, one page of offers with
// their sub-offers, home offers and banners, and a line of the transaction history. Every record
// starts with every field empty; a field the message of a version (or of an entry) lacks keeps that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

struct StoreCategory
{
    std::string name;
    // Filled only by the tree building, for top-level categories.
    std::vector<StoreCategory> subCategories;
    uint8_t state = 0;
    std::vector<std::string> icons;
    // Empty for a top-level category.
    std::string parent;
};

struct StoreSubOffer
{
    int32_t id = 0;
    uint16_t count = 0;
    int32_t price = 0;
    uint8_t coinType = 0;
    bool disabled = false;
    uint16_t disabledReason = 0;
    uint16_t reasonIdDisable = 0;
    uint8_t state = 0;
    int32_t validUntil = 0;
    int32_t basePrice = 0;
    std::string name;
    std::string description;
    std::vector<std::string> icons;
    std::string parent;
};

// The product kinds an offer shows.
enum StoreOfferType : uint8_t
{
    StoreOfferIcon = 0,
    StoreOfferMount = 1,
    StoreOfferOutfit = 2,
    StoreOfferItem = 3,
    StoreOfferSexOutfit = 4,
};

struct StoreOffer
{
    std::string name;
    std::vector<StoreSubOffer> subOffers;
    int32_t id = 0;
    std::string description;
    int32_t price = 0;
    uint8_t state = 0;
    int32_t basePrice = 0;
    bool disabled = false;
    std::string reasonIdDisable;
    uint8_t type = StoreOfferIcon;
    std::string icon;
    uint16_t mountId = 0;
    uint16_t itemId = 0;
    uint16_t outfitId = 0;
    uint8_t outfitHead = 0;
    uint8_t outfitBody = 0;
    uint8_t outfitLegs = 0;
    uint8_t outfitFeet = 0;
    uint8_t sex = 0;
    uint16_t maleOutfitId = 0;
    uint16_t femaleOutfitId = 0;
    uint8_t tryOnType = 0;
    uint16_t collection = 0;
    uint16_t popularityScore = 0;
    int32_t stateNewUntil = 0;
    bool configurable = false;
    uint16_t productsCapacity = 0;
};

struct StoreHomeOffer
{
    std::string name;
    uint8_t unknownByte = 0;
    int32_t id = 0;
    uint16_t unknownU16 = 0;
    int32_t price = 0;
    uint8_t coinType = 0;
    uint16_t disabledReasonIndex = 0;
    uint8_t unknownByte2 = 0;
    uint8_t type = StoreOfferIcon;
    std::string icon;
    uint16_t mountClientId = 0;
    uint16_t itemType = 0;
    uint16_t sexId = 0;
    uint8_t lookHead = 0;
    uint8_t lookBody = 0;
    uint8_t lookLegs = 0;
    uint8_t lookFeet = 0;
    uint8_t tryOnType = 0;
    uint16_t collection = 0;
    uint16_t popularityScore = 0;
    int32_t stateNewUntil = 0;
    uint8_t userConfiguration = 0;
    uint16_t productsCapacity = 0;
};

struct StoreBanner
{
    std::string image;
    uint8_t bannerType = 0;
    int32_t offerId = 0;
    uint8_t unknownByte1 = 0;
    uint8_t unknownByte2 = 0;
};

// One store page; the home page and search results have layouts of their own, named exactly so.
struct StoreData
{
    static constexpr std::string_view kHomePage = "Home";
    static constexpr std::string_view kSearchPage = "Search";

    std::string categoryName;
    int32_t redirectId = 0;
    std::vector<std::string> disableReasons;
    std::vector<StoreHomeOffer> homeOffers;
    std::vector<StoreOffer> offers;
    std::vector<StoreBanner> banners;
    uint8_t bannerDelay = 0;
    bool tooManyResults = false;
    std::vector<std::string> menuFilter;
};

// Entry value, entry kind, amount, coin type, description.
using StoreHistoryEntry = std::tuple<uint32_t, uint8_t, int32_t, uint8_t, std::string>;
