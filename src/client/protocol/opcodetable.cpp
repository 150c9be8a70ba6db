// The rows of the server opcode table. A message family adds its handler to the rows of its opcodes.
#include "client/protocol/opcodetable.h"

#include <array>

#include "client/game/game.h"
#include "client/protocol/protocolgame.h"

namespace {

using C = OpcodeCondition;
using PG = ProtocolGame;

// The 0 is only a filler: holds() returns true for this kind without reading the value.
constexpr C always{C::Always, 0};
// The value field is shared with version numbers and so is 16 bits wide, but holds() narrows a
// feature to 8 bits. Feature ids used in rows must therefore stay below 256.
constexpr C featureOn(uint16_t feature) { return {C::FeatureSet, feature}; }
// The counterpart of featureOn. Giving both the same feature splits an opcode into two cases of
// which exactly one holds, as rows 0x1D and 0x1E do to swap the two ping handlers.
constexpr C featureOff(uint16_t feature) { return {C::FeatureClear, feature}; }
// The bound is inclusive: for 0x84, client 1320 already gets parseRemoveMagicEffect.
constexpr C clientFrom(uint16_t version) { return {C::ClientAtLeast, version}; }
// The bound is exclusive, so pairing it with clientFrom on the same number leaves neither gap nor
// overlap: for 0x84, client 1319 still gets parseAnimatedText.
constexpr C clientBelow(uint16_t version) { return {C::ClientBelow, version}; }

// Sorted by opcode; rows of one opcode cover every case of their conditions.
constexpr OpcodeRow kRows[] = {
    {0x0A, featureOn(Vsk::GameEnterGameOnlyOnEnter), "parsePendingGame", &PG::parsePendingGame},
    {0x0A, featureOff(Vsk::GameEnterGameOnlyOnEnter), "parseLogin", &PG::parseLogin},
    {0x0B, always, "parseGMActions", &PG::parseGMActions},
    {0x0F, always, "parseEnterGame", &PG::parseEnterGame},
    {0x11, always, "parseUpdateNeeded", &PG::parseUpdateNeeded},
    {0x14, always, "parseLoginError", &PG::parseLoginError},
    {0x15, always, "parseLoginAdvice", &PG::parseLoginAdvice},
    {0x16, always, "parseLoginWait", &PG::parseLoginWait},
    {0x17, always, "parseLogin", &PG::parseLogin},
    {0x18, always, "parseSessionEnd", &PG::parseSessionEnd},
    {0x19, always, "skipOpcode19", &PG::skipOpcode19},
    {0x1A, always, "parseCanReportBugs", &PG::parseCanReportBugs},
    {0x1B, always, "parseMultiOfflineTrainingDialog", &PG::parseMultiOfflineTrainingDialog},
    {0x1C, always, "parseNpcChatWindow", &PG::parseNpcChatWindow},
    {0x1D, featureOn(Vsk::GameClientPing), "parsePing", &PG::parsePing},
    {0x1D, featureOff(Vsk::GameClientPing), "parsePingBack", &PG::parsePingBack},
    {0x1E, featureOn(Vsk::GameClientPing), "parsePingBack", &PG::parsePingBack},
    {0x1E, featureOff(Vsk::GameClientPing), "parsePing", &PG::parsePing},
    {0x1F, always, "parseChallenge", &PG::parseChallenge},
    {0x28, always, "parseDeath", &PG::parseDeath},
    {0x29, always, "parseSupplyStashEnter", &PG::parseSupplyStashEnter},
    {0x2A, always, "parseSupplyStashAvailable", &PG::parseSupplyStashAvailable},
    {0x2B, always, "parsePartyAnalyzer", &PG::parsePartyAnalyzer},
    {0x32, always, "parseExtendedOpcode", &PG::parseExtendedOpcode},
    {0x33, always, "parseMapChangeAwareRange", &PG::parseMapChangeAwareRange},
    {0x34, always, "parseAttachedEffect", &PG::parseAttachedEffect},
    {0x35, always, "parseDetachEffect", &PG::parseDetachEffect},
    {0x36, always, "parseCreatureShader", &PG::parseCreatureShader},
    {0x37, always, "parseMapShader", &PG::parseMapShader},
    {0x38, always, "parseCreatureTyping", &PG::parseCreatureTyping},
    {0x3C, always, "parseAttachPaperdoll", &PG::parseAttachPaperdoll},
    {0x3D, always, "parseDetachPaperdoll", &PG::parseDetachPaperdoll},
    {0x43, always, "parseFeatureFlags", &PG::parseFeatureFlags},
    {0x4B, always, "parseFloorDescription", &PG::parseFloorDescription},
    {0x5B, always, "parseTaskBoardData", &PG::parseTaskBoardData},
    {0x5C, always, "parseWeaponProficiencyExperience", &PG::parseWeaponProficiencyExperience},
    {0x5D, always, "parseImbuementTracker", &PG::parseImbuementTracker},
    {0x5E, always, "parsePassiveData", &PG::parsePassiveData},
    {0x5F, always, "parseOpenWheelWindow", &PG::parseOpenWheelWindow},
    {0x61, always, "parseBosstiaryInfo", &PG::parseBosstiaryInfo},
    {0x62, always, "parseBosstiarySlots", &PG::parseBosstiarySlots},
    {0x63, always, "skipOpcode63", &PG::skipOpcode63},
    {0x64, always, "parseMapDescription", &PG::parseMapDescription},
    {0x65, always, "parseMapMoveNorth", &PG::parseMapMoveNorth},
    {0x66, always, "parseMapMoveEast", &PG::parseMapMoveEast},
    {0x67, always, "parseMapMoveSouth", &PG::parseMapMoveSouth},
    {0x68, always, "parseMapMoveWest", &PG::parseMapMoveWest},
    {0x69, always, "parseUpdateTile", &PG::parseUpdateTile},
    {0x6A, always, "parseTileAddThing", &PG::parseTileAddThing},
    {0x6B, always, "parseTileTransformThing", &PG::parseTileTransformThing},
    {0x6C, always, "parseTileRemoveThing", &PG::parseTileRemoveThing},
    {0x6D, always, "parseCreatureMove", &PG::parseCreatureMove},
    {0x6E, always, "parseOpenContainer", &PG::parseOpenContainer},
    {0x6F, always, "parseCloseContainer", &PG::parseCloseContainer},
    {0x70, always, "parseContainerAddItem", &PG::parseContainerAddItem},
    {0x71, always, "parseContainerUpdateItem", &PG::parseContainerUpdateItem},
    {0x72, always, "parseContainerRemoveItem", &PG::parseContainerRemoveItem},
    {0x73, always, "parseSendBosstiary", &PG::parseSendBosstiary},
    {0x75, always, "parseClientEvent", &PG::parseClientEvent},
    {0x76, always, "parseInspection", &PG::parseInspection},
    {0x77, always, "parseInspectionState", &PG::parseInspectionState},
    {0x78, always, "parseAddInventoryItem", &PG::parseAddInventoryItem},
    {0x79, always, "parseRemoveInventoryItem", &PG::parseRemoveInventoryItem},
    {0x7A, always, "parseOpenNpcTrade", &PG::parseOpenNpcTrade},
    {0x7B, always, "parsePlayerGoods", &PG::parsePlayerGoods},
    {0x7C, always, "parseCloseNpcTrade", &PG::parseCloseNpcTrade},
    {0x7D, always, "parseOwnTrade", &PG::parseOwnTrade},
    {0x7E, always, "parseCounterTrade", &PG::parseCounterTrade},
    {0x7F, always, "parseCloseTrade", &PG::parseCloseTrade},
    {0x82, always, "parseWorldLightChange", &PG::parseWorldLightChange},
    {0x83, always, "parseMagicEffect", &PG::parseMagicEffect},
    {0x84, clientFrom(1320), "parseRemoveMagicEffect", &PG::parseRemoveMagicEffect},
    {0x84, clientBelow(1320), "parseAnimatedText", &PG::parseAnimatedText},
    {0x85, featureOn(Vsk::GameIgnoredDistanceMissile), "parseIgnoredValue", &PG::parseIgnoredKindValue},
    {0x85, featureOff(Vsk::GameIgnoredDistanceMissile), "parseDistanceMissile", &PG::parseDistanceMissile},
    {0x86, clientFrom(1281), "parseForgeData", &PG::parseForgeData},
    {0x86, clientBelow(1281), "parseCreatureMark", &PG::parseCreatureMark},
    {0x87, clientFrom(1281), "parseOpenForge", &PG::parseOpenForge},
    {0x87, clientBelow(1281), "parseTrappers", &PG::parseTrappers},
    {0x88, always, "parseBrowseForgeHistory", &PG::parseBrowseForgeHistory},
    {0x89, always, "parseCloseForgeCloseWindows", &PG::parseCloseForgeCloseWindows},
    {0x8A, clientFrom(1281), "parseForgeResultData", &PG::parseForgeResultData},
    {0x8A, clientBelow(1281), "skipNothing", &PG::skipNothing},
    {0x8B, always, "parseCreatureData", &PG::parseCreatureData},
    {0x8C, always, "parseCreatureHealth", &PG::parseCreatureHealth},
    {0x8D, always, "parseCreatureLight", &PG::parseCreatureLight},
    {0x8E, always, "parseCreatureOutfit", &PG::parseCreatureOutfit},
    {0x8F, always, "parseCreatureSpeed", &PG::parseCreatureSpeed},
    {0x90, always, "parseCreatureSkulls", &PG::parseCreatureSkulls},
    {0x91, always, "parseCreatureShields", &PG::parseCreatureShields},
    {0x92, always, "parseCreatureUnpass", &PG::parseCreatureUnpass},
    {0x93, always, "parseCreaturesMark", &PG::parseCreaturesMark},
    {0x94, always, "parsePlayerHelpers", &PG::parsePlayerHelpers},
    {0x95, always, "parseCreatureType", &PG::parseCreatureType},
    {0x96, always, "parseEditText", &PG::parseEditText},
    {0x97, always, "parseEditList", &PG::parseEditList},
    {0x98, always, "skipOpcode98", &PG::skipOpcode98},
    {0x9A, always, "skipNothing", &PG::skipNothing},
    {0x9B, always, "parseBlessDialog", &PG::parseBlessDialog},
    {0x9C, always, "parseBlessings", &PG::parseBlessings},
    {0x9D, always, "skipOpcode9D", &PG::skipOpcode9D},
    {0x9E, always, "parseIgnoredByteList", &PG::parseIgnoredByteList},
    {0x9F, always, "parsePlayerBasics", &PG::parsePlayerBasics},
    {0xA0, always, "parsePlayerStats", &PG::parsePlayerStats},
    {0xA1, always, "parsePlayerSkills", &PG::parsePlayerSkills},
    {0xA2, always, "parsePlayerStates", &PG::parsePlayerStates},
    {0xA3, always, "parseCancelTarget", &PG::parseCancelTarget},
    {0xA4, always, "parseSpellCooldown", &PG::parseSpellCooldown},
    {0xA5, always, "parseSpellGroupCooldown", &PG::parseSpellGroupCooldown},
    {0xA6, always, "parseMultiUseCooldown", &PG::parseMultiUseCooldown},
    {0xA7, always, "parsePlayerModes", &PG::parsePlayerModes},
    {0xA8, always, "skipOpcodeA8", &PG::skipOpcodeA8},
    {0xA9, always, "parseRestingAreaState", &PG::parseRestingAreaState},
    {0xAA, always, "parseTalk", &PG::parseTalk},
    {0xAB, always, "parseChannelList", &PG::parseChannelList},
    {0xAC, always, "parseOpenChannel", &PG::parseOpenChannel},
    {0xAD, always, "parseOpenPrivateChannel", &PG::parseOpenPrivateChannel},
    {0xAE, always, "parseRuleViolationChannel", &PG::parseRuleViolationChannel},
    {0xAF, always, "parseRuleViolationRemove", &PG::parseRuleViolationRemove},
    {0xB0, always, "parseRuleViolationCancel", &PG::parseRuleViolationCancel},
    {0xB1, clientFrom(1310), "parseHighscores", &PG::parseHighscores},
    {0xB1, clientBelow(1310), "parseRuleViolationLock", &PG::parseRuleViolationLock},
    {0xB2, always, "parseOpenOwnPrivateChannel", &PG::parseOpenOwnPrivateChannel},
    {0xB3, always, "parseCloseChannel", &PG::parseCloseChannel},
    {0xB4, always, "parseTextMessage", &PG::parseTextMessage},
    {0xB5, always, "parseCancelWalk", &PG::parseCancelWalk},
    {0xB6, always, "parseWalkLock", &PG::parseWalkLock},
    {0xB7, always, "parseUnjustifiedPoints", &PG::parseUnjustifiedPoints},
    {0xB8, always, "parsePvpSituations", &PG::parsePvpSituations},
    {0xB9, always, "parseCyclopediaTracker", &PG::parseCyclopediaTracker},
    {0xBA, always, "parseSoulsealsData", &PG::parseSoulsealsData},
    {0xBB, always, "skipOpcodeBB", &PG::skipOpcodeBB},
    {0xBD, always, "parseBossCooldown", &PG::parseBossCooldown},
    {0xBE, always, "parseFloorChangeUp", &PG::parseFloorChangeUp},
    {0xBF, always, "parseFloorChangeDown", &PG::parseFloorChangeDown},
    {0xC0, always, "parseQuickLootContainers", &PG::parseQuickLootContainers},
    {0xC1, always, "parseVirtues", &PG::parseVirtues},
    {0xC3, always, "skipOpcodeC3", &PG::skipOpcodeC3},
    {0xC4, always, "parseWeaponProficiency", &PG::parseWeaponProficiency},
    {0xC6, always, "skipOpcodeC6", &PG::skipOpcodeC6},
    {0xC7, always, "skipOpcodeC7", &PG::skipOpcodeC7},
    {0xC8, always, "parseOpenOutfitWindow", &PG::parseOpenOutfitWindow},
    {0xCA, always, "parseExivaOptions", &PG::parseExivaOptions},
    {0xCC, always, "parseImpactTracker", &PG::parseImpactTracker},
    {0xCD, always, "skipOpcodeCD", &PG::skipOpcodeCD},
    {0xCE, always, "parseSupplyTracker", &PG::parseSupplyTracker},
    {0xCF, always, "parseLootStats", &PG::parseLootStats},
    {0xD0, always, "parseQuestTracker", &PG::parseQuestTracker},
    {0xD1, always, "parseKillTracker", &PG::parseKillTracker},
    {0xD2, always, "parseVipAdd", &PG::parseVipAdd},
    {0xD3, always, "parseVipState", &PG::parseVipState},
    {0xD4, always, "parseVipGroups", &PG::parseVipGroups},
    {0xD5, always, "parseBestiaryRaces", &PG::parseBestiaryRaces},
    {0xD6, always, "parseBestiaryOverview", &PG::parseBestiaryOverview},
    {0xD7, always, "parseBestiaryMonsterData", &PG::parseBestiaryMonsterData},
    {0xD8, always, "parseBestiaryCharmsData", &PG::parseBestiaryCharmsData},
    {0xD9, always, "parseIgnoredValue", &PG::parseIgnoredValue},
    {0xDA, always, "parseCyclopediaCharacterInfo", &PG::parseCyclopediaCharacterInfo},
    {0xDC, always, "parseTutorialHint", &PG::parseTutorialHint},
    {0xDD, always, "parseAutomapFlag", &PG::parseAutomapFlag},
    {0xDE, always, "parseDailyRewardCollectionState", &PG::parseDailyRewardCollectionState},
    {0xDF, always, "parseCoinBalance", &PG::parseCoinBalance},
    {0xE0, always, "parseStoreError", &PG::parseStoreError},
    {0xE1, always, "skipOpcode98", &PG::skipOpcode98},
    {0xE2, always, "parseOpenRewardWall", &PG::parseOpenRewardWall},
    {0xE4, always, "parseDailyReward", &PG::parseDailyReward},
    {0xE5, always, "parseRewardHistory", &PG::parseRewardHistory},
    {0xE6, featureOn(Vsk::GameDroppedPreyRerolls), "skipOpcodeE6", &PG::skipOpcodeE6},
    {0xE6, featureOff(Vsk::GameDroppedPreyRerolls), "parsePreyFreeRerolls", &PG::parsePreyFreeRerolls},
    {0xE7, always, "parsePreyTimeLeft", &PG::parsePreyTimeLeft},
    {0xE8, always, "parsePreyData", &PG::parsePreyData},
    {0xE9, always, "parsePreyRerollPrice", &PG::parsePreyRerollPrice},
    {0xEA, always, "parseStoreOfferDescriptions", &PG::parseStoreOfferDescriptions},
    {0xEB, always, "parseImbuementWindow", &PG::parseImbuementWindow},
    {0xEC, always, "parseCloseImbuementWindow", &PG::parseCloseImbuementWindow},
    {0xED, always, "parseServerError", &PG::parseServerError},
    {0xEE, always, "parseResourceBalance", &PG::parseResourceBalance},
    {0xEF, always, "parseWorldTime", &PG::parseWorldTime},
    {0xF0, always, "parseQuestLog", &PG::parseQuestLog},
    {0xF1, always, "parseQuestLine", &PG::parseQuestLine},
    {0xF2, always, "parseStoreGetCoin", &PG::parseStoreGetCoin},
    {0xF3, always, "parseChannelEvent", &PG::parseChannelEvent},
    {0xF4, always, "parseItemInfo", &PG::parseItemInfo},
    {0xF5, always, "parsePlayerInventory", &PG::parsePlayerInventory},
    {0xF6, always, "parseMarketEnter", &PG::parseMarketEnter},
    {0xF8, always, "parseMarketDetail", &PG::parseMarketDetail},
    {0xF9, always, "parseMarketBrowse", &PG::parseMarketBrowse},
    {0xFA, always, "parseModalDialog", &PG::parseModalDialog},
    {0xFB, always, "parseStoreGetCategories", &PG::parseStoreGetCategories},
    {0xFC, always, "parseStoreOffers", &PG::parseStoreOffers},
    {0xFD, always, "parseStoreGetHistory", &PG::parseStoreGetHistory},
    {0xFE, always, "parseStoreGetPurchaseStatus", &PG::parseStoreGetPurchaseStatus},
};

// For each opcode, the first row and the number of its rows.
struct Span
{
    // Meaningful only when count is not 0, since 0 is also the index of a real row.
    uint16_t first = 0;
    // Stays 0 for an opcode without rows, such as 0x0C, which makes the loop in find() end at
    // once.
    uint16_t count = 0;
};

// Computed at compile time, with one slot for each value a byte can take, so a lookup by opcode
// needs no bounds check. The first rows give 0x0A the span {0, 2}, 0x0B the span {2, 1} and 0x0F
// the span {3, 1}.
constexpr std::array<Span, 256> kIndex = [] {
    std::array<Span, 256> index{};
    // The index has the type of Span::first, so storing it there loses nothing.
    for (uint16_t i = 0; i < std::size(kRows); ++i) {
        Span& span = index[kRows[i].opcode];
        // Only the first row met sets the start; later ones just raise the count. This describes
        // the rows correctly only when they are adjacent: rows ordered A, B, A would give A the
        // span {0, 2}, which takes in B and misses the last A. The assertion on isSorted() rules
        // that out.
        if (span.count == 0)
            span.first = i;
        ++span.count;
    }
    return index;
}();

// Compares each row with the one before it, which is enough to prove the whole table is in order.
// It is constexpr so that the assertion below can run it during compilation.
constexpr bool isSorted()
{
    for (size_t i = 1; i < std::size(kRows); ++i) {
        // Strictly less, because equal neighbours are the alternatives of one opcode and must
        // pass.
        if (kRows[i].opcode < kRows[i - 1].opcode)
            return false;
    }
    return true;
}
// A row put in the wrong place stops the build. Only the order is checked: whether the conditions
// of an opcode's rows cover every case, and do not overlap, is left to whoever edits the table.
static_assert(isSorted(), "rows of one opcode must be next to each other, in opcode order");

} // namespace

// Evaluates the condition against the game's settings at the time of the call and keeps nothing.
// Version conditions read the client version, not the protocol version. Any further setting read
// here must also raise the settings generation when it changes, or resolve() would go on returning
// rows chosen under the old value.
bool OpcodeCondition::holds(const Game& game) const
{
    // A new kind needs its own case; without one it falls through to the final false and its rows
    // are never chosen.
    switch (kind) {
        case Always:
            return true;
        case FeatureSet:
            // The cast keeps the low 8 bits only: a value of 300 would ask for feature 44.
            return game.getFeature(static_cast<uint8_t>(value));
        case FeatureClear:
            return !game.getFeature(static_cast<uint8_t>(value));
        case ClientAtLeast:
            return game.getClientVersion() >= value;
        case ClientBelow:
            // Client version 0, which setClientVersion accepts, counts as below every bound, so
            // 0x84 then resolves to parseAnimatedText.
            return game.getClientVersion() < value;
    }
    // Reached only by a kind that no case names; such a row matches nothing.
    return false;
}

// Tests the opcode's rows in table order and returns the first whose condition holds, so an
// earlier row wins if two ever overlap. The result points into the constant table: it stays valid
// for the whole run and is not the caller's to free. It works without the cache, which resolve()
// fills from it.
const OpcodeRow* OpcodeTable::find(uint8_t opcode, const Game& game)
{
    const Span span = kIndex[opcode];
    // The end is exclusive: for 0x0A, with first 0 and count 2, rows 0 and 1 are tested. With a
    // count of 0 the body never runs.
    for (uint16_t i = span.first; i < span.first + span.count; ++i) {
        if (kRows[i].condition.holds(game))
            return &kRows[i];
    }
    // Null covers two cases alike: an opcode with no row, and one whose rows all fail their
    // conditions. Callers have to test for it.
    return nullptr;
}

// Gives the same answer as find(), but from a table worked out once per game and settings
// generation, so the usual call costs two comparisons and an array read. The cache lives in
// function statics shared by all callers and is not locked, so calls must not run at the same time
// on different threads.
const OpcodeRow* OpcodeTable::resolve(uint8_t opcode, const Game& game)
{
    static std::array<const OpcodeRow*, 256> resolved{};
    // Null matches no game's address, so the first call fills the table even if the game's
    // generation is still 0.
    static const Game* resolvedFor = nullptr;
    static uint32_t resolvedGeneration = 0;
    // The game is compared as well, since two games could have equal generations. The setters of
    // versions and features raise the generation, so a feature switched in mid-session takes
    // effect at the next lookup. Testing for difference rather than for a larger number keeps this
    // working should the counter wrap round.
    if (resolvedFor != &game || resolvedGeneration != game.getSettingsGeneration()) {
        // All 256 opcodes are redone together, as one setting can decide several of them. The
        // counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
        for (int i = 0; i < 256; ++i)
            resolved[static_cast<size_t>(i)] = find(static_cast<uint8_t>(i), game);
        // Both keys are stored once the table is full; leaving either out would repeat the rebuild
        // on later calls or let a change go unnoticed.
        resolvedFor = &game;
        resolvedGeneration = game.getSettingsGeneration();
    }
    // May be null, just as from find(); an opcode without a usable row is cached as null too and
    // is not searched for again.
    return resolved[opcode];
}

// A view of the table itself, not a copy. It lists every alternative of an opcode whatever the
// current settings, so one opcode can appear more than once; use resolve() for the row that
// applies.
std::span<const OpcodeRow> OpcodeTable::rows() { return kRows; }
