// Every server opcode of the protocol against the client's opcode table, written out here as the
// protocol has it: each row resolves to a handler of its name under its condition (conditional rows
// on both sides of their version or feature, the others at four client versions), and its opcode
// followed by zero bytes is handled rather than taken for an unknown one; the opcodes outside the
// protocol still take the unhandled path; the table holds no row without a handler.
#include <gtest/gtest.h>

#include <set>

#include "client/protocol/opcodetable.h"
#include "support/logmark.h"
#include "messagefamilytest.h"

using namespace familytest;
using namespace sessiontest;

namespace {

using C = OpcodeCondition;

// Holds the expected opcode table and checks it from three directions: rows are resolved and
// dispatched in a live session, bytes absent from the table are sent and must be refused, and the
// client's own rows are compared by position. Resolution reads the global g_game, so each trial
// first attaches an endpoint that puts the version and features there, and detaches it before the
// next trial. Results are read from the resolved row and from the warnings that a LogMark counts
// from the moment it is made.
constexpr C always{C::Always, 0};
// The condition's one value field has two meanings: a feature number for the two feature kinds and
// a client version for the two client kinds. Feature numbers must fit in a byte, because attachFor
// narrows them before it hands them to g_game; the ones used here are 24, 35, 95 and 97.
constexpr C featureOn(uint16_t feature) { return {C::FeatureSet, feature}; }
constexpr C featureOff(uint16_t feature) { return {C::FeatureClear, feature}; }
constexpr C clientFrom(uint16_t version) { return {C::ClientAtLeast, version}; }
constexpr C clientBelow(uint16_t version) { return {C::ClientBelow, version}; }

// The expectation carries the handler's name but no pointer, so a handler can only be checked for
// being set and for standing under the right name. An opcode may have two rows when their
// conditions exclude each other, as 0x84 has for clients from 1320 and below 1320.
struct ProtocolRow
{
    uint8_t opcode;
    OpcodeCondition condition;
    const char* name;
};

// The protocol's opcodes; inline drops under the names of their handlers.
constexpr ProtocolRow kProtocolRows[] = {
    {0x0A, featureOn(35), "parsePendingGame"},
    {0x0A, featureOff(35), "parseLogin"},
    {0x0B, always, "parseGMActions"},
    {0x0F, always, "parseEnterGame"},
    {0x11, always, "parseUpdateNeeded"},
    {0x14, always, "parseLoginError"},
    {0x15, always, "parseLoginAdvice"},
    {0x16, always, "parseLoginWait"},
    {0x17, always, "parseLogin"},
    {0x18, always, "parseSessionEnd"},
    {0x19, always, "skipOpcode19"},
    {0x1A, always, "parseCanReportBugs"},
    {0x1B, always, "parseMultiOfflineTrainingDialog"},
    {0x1C, always, "parseNpcChatWindow"},
    {0x1D, featureOn(24), "parsePing"},
    {0x1D, featureOff(24), "parsePingBack"},
    {0x1E, featureOn(24), "parsePingBack"},
    {0x1E, featureOff(24), "parsePing"},
    {0x1F, always, "parseChallenge"},
    {0x28, always, "parseDeath"},
    {0x29, always, "parseSupplyStashEnter"},
    {0x2A, always, "parseSupplyStashAvailable"},
    {0x2B, always, "parsePartyAnalyzer"},
    {0x32, always, "parseExtendedOpcode"},
    {0x33, always, "parseMapChangeAwareRange"},
    {0x34, always, "parseAttachedEffect"},
    {0x35, always, "parseDetachEffect"},
    {0x36, always, "parseCreatureShader"},
    {0x37, always, "parseMapShader"},
    {0x38, always, "parseCreatureTyping"},
    {0x3C, always, "parseAttachPaperdoll"},
    {0x3D, always, "parseDetachPaperdoll"},
    {0x43, always, "parseFeatureFlags"},
    {0x4B, always, "parseFloorDescription"},
    {0x5B, always, "parseTaskBoardData"},
    {0x5C, always, "parseWeaponProficiencyExperience"},
    {0x5D, always, "parseImbuementTracker"},
    {0x5E, always, "parsePassiveData"},
    {0x5F, always, "parseOpenWheelWindow"},
    {0x61, always, "parseBosstiaryInfo"},
    {0x62, always, "parseBosstiarySlots"},
    {0x63, always, "skipOpcode63"},
    {0x64, always, "parseMapDescription"},
    {0x65, always, "parseMapMoveNorth"},
    {0x66, always, "parseMapMoveEast"},
    {0x67, always, "parseMapMoveSouth"},
    {0x68, always, "parseMapMoveWest"},
    {0x69, always, "parseUpdateTile"},
    {0x6A, always, "parseTileAddThing"},
    {0x6B, always, "parseTileTransformThing"},
    {0x6C, always, "parseTileRemoveThing"},
    {0x6D, always, "parseCreatureMove"},
    {0x6E, always, "parseOpenContainer"},
    {0x6F, always, "parseCloseContainer"},
    {0x70, always, "parseContainerAddItem"},
    {0x71, always, "parseContainerUpdateItem"},
    {0x72, always, "parseContainerRemoveItem"},
    {0x73, always, "parseSendBosstiary"},
    {0x75, always, "parseClientEvent"},
    {0x76, always, "parseInspection"},
    {0x77, always, "parseInspectionState"},
    {0x78, always, "parseAddInventoryItem"},
    {0x79, always, "parseRemoveInventoryItem"},
    {0x7A, always, "parseOpenNpcTrade"},
    {0x7B, always, "parsePlayerGoods"},
    {0x7C, always, "parseCloseNpcTrade"},
    {0x7D, always, "parseOwnTrade"},
    {0x7E, always, "parseCounterTrade"},
    {0x7F, always, "parseCloseTrade"},
    {0x82, always, "parseWorldLightChange"},
    {0x83, always, "parseMagicEffect"},
    {0x84, clientFrom(1320), "parseRemoveMagicEffect"},
    {0x84, clientBelow(1320), "parseAnimatedText"},
    {0x85, featureOn(95), "parseIgnoredValue"},
    {0x85, featureOff(95), "parseDistanceMissile"},
    {0x86, clientFrom(1281), "parseForgeData"},
    {0x86, clientBelow(1281), "parseCreatureMark"},
    {0x87, clientFrom(1281), "parseOpenForge"},
    {0x87, clientBelow(1281), "parseTrappers"},
    {0x88, always, "parseBrowseForgeHistory"},
    {0x89, always, "parseCloseForgeCloseWindows"},
    {0x8A, clientFrom(1281), "parseForgeResultData"},
    {0x8A, clientBelow(1281), "skipNothing"},
    {0x8B, always, "parseCreatureData"},
    {0x8C, always, "parseCreatureHealth"},
    {0x8D, always, "parseCreatureLight"},
    {0x8E, always, "parseCreatureOutfit"},
    {0x8F, always, "parseCreatureSpeed"},
    {0x90, always, "parseCreatureSkulls"},
    {0x91, always, "parseCreatureShields"},
    {0x92, always, "parseCreatureUnpass"},
    {0x93, always, "parseCreaturesMark"},
    {0x94, always, "parsePlayerHelpers"},
    {0x95, always, "parseCreatureType"},
    {0x96, always, "parseEditText"},
    {0x97, always, "parseEditList"},
    {0x98, always, "skipOpcode98"},
    {0x9A, always, "skipNothing"},
    {0x9B, always, "parseBlessDialog"},
    {0x9C, always, "parseBlessings"},
    {0x9D, always, "skipOpcode9D"},
    {0x9E, always, "parseIgnoredByteList"},
    {0x9F, always, "parsePlayerBasics"},
    {0xA0, always, "parsePlayerStats"},
    {0xA1, always, "parsePlayerSkills"},
    {0xA2, always, "parsePlayerStates"},
    {0xA3, always, "parseCancelTarget"},
    {0xA4, always, "parseSpellCooldown"},
    {0xA5, always, "parseSpellGroupCooldown"},
    {0xA6, always, "parseMultiUseCooldown"},
    {0xA7, always, "parsePlayerModes"},
    {0xA8, always, "skipOpcodeA8"},
    {0xA9, always, "parseRestingAreaState"},
    {0xAA, always, "parseTalk"},
    {0xAB, always, "parseChannelList"},
    {0xAC, always, "parseOpenChannel"},
    {0xAD, always, "parseOpenPrivateChannel"},
    {0xAE, always, "parseRuleViolationChannel"},
    {0xAF, always, "parseRuleViolationRemove"},
    {0xB0, always, "parseRuleViolationCancel"},
    {0xB1, clientFrom(1310), "parseHighscores"},
    {0xB1, clientBelow(1310), "parseRuleViolationLock"},
    {0xB2, always, "parseOpenOwnPrivateChannel"},
    {0xB3, always, "parseCloseChannel"},
    {0xB4, always, "parseTextMessage"},
    {0xB5, always, "parseCancelWalk"},
    {0xB6, always, "parseWalkLock"},
    {0xB7, always, "parseUnjustifiedPoints"},
    {0xB8, always, "parsePvpSituations"},
    {0xB9, always, "parseCyclopediaTracker"},
    {0xBA, always, "parseSoulsealsData"},
    {0xBB, always, "skipOpcodeBB"},
    {0xBD, always, "parseBossCooldown"},
    {0xBE, always, "parseFloorChangeUp"},
    {0xBF, always, "parseFloorChangeDown"},
    {0xC0, always, "parseQuickLootContainers"},
    {0xC1, always, "parseVirtues"},
    {0xC3, always, "skipOpcodeC3"},
    {0xC4, always, "parseWeaponProficiency"},
    {0xC6, always, "skipOpcodeC6"},
    {0xC7, always, "skipOpcodeC7"},
    {0xC8, always, "parseOpenOutfitWindow"},
    {0xCA, always, "parseExivaOptions"},
    {0xCC, always, "parseImpactTracker"},
    {0xCD, always, "skipOpcodeCD"},
    {0xCE, always, "parseSupplyTracker"},
    {0xCF, always, "parseLootStats"},
    {0xD0, always, "parseQuestTracker"},
    {0xD1, always, "parseKillTracker"},
    {0xD2, always, "parseVipAdd"},
    {0xD3, always, "parseVipState"},
    {0xD4, always, "parseVipGroups"},
    {0xD5, always, "parseBestiaryRaces"},
    {0xD6, always, "parseBestiaryOverview"},
    {0xD7, always, "parseBestiaryMonsterData"},
    {0xD8, always, "parseBestiaryCharmsData"},
    {0xD9, always, "parseIgnoredValue"},
    {0xDA, always, "parseCyclopediaCharacterInfo"},
    {0xDC, always, "parseTutorialHint"},
    {0xDD, always, "parseAutomapFlag"},
    {0xDE, always, "parseDailyRewardCollectionState"},
    {0xDF, always, "parseCoinBalance"},
    {0xE0, always, "parseStoreError"},
    {0xE1, always, "skipOpcode98"},
    {0xE2, always, "parseOpenRewardWall"},
    {0xE4, always, "parseDailyReward"},
    {0xE5, always, "parseRewardHistory"},
    {0xE6, featureOn(97), "skipOpcodeE6"},
    {0xE6, featureOff(97), "parsePreyFreeRerolls"},
    {0xE7, always, "parsePreyTimeLeft"},
    {0xE8, always, "parsePreyData"},
    {0xE9, always, "parsePreyRerollPrice"},
    {0xEA, always, "parseStoreOfferDescriptions"},
    {0xEB, always, "parseImbuementWindow"},
    {0xEC, always, "parseCloseImbuementWindow"},
    {0xED, always, "parseServerError"},
    {0xEE, always, "parseResourceBalance"},
    {0xEF, always, "parseWorldTime"},
    {0xF0, always, "parseQuestLog"},
    {0xF1, always, "parseQuestLine"},
    {0xF2, always, "parseStoreGetCoin"},
    {0xF3, always, "parseChannelEvent"},
    {0xF4, always, "parseItemInfo"},
    {0xF5, always, "parsePlayerInventory"},
    {0xF6, always, "parseMarketEnter"},
    {0xF8, always, "parseMarketDetail"},
    {0xF9, always, "parseMarketBrowse"},
    {0xFA, always, "parseModalDialog"},
    {0xFB, always, "parseStoreGetCategories"},
    {0xFC, always, "parseStoreOffers"},
    {0xFD, always, "parseStoreGetHistory"},
    {0xFE, always, "parseStoreGetPurchaseStatus"},
};

// The client versions the unconditional rows and the unknown opcodes are tried at.
constexpr uint16_t kVersions[] = {740, 1100, 1310, 1530};
// Feature rows are tried at this version, with the feature on and off.
constexpr uint16_t kFeatureVersion = 1100;

// Picks the versions closest to a condition's edge, so that a comparison wrong by one is caught.
// For 0x84 the row from 1320 is tried at 1320 and the row below 1320 at 1319, which together cover
// both sides.
std::vector<uint16_t> versionsFor(const OpcodeCondition& condition)
{
    switch (condition.kind) {
    case C::ClientAtLeast:
        return {condition.value};
    case C::ClientBelow:
        // The subtraction is done in int, and a braced list does not accept an int that may not
        // fit in uint16_t, hence the cast. A value of 0 would wrap to 65535; the smallest one in
        // the table is 1281.
        return {static_cast<uint16_t>(condition.value - 1)};
    case C::FeatureSet:
    case C::FeatureClear:
        // These rows depend on the feature and not on the version, so one version is enough;
        // attachFor then sets the feature the way the row needs it.
        return {kFeatureVersion};
    case C::Always:
        // Leaves the switch for the return below it. As there is no default label, a kind added
        // later without a case of its own would also be tried at the four general versions.
        break;
    }
    return {std::begin(kVersions), std::end(kVersions)};
}

// Builds the start of the warning for one opcode, for example "Unhandled opcode 0x0A (" for 10.
// The text stops at the parenthesis, so a match doesn't depend on what the log writes after it,
// while the two padded hex digits keep opcodes apart.
std::string unhandled(uint8_t opcode) { return fmt::format("Unhandled opcode 0x{:02X} (", opcode); }

class OpcodeCoverageTest : public MessageFamilyTest
{
protected:
    // A session at the version with the condition's feature as the condition says (the session turns
    // the enter-game feature on, so a row that needs it off turns it off again).
    static ProtocolGamePtr attachFor(uint16_t version, const OpcodeCondition& condition)
    {
        ProtocolGamePtr protocol = attachEndpointAt(version, {});
        // The feature is switched after the endpoint is attached, since attaching would otherwise
        // undo the choice. Rows of the other kinds leave the features as the attach set them.
        if (condition.kind == C::FeatureSet)
            g_game.enableFeature(static_cast<uint8_t>(condition.value));
        else if (condition.kind == C::FeatureClear)
            g_game.disableFeature(static_cast<uint8_t>(condition.value));
        return protocol;
    }
};

} // namespace

// Walks the rows and, for each, the versions chosen by versionsFor. A pair such as 0x1D is
// therefore resolved once with its feature on and once with it off, and must give a different name
// each time.
TEST_F(OpcodeCoverageTest, EveryProtocolRowResolvesToItsHandlerAndIsHandled)
{
    for (const ProtocolRow& row : kProtocolRows) {
        for (const uint16_t version : versionsFor(row.condition)) {
            SCOPED_TRACE(fmt::format("0x{:02X} {} at {}", row.opcode, row.name, version));
            // A fresh session for each trial keeps a feature switched for one row, or a parse
            // error caused by the zeros, from reaching the next row.
            const ProtocolGamePtr protocol = attachFor(version, row.condition);
            const OpcodeRow* resolved = OpcodeTable::resolve(row.opcode, g_game);
            // This one is an ASSERT because the following lines dereference the pointer; a missing
            // row ends the test here rather than crashing it.
            ASSERT_NE(resolved, nullptr);
            EXPECT_EQ(resolved->name, row.name);
            EXPECT_NE(resolved->handler, nullptr);

            // Zeros left after the fields are opcode 0x00, unknown, with this one before it; a
            // field the zeros do not satisfy is a parse error, which is allowed.
            LogMark mark;
            // The 64 zeros give the handler something to read, so that it really runs instead of
            // stopping at the end of the message at once. They are also zero counts and zero ids,
            // which keeps lists in the message empty.
            protocol->dispatchMessage(message(WireWriter().u8(row.opcode).zeros(64)));
            EXPECT_EQ(mark.count(Fw::LogWarning, unhandled(row.opcode)), 0);
            // Compares all unhandled warnings with those that name this opcode as the previous
            // one. If a handler reads 4 of the zeros, the next zero is unknown and both counts are
            // 1; if it uses up all 64 or stops on a parse error, both are 0. For 0x0A the text
            // looked for is "previous opcode: 0x0A (10)".
            EXPECT_EQ(mark.count(Fw::LogWarning, "Unhandled opcode"),
                      mark.count(Fw::LogWarning, fmt::format("previous opcode: 0x{:02X} ({})", row.opcode, row.opcode)));
            detachEndpoint();
        }
    }
}

TEST_F(OpcodeCoverageTest, OpcodesOutsideTheProtocolTakeTheUnhandledPath)
{
    // A set, because ten opcodes have two rows and must count once: 192 rows give 182 opcodes.
    std::set<uint8_t> known;
    for (const ProtocolRow& row : kProtocolRows)
        known.insert(row.opcode);
    // Guards the table above against a lost or doubled entry. Adding an opcode means raising this
    // number as well; the remaining 74 byte values are the ones tried below.
    EXPECT_EQ(known.size(), 182u);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    // It is narrowed only where a byte is needed.
    for (int opcode = 0; opcode < 256; ++opcode) {
        if (known.count(static_cast<uint8_t>(opcode)))
            continue;
        for (const uint16_t version : kVersions) {
            SCOPED_TRACE(fmt::format("0x{:02X} at {}", opcode, version));
            // Passing the unconditional condition means no feature is switched, so the session has
            // just what its version brings.
            const ProtocolGamePtr protocol = attachFor(version, always);
            EXPECT_EQ(OpcodeTable::resolve(static_cast<uint8_t>(opcode), g_game), nullptr);
            LogMark mark;
            // The message is kept in a variable because its unread size is checked after the
            // dispatch.
            const InputMessagePtr msg = message(WireWriter().u8(static_cast<uint8_t>(opcode)).zeros(8));
            protocol->dispatchMessage(msg);
            // Exactly one warning, although eight more bytes follow. Opcode 0x00 shows this best:
            // its zeros are the same unknown opcode again, and reading on would log it up to nine
            // times.
            EXPECT_EQ(mark.count(Fw::LogWarning, unhandled(static_cast<uint8_t>(opcode))), 1);
            // Nothing is left unread: the length of an unknown opcode's fields can't be known, so
            // the rest of the message is given up along with it.
            EXPECT_EQ(msg->getUnreadSize(), 0);
            detachEndpoint();
        }
    }
}

// The client's table is the protocol's, row for row, and every row has its handler.
TEST_F(OpcodeCoverageTest, TheTableHoldsTheProtocolsRowsEachWithAHandler)
{
    const auto rows = OpcodeTable::rows();
    // The sizes must agree before the loop, which uses one index for both tables and would
    // otherwise read past the end of the shorter one.
    ASSERT_EQ(rows.size(), std::size(kProtocolRows));
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows are matched by position and not looked up by opcode. A row added to the client's
        // table therefore has to be added here at the same place, including the order of the two
        // rows of a pair.
        const ProtocolRow& expected = kProtocolRows[i];
        SCOPED_TRACE(fmt::format("row {}: 0x{:02X} {}", i, expected.opcode, expected.name));
        EXPECT_EQ(rows[i].opcode, expected.opcode);
        EXPECT_EQ(rows[i].condition.kind, expected.condition.kind);
        // Unconditional rows are compared on the value too, so they must carry 0 in the client's
        // table as they do here.
        EXPECT_EQ(rows[i].condition.value, expected.condition.value);
        EXPECT_EQ(rows[i].name, expected.name);
        EXPECT_NE(rows[i].handler, nullptr);
    }
}
