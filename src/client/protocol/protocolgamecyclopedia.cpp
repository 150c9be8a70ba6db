// Cyclopedia character messages: one page of the character window per message, named by its first
// byte. Nothing is kept: each page is read whole into records and handed to the scripts; pages the
// window does not show are read and dropped. A page the server refuses (result code not 0) and pages
// without a body carry only the two header bytes.
#include "client/protocol/protocolgame.h"

#include <string>
#include <tuple>
#include <vector>

#include "client/game/cyclopediarecords.h"
#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/game/inspectiondata.h"
#include "client/script/cyclopediavalues.h"
#include "client/script/gamevalues.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/item.h"
#include "client/world/outfit.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/characterevents.h"

namespace {

// Decodes the character window pages and passes them to the scripts. parseCyclopediaCharacterInfo
// reads the page byte and the result code, then calls one reader; inspection and the detailed
// statistics have members of ProtocolGame as readers. The readers here take their fields strictly
// in wire order, including those they drop, and fire their script event after the last read.
// Feature flags and the client version decide whether some fields are present, so a wrong test
// shifts what is read after it. The base information and title readers just consume their bytes.
constexpr uint8_t kFeatureAdditionalSkills = 76;
constexpr uint8_t kFeatureSkills10And12 = 109;
constexpr uint8_t kFeatureForgeSkills = 126;
constexpr uint8_t kFeatureLevelPercentU16 = 131;
constexpr uint8_t kFeatureStoreSummaryFlag = 134;
constexpr uint16_t kClientFourthForgeSkill = 1332;
constexpr int kSkillEntries = 7;
constexpr uint16_t kStoreItemOffset = 1000;

// The values are the page byte as sent, so they must not be renumbered. Achievements and the wheel
// have a value but no case in the dispatch.
enum CyclopediaPage : uint8_t
{
    PageBaseInformation = 0,
    PageGeneralStats = 1,
    PageCombatStats = 2,
    PageRecentDeaths = 3,
    PageRecentPvpKills = 4,
    PageAchievements = 5,
    PageItemSummary = 6,
    PageOutfitsAndMounts = 7,
    PageStoreSummary = 8,
    PageInspection = 9,
    PageBadges = 10,
    PageTitles = 11,
    PageWheel = 12,
    PageOffenceStats = 13,
    PageDefenceStats = 14,
    PageMiscStats = 15,
};

bool feature(uint8_t number) { return g_game.getFeature(number); }

using U8U16Pairs = std::vector<std::tuple<uint8_t, uint16_t>>;

U8U16Pairs getU8U16Pairs(InputMessage& msg)
{
    U8U16Pairs pairs;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        // Read into a local first, because C++ leaves the order of evaluating call arguments open;
        // two reads inside one call could swap the fields. The other readers of pairs and triples
        // here do the same.
        const uint8_t first = msg.getU8();
        pairs.emplace_back(first, msg.getU16());
    }
    return pairs;
}

// The ids of skills the combat page lists, each a value and a dropped u16.
void getSkillValues(InputMessage& msg, std::initializer_list<uint8_t> ids, U8U16Pairs& into)
{
    // The ids come from the caller and are not on the wire, so their number and order must match
    // what the server sends. Four ids read 16 bytes, six read 24.
    for (const uint8_t id : ids) {
        into.emplace_back(id, msg.getU16());
        msg.getU16();
    }
}

// An item summary list. Only a classified type carries a tier byte; the stash leaves out ids the
// catalogue has no type for, yet still reads their amount (the server sends one with every entry).
std::vector<ItemSummaryEntry> getItemSummaryList(InputMessage& msg, bool stash)
{
    std::vector<ItemSummaryEntry> entries;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        ItemSummaryEntry entry;
        entry.itemId = msg.getU16();
        // Stays true for the lists other than the stash, which keep every entry; in the stash it
        // turns false for an id whose type is null.
        bool known = true;
        ThingTypePtr type;
        if (stash) {
            type = g_things.getThingType(entry.itemId, ThingCategoryItem);
            known = !type->isNull();
        } else {
            type = g_things.getThingType(Item::create(entry.itemId)->getId(), ThingCategoryItem);
        }
        // This test has to agree with the server: an entry is 7 bytes with a tier and 6 without,
        // so a wrong answer misplaces the rest of the list. An unknown stash id is taken as having
        // no tier byte.
        if (known && type->getClassification() > 0)
            entry.tier = msg.getU8();
        entry.amount = msg.getU32();
        if (known)
            entries.push_back(entry);
    }
    return entries;
}

void parseBaseInformation(ProtocolGame& protocol, InputMessage& msg)
{
    msg.getString();
    msg.getString();
    msg.getU16();
    // How many bytes an outfit takes is left to getOutfit, a member, which is why this function is
    // given the protocol object.
    protocol.getOutfit(msg, false);
    msg.getU8();
    if (feature(Vsk::GameTournamentPackets))
        msg.getU8();
    msg.getString();
}

void parseGeneralStats(InputMessage& msg)
{
    GeneralStatsData data;
    data.xperiencee = msg.getU64();
    data.level = msg.getU16();
    // The wide form is in hundredths of a percent and the division drops the fraction: 4567
    // becomes 45. The narrow form is used as sent.
    data.levelPercent = feature(kFeatureLevelPercentU16) ? msg.getU16() / 100 : msg.getU8();
    data.baseExpGain = msg.getU16();
    if (feature(Vsk::GameTournamentPackets))
        msg.getU32();
    data.lowLevelExpBonus = msg.getU16();
    data.XpBoostPercent = msg.getU16();
    data.staminaExpBonus = msg.getU16();
    data.XpBoostBonusRemainingTime = msg.getU16();
    data.canBuyXpBoost = msg.getU8();
    data.health = msg.getU32();
    data.maxHealth = msg.getU32();
    data.mana = msg.getU32();
    data.maxMana = msg.getU32();
    data.soul = msg.getU8();
    data.staminaMinutes = msg.getU16();
    data.regenerationCondition = msg.getU16();
    data.offlineTrainingTime = msg.getU16();
    data.speed = msg.getU16();
    data.baseSpeed = msg.getU16();
    data.capacity = msg.getU32();
    data.baseCapacity = msg.getU32();
    data.freeCapacity = msg.getU32();
    msg.getU8();
    msg.getU8();
    data.magicLevel = msg.getU16();
    data.baseMagicLevel = msg.getU16();
    data.loyaltyMagicLevel = msg.getU16();
    data.magicLevelPercent = msg.getU16();

    std::vector<std::vector<uint16_t>> skills;
    // Seven entries of 9 bytes with no count before them. The leading byte of each is dropped, so
    // the scripts can tell skills apart just by position in the list.
    for (int i = 0; i < kSkillEntries; ++i) {
        msg.getU8();
        const uint16_t level = msg.getU16();
        const uint16_t base = msg.getU16();
        msg.getU16();
        const uint16_t percent = msg.getU16();
        // The percent is sent in hundredths: 9950 becomes 99.
        skills.push_back({level, base, static_cast<uint16_t>(percent / 100)});
    }
    const U8U16Pairs pairs = getU8U16Pairs(msg);
    gameevents::onParseCyclopediaCharacterGeneralStats(data, skills, pairs);
}

void parseCombatStats(InputMessage& msg)
{
    U8U16Pairs additionalSkills;
    if (feature(kFeatureAdditionalSkills)) {
        // Tested inside the first feature, so ids 10 and 12 come only together with the other
        // four. Without the outer feature nothing is read and the scripts get an empty list.
        if (feature(kFeatureSkills10And12))
            getSkillValues(msg, {7, 8, 9, 10, 11, 12}, additionalSkills);
        else
            getSkillValues(msg, {7, 8, 9, 11}, additionalSkills);
    }
    U8U16Pairs forgeSkills;
    if (feature(kFeatureForgeSkills)) {
        // Id 16 needs both the forge feature and client 1332 or later.
        if (g_game.getClientVersion() >= kClientFourthForgeSkill)
            getSkillValues(msg, {13, 14, 15, 16}, forgeSkills);
        else
            getSkillValues(msg, {13, 14, 15}, forgeSkills);
    }

    // Nine u16 in a row: three dropped, five kept for the scripts, one dropped.
    msg.getU16();
    msg.getU16();
    msg.getU16();
    std::vector<uint16_t> values;
    for (int i = 0; i < 5; ++i)
        values.push_back(msg.getU16());
    msg.getU16();

    CombatStatsData data;
    data.haveBlessings = msg.getU8();
    msg.getU8();
    data.weaponMaxHitChance = msg.getU16();
    data.weaponElement = msg.getU8();
    data.weaponElementDamage = msg.getU8();
    data.weaponElementType = msg.getU8();
    data.armor = msg.getU16();
    data.defense = msg.getU16();
    const double mitigation = msg.getDouble();
    const U8U16Pairs elements = getU8U16Pairs(msg);

    // Both halves are u16 here, so getU8U16Pairs cannot read this list.
    std::vector<std::tuple<uint16_t, uint16_t>> more;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t first = msg.getU16();
        more.emplace_back(first, msg.getU16());
    }
    gameevents::onParseCyclopediaCharacterCombatStats(data, mitigation, additionalSkills, forgeSkills, values, elements,
          more);
}

void parseRecentDeaths(InputMessage& msg)
{
    // Two leading u16 are dropped; the entry count is the third.
    msg.getU16();
    msg.getU16();
    std::vector<RecentDeathEntry> deaths;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        // The reference is used within this round alone, because the next emplace_back may move
        // the entries.
        RecentDeathEntry& entry = deaths.emplace_back();
        entry.timestamp = msg.getU32();
        entry.cause = msg.getString();
    }
    gameevents::onCyclopediaCharacterRecentDeaths(deaths);
}

void parseRecentPvpKills(InputMessage& msg)
{
    msg.getU16();
    msg.getU16();
    std::vector<RecentPvpKillEntry> kills;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        RecentPvpKillEntry& entry = kills.emplace_back();
        entry.timestamp = msg.getU32();
        entry.description = msg.getString();
        entry.status = msg.getU8();
    }
    gameevents::onCyclopediaCharacterRecentKills(kills);
}

void parseItemSummary(InputMessage& msg)
{
    // The five lists are told apart by their order alone. The stash is the one with its own rule
    // for unknown ids.
    ItemSummaryData data;
    data.inventory = getItemSummaryList(msg, false);
    data.store = getItemSummaryList(msg, false);
    data.stash = getItemSummaryList(msg, true);
    data.depot = getItemSummaryList(msg, false);
    data.inbox = getItemSummaryList(msg, false);
    gameevents::onUpdateCyclopediaCharacterItemSummary(data);
}

void parseAppearances(InputMessage& msg)
{
    AppearancesData data;
    const uint16_t outfits = msg.getU16();
    for (uint16_t i = 0; i < outfits; ++i) {
        OutfitAppearanceEntry& entry = data.outfits.emplace_back();
        entry.lookType = msg.getU16();
        entry.name = msg.getString();
        entry.addons = msg.getU8();
        entry.type = msg.getU8();
        entry.isCurrent = msg.getU32();
    }
    // The four colour bytes follow only if the list had entries; reading them after an empty list
    // would eat into the mount count. Mounts keep the same rule, and the last list has no colours.
    if (outfits != 0) {
        data.lookHead = msg.getU8();
        data.lookBody = msg.getU8();
        data.lookLegs = msg.getU8();
        data.lookFeet = msg.getU8();
    }
    const uint16_t mounts = msg.getU16();
    for (uint16_t i = 0; i < mounts; ++i) {
        MountAppearanceEntry& entry = data.mounts.emplace_back();
        entry.mountId = msg.getU16();
        entry.name = msg.getString();
        entry.type = msg.getU8();
        entry.isCurrent = msg.getU32();
    }
    if (mounts != 0) {
        data.lookMountHead = msg.getU8();
        data.lookMountBody = msg.getU8();
        data.lookMountLegs = msg.getU8();
        data.lookMountFeet = msg.getU8();
    }
    const uint16_t others = msg.getU16();
    for (uint16_t i = 0; i < others; ++i) {
        OtherAppearanceEntry& entry = data.others.emplace_back();
        entry.lookType = msg.getU16();
        entry.name = msg.getString();
        entry.type = msg.getU8();
        entry.isCurrent = msg.getU32();
    }
    gameevents::onParseCyclopediaCharacterAppearances(data);
}

void parseStoreSummary(InputMessage& msg)
{
    const uint32_t first = msg.getU32();
    const uint32_t second = msg.getU32();
    std::vector<std::tuple<std::string, uint8_t>> named;
    const uint8_t namedCount = msg.getU8();
    for (uint8_t i = 0; i < namedCount; ++i) {
        // Read before the call for the same reason as in the pairs; it is then moved, since the
        // local is not used again.
        std::string name = msg.getString();
        named.emplace_back(std::move(name), msg.getU8());
    }
    const uint8_t third = msg.getU8();
    const uint8_t fourth = msg.getU8();
    // The byte is there with the feature alone; without it the scripts get false.
    const bool flag = feature(kFeatureStoreSummaryFlag) ? msg.getU8() != 0 : false;
    const uint8_t fifth = msg.getU8();
    const bool secondFlag = msg.getU8() != 0;
    const uint8_t sixth = msg.getU8();
    std::vector<uint16_t> items;
    const uint8_t itemCount = msg.getU8();
    // An item is sent as one byte counted from 1000: 5 becomes 1005 and 255 becomes 1255, which
    // fits a u16.
    for (uint8_t i = 0; i < itemCount; ++i)
        items.push_back(static_cast<uint16_t>(msg.getU8() + kStoreItemOffset));
    // This list is not handed on, but its count and bytes have to be read to reach the entries.
    const uint8_t dropped = msg.getU8();
    for (uint8_t i = 0; i < dropped; ++i)
        msg.getU8();
    std::vector<std::tuple<uint16_t, std::string, uint8_t>> entries;
    const uint16_t entryCount = msg.getU16();
    for (uint16_t i = 0; i < entryCount; ++i) {
        const uint16_t id = msg.getU16();
        std::string name = msg.getString();
        entries.emplace_back(id, std::move(name), msg.getU8());
    }
    gameevents::onParseCyclopediaStoreSummary(first, second, named, third, fourth, flag, fifth, secondFlag, sixth,
          items, entries);
}

void parseBadges(InputMessage& msg)
{
    const uint8_t a = msg.getU8();
    const uint8_t b = msg.getU8();
    const uint8_t c = msg.getU8();
    const std::string d = msg.getString();
    std::vector<std::tuple<uint32_t, std::string>> badges;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint32_t id = msg.getU32();
        badges.emplace_back(id, msg.getString());
    }
    gameevents::onParseCyclopediaCharacterBadges(a, b, c, d, badges);
}

void parseTitles(InputMessage& msg)
{
    // Strings vary in length, so the entries can be passed just by reading them one by one; no
    // event is fired.
    msg.getU8();
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        msg.getString();
        msg.getString();
        msg.getU8();
        msg.getU8();
    }
}

} // namespace

void ProtocolGame::parseCyclopediaCharacterInfo(InputMessage& msg)
{
    const uint8_t page = msg.getU8();
    // A refusal ends here, before a page reader would take bytes that are not a body.
    if (msg.getU8() != 0)
        return;
    switch (page) {
        case PageBaseInformation: parseBaseInformation(*this, msg); break;
        case PageGeneralStats: parseGeneralStats(msg); break;
        case PageCombatStats: parseCombatStats(msg); break;
        case PageRecentDeaths: parseRecentDeaths(msg); break;
        case PageRecentPvpKills: parseRecentPvpKills(msg); break;
        case PageItemSummary: parseItemSummary(msg); break;
        case PageOutfitsAndMounts: parseAppearances(msg); break;
        case PageStoreSummary: parseStoreSummary(msg); break;
        case PageInspection: parseCyclopediaInspection(msg); break;
        case PageBadges: parseBadges(msg); break;
        case PageTitles: parseTitles(msg); break;
        case PageOffenceStats: parseCyclopediaOffenceStats(msg); break;
        case PageDefenceStats: parseCyclopediaDefenceStats(msg); break;
        case PageMiscStats: parseCyclopediaMiscStats(msg); break;
        default:
            // Achievements, the wheel and pages this client does not know have no body here.
            break;
    }
}

void ProtocolGame::parseCyclopediaInspection(InputMessage& msg)
{
    // The character's own page: no id on the wire, and the record says it is a character.
    const uint8_t equipmentCount = msg.getU8();
    // The equipment count has been taken from the message already, so it is passed along; 0 fills
    // the id argument.
    gameevents::onParseCyclopediaCharacterInspection(readCharacterInspection(msg, 0, equipmentCount));
}
