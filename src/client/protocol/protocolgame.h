// The game connection: the world line and the login packet when the connection is made, the
// first-message check, the dispatcher of server messages (opcodes one after the other, the "onOpcode"
// hook, the opcode table) and the handlers of the server messages, one source file per family.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "client/world/position.h"
#include "core/logthrottle.h"
#include "net/protocol.h"

class OutputMessage;
struct SoulsealList;
struct Position;

class LocalPlayer;
using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;
class Creature;
using CreaturePtr = std::shared_ptr<Creature>;
class Item;
using ItemPtr = std::shared_ptr<Item>;
class Thing;
using ThingPtr = std::shared_ptr<Thing>;
class Outfit;
class Paperdoll;
using PaperdollPtr = std::shared_ptr<Paperdoll>;
struct DescriptionPair;
struct MarketOffer;
struct CharacterInspectionData;
struct Imbuement;
struct DailyRewardItems;
class ProtocolGame;
using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;

// Logic thread only. Always held by a shared pointer; a script may make one of its own, but only
// g_game's endpoint (isSessionEndpoint) drives the session: starts the game, ends it on an error.
class ProtocolGame : public Protocol
{
public:
    static ProtocolGamePtr create() { return std::make_shared<ProtocolGame>(); }
    ~ProtocolGame() override;

    ProtocolGamePtr asProtocolGame() { return std::static_pointer_cast<ProtocolGame>(shared_from_this()); }

    // The credentials the login packet carries; wiped once the packet is built, or at the end of the
    // connection when it never was.
    void setCredentials(std::string_view account, std::string_view password, std::string_view authenticatorToken,
                        std::string_view sessionKey, std::string_view characterName);
    void cleanseCredentials();

    // Builds and sends the login packet (once per connection). A login the RSA block cannot carry is
    // refused: nothing is sent, "onLoginError" is raised and the session ends.
    void writeLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom);

    void sendExtendedOpcode(uint8_t opcode, const std::string& buffer);
    void sendLogout();
    void sendPing();
    void sendPingBack();
    void sendEnterGame();
    void sendChangeMapAwareRange(uint8_t xRange, uint8_t yRange);

    // ---- writers shared by the player actions (each sends one whole message) ----
    // u16 x, u16 y, u8 z: the low 16 bits of each coordinate.
    static void putPosition(OutputMessage& message, const Position& position);
    void sendItemUse(const Position& position, uint16_t itemId, uint8_t stackPos, uint8_t index);
    void sendItemUseWith(const Position& position, uint16_t itemId, uint8_t stackPos, const Position& targetPosition,
                         uint16_t targetId, uint8_t targetStackPos);
    void sendItemUseOnCreature(const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t creatureId);
    void sendEquipByTier(uint16_t itemId, uint8_t tier);
    // The count is a u16 with the wide-count feature, else its low byte.
    void sendEquipByCount(uint16_t itemId, uint16_t count);
    // Nothing for an empty text; a text over 255 bytes is refused with "message too large".
    void sendSpeech(uint8_t mode, uint16_t channelId, const std::string& receiver, const std::string& text);
    void sendCombatModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode);
    void sendPartyAnalyzerRequest(uint8_t action);
    // More than 255 groups (with the VIP groups feature) is refused with an error line.
    void sendVipEdit(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                     const std::vector<uint8_t>& groupIds);

    // ---- chat, channels, party, outfit and VIPs ----
    void sendOpenPrivateChannel(const std::string& receiver);
    void sendRequestChannels();
    void sendJoinChannel(uint16_t channelId);
    void sendLeaveChannel(uint16_t channelId);
    void sendCloseNpcChannel();
    void sendOpenOwnChannel();
    void sendInviteToOwnChannel(const std::string& name);
    void sendExcludeFromOwnChannel(const std::string& name);
    void sendPartyInvite(uint32_t creatureId);
    void sendPartyJoin(uint32_t creatureId);
    void sendPartyRevokeInvitation(uint32_t creatureId);
    void sendPartyPassLeadership(uint32_t creatureId);
    void sendPartyLeave();
    // Below client 910 a zero byte follows the flag.
    void sendPartyShareExperience(bool active);
    void sendRequestOutfit();
    // Laid out by the client version and the outfit features.
    void sendChangeOutfit(const Outfit& outfit);
    void sendAddVip(const std::string& name);
    void sendRemoveVip(uint32_t playerId);
    // Types 1 (add: name), 2 (rename: id, name) and 3 (remove: id); any other type sends nothing.
    void sendEditVipGroups(uint8_t type, uint8_t groupId, const std::string& name);
    // The VIP edit message, built but not sent: null (logged) for more groups than its count byte
    // holds; throws like every write when the message overflows.
    OutputMessagePtr buildVipEdit(uint32_t playerId, const std::string& description, uint32_t iconId,
                                  bool notifyLogin, const std::vector<uint8_t>& groupIds);

    // ---- prey, task board, soulseal and forge (protocolgametaskrequests.cpp) ----
    // Options above 16 are refused with an error line; byte-wide values are clamped to 255.
    void sendTaskBoardAction(uint8_t option, uint16_t first, uint16_t second);
    void sendPreyAction(uint8_t slot, uint8_t action, uint16_t value);
    void sendPreyRequest();
    void sendForgeRequest(uint8_t action, bool firstFlag, uint16_t firstValue, uint8_t byteValue, uint16_t secondValue,
                          bool secondFlag, bool thirdFlag);
    // The page's low byte.
    void sendForgeBrowseHistoryRequest(uint16_t page);
    void sendSoulsealFightAction(uint16_t id);

    // ---- exiva, imbuing, stash, highscore, bless and quick loot (protocolgameimbuingrequests.cpp) ----
    using ExivaFlags = std::array<bool, 6>;
    using ExivaNameLists = std::array<std::vector<std::string>, 4>;
    // A list of more than 65535 names is refused with an error line: nothing is sent.
    void sendExivaOptions(const ExivaFlags& flags, const ExivaNameLists& lists);
    void sendApplyImbuement(uint8_t slot, uint32_t imbuementId, bool flag);
    void sendClearImbuement(uint8_t slot);
    void sendCloseImbuingWindow();
    // Only the item selection (type 1) carries the position, id and stack position.
    void sendImbuementSelection(uint8_t type, uint16_t itemId, const Position& position, uint8_t stackPos);
    void sendImbuementDurations(bool flag);
    void sendStashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos);
    void sendStashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos,
                           uint8_t stowKind);
    void sendRequestHighscore(uint8_t first, uint8_t second, uint32_t third, const std::string& fourth, uint8_t fifth,
                              uint8_t sixth, uint16_t seventh, uint8_t eighth);
    void sendRequestBless();
    void sendQuickLoot(uint8_t variant, const Position& position, uint16_t itemId, uint8_t stackPos);
    // The count is the list's own length; more than 65535 ids is refused with an error line.
    void sendQuickLootBlackWhiteList(uint8_t filter, const std::vector<uint16_t>& itemIds);
    void sendOpenContainerQuickLoot(uint8_t action, uint8_t category, const Position& position, uint16_t itemId,
                                    uint8_t stackPos, bool flag);

    // ---- bestiary, cyclopedia, bosstiary, trackers, rewards, wheel and proficiency
    //      (protocolgamewheelrequests.cpp) ----
    void sendRequestBestiary();
    // The ids with the list flag, else the name; more than 65535 ids is refused with an error line.
    void sendRequestBestiaryOverview(const std::string& name, bool list, const std::vector<uint16_t>& ids);
    void sendRequestBestiarySearch(uint16_t id);
    void sendBuyCharmRune(uint8_t rune, uint8_t value, uint16_t id);
    // Info types 3 and 4 carry the two numbers.
    void sendRequestCharacterInfo(uint32_t id, uint8_t infoType, uint16_t first, uint16_t second);
    // The fields by action; actions past 7 send the action alone.
    void sendCyclopediaHouseAuction(uint8_t action, uint32_t first, uint32_t second, uint64_t amount,
                                    const std::string& text);
    void sendRequestBosstiaryInfo();
    void sendRequestBossSlootInfo();
    void sendRequestBossSlotAction(uint8_t action, uint32_t id);
    void sendStatusTrackerBestiary(uint16_t id, bool flag);
    void sendOpenRewardWall();
    void sendOpenRewardHistory();
    // The entries in ascending key order; more than 255 is refused with an error line.
    void sendGetRewardDaily(uint8_t first, const std::map<uint16_t, uint8_t>& entries);
    // The first 255 ids; the flags and last value from client 1410.
    void sendRequestTrackerQuestLog(const std::vector<uint16_t>& ids, bool first, bool second, uint8_t last);
    void sendOpenWheel(uint32_t id);
    // 36 slots (missing ones 0, extra ones dropped), then the green, red, aqua and purple gems
    // (0xFFFF for none).
    void sendApplyWheelPoints(const std::vector<uint16_t>& points, const std::array<uint16_t, 4>& gems);
    void sendGemAction(uint8_t actionType, uint16_t param, uint8_t pos);
    void sendWeaponProficiencyAction(uint8_t action, uint16_t value);
    // Pairs up to the shorter list; more than 255 pairs is refused with an error line.
    void sendWeaponProficiencyApply(uint16_t weaponId, const std::vector<uint8_t>& first,
                                    const std::vector<uint8_t>& second);

    // ---- things and containers ----
    void sendLook(const Position& position, uint16_t thingId, uint8_t stackPos);
    void sendLookCreature(uint32_t creatureId);
    // The count is a u16 with the wide-count feature, else its low byte.
    void sendMove(const Position& from, uint16_t thingId, uint8_t stackPos, const Position& to, uint16_t count);
    void sendRotateItem(const Position& position, uint16_t thingId, uint8_t stackPos);
    void sendWrapableItem(const Position& position, uint16_t thingId, uint8_t stackPos);
    void sendUpContainer(uint8_t containerId);
    void sendCloseContainer(uint8_t containerId);
    void sendRefreshContainer(uint8_t containerId);

    // ---- combat ----
    // The sequence goes out only with the attack sequence feature.
    void sendAttack(uint32_t creatureId, uint32_t sequence);
    void sendFollow(uint32_t creatureId, uint32_t sequence);
    void sendCancelAttackAndFollow();

    // ---- walking ----
    // Directions 0 to 7 step, 0 to 3 turn; any other value sends nothing.
    void sendWalk(uint8_t direction);
    void sendTurn(uint8_t direction);
    // u8 step count, then one path byte per direction (0 for one past 7). The caller limits the count.
    void sendAutoWalk(const std::vector<uint8_t>& directions);
    void sendStop();
    static uint8_t pathByte(uint8_t direction);

    // Every opcode of one received message, one after the other (called by onRecv).
    void dispatchMessage(const InputMessagePtr& message);
    // The rate bound of this connection's error lines (unhandled opcodes, parse errors): a server
    // repeating one bad message gets a few lines a second.
    LogThrottle& errorLogThrottle() { return m_errorLog; }

    bool isSessionEndpoint() const;
    bool isExtendedOpcodesEnabled() const { return m_extendedOpcodesEnabled; }
    void enableExtendedOpcodes() { m_extendedOpcodesEnabled = true; }
    bool isGameInitialized() const { return m_gameInitialized; }
    void setGameInitialized() { m_gameInitialized = true; }
    bool isMapKnown() const { return m_mapKnown; }
    void setMapKnown(bool known) { m_mapKnown = known; }
    bool isLoginSent() const { return m_loginSent; }
    int64_t getPartyAnalyzerTime() const { return m_partyAnalyzerTime; }
    void setPartyAnalyzerTime(int64_t time) { m_partyAnalyzerTime = time; }
    uint32_t getReceivedMessages() const { return m_receivedMessages; }
    uint32_t getReceivedBytes() const { return m_receivedBytes; }
    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }

    // ---- session and login messages ----
    void parsePendingGame(InputMessage& msg);
    void parseLogin(InputMessage& msg);
    void parseGMActions(InputMessage& msg);
    void parseEnterGame(InputMessage& msg);
    void parseUpdateNeeded(InputMessage& msg);
    void parseLoginError(InputMessage& msg);
    void parseLoginAdvice(InputMessage& msg);
    void parseLoginWait(InputMessage& msg);
    void parseSessionEnd(InputMessage& msg);
    void parseCanReportBugs(InputMessage& msg);
    void parseMultiOfflineTrainingDialog(InputMessage& msg);
    void parsePing(InputMessage& msg);
    void parsePingBack(InputMessage& msg);
    void parseChallenge(InputMessage& msg);
    void parseDeath(InputMessage& msg);
    void parseExtendedOpcode(InputMessage& msg);
    void parseServerError(InputMessage& msg);

    // Thing tags that name a creature form; every other non-zero tag is an item's client id.
    static constexpr uint16_t kNewCreatureTag = 97;
    static constexpr uint16_t kKnownCreatureTag = 98;
    static constexpr uint16_t kCreatureTurnTag = 99;

    // ---- readers of the shared wire forms (protocolgamereaders.cpp, protocolgamecreature.cpp) ----
    Position getPosition(InputMessage& msg);
    void setMapDescription(InputMessage& msg, int x, int y, int z, int width, int height);
    int setFloorDescription(InputMessage& msg, int x, int y, int z, int width, int height, int offset, int skip);
    int setTileDescription(InputMessage& msg, const Position& position);
    ThingPtr getThing(InputMessage& msg);
    CreaturePtr getCreature(InputMessage& msg, int tag = 0);
    ItemPtr getItem(InputMessage& msg, int id = 0);
    Outfit getOutfit(InputMessage& msg, bool mountBlock);
    // A clone of the registered paperdoll with the form's fields applied; null when not registered.
    PaperdollPtr getPaperdoll(InputMessage& msg);
    void addCreatureIcon(InputMessage& msg, uint32_t creatureId);
    ThingPtr getMappedThing(InputMessage& msg);

    // ---- map and tile messages (protocolgamemap.cpp) ----
    void parseMapDescription(InputMessage& msg);
    void parseFloorDescription(InputMessage& msg);
    void parseMapMoveNorth(InputMessage& msg);
    void parseMapMoveEast(InputMessage& msg);
    void parseMapMoveSouth(InputMessage& msg);
    void parseMapMoveWest(InputMessage& msg);
    void parseUpdateTile(InputMessage& msg);
    void parseTileAddThing(InputMessage& msg);
    void parseTileTransformThing(InputMessage& msg);
    void parseTileRemoveThing(InputMessage& msg);
    void parseCreatureMove(InputMessage& msg);
    void parseFloorChangeUp(InputMessage& msg);
    void parseFloorChangeDown(InputMessage& msg);
    void parseMapChangeAwareRange(InputMessage& msg);
    void parseFeatureFlags(InputMessage& msg);

    // ---- effect and light messages (protocolgameeffects.cpp) ----
    void parseWorldLightChange(InputMessage& msg);
    void parseMagicEffect(InputMessage& msg);
    void parseRemoveMagicEffect(InputMessage& msg);
    void parseAnimatedText(InputMessage& msg);
    void parseDistanceMissile(InputMessage& msg);
    // 0xD9: one u16, dropped.
    void parseIgnoredValue(InputMessage& msg);
    // 0x85 in its kind form: a kind byte and, for kinds 0 to 2, a u16, dropped.
    void parseIgnoredKindValue(InputMessage& msg);
    void parseMapShader(InputMessage& msg);
    void parseWalkLock(InputMessage& msg);

    // ---- creature messages (protocolgamecreaturemessages.cpp) ----
    void parseCreatureHealth(InputMessage& msg);
    void parseCreatureLight(InputMessage& msg);
    void parseCreatureOutfit(InputMessage& msg);
    void parseCreatureSpeed(InputMessage& msg);
    void parseCreatureSkulls(InputMessage& msg);
    void parseCreatureShields(InputMessage& msg);
    void parseCreatureUnpass(InputMessage& msg);
    void parseCreaturesMark(InputMessage& msg);
    void parseCreatureMark(InputMessage& msg);
    void parseTrappers(InputMessage& msg);
    void parsePlayerHelpers(InputMessage& msg);
    void parseCreatureType(InputMessage& msg);
    void parseCreatureTyping(InputMessage& msg);
    void parseCreatureShader(InputMessage& msg);
    void parseAttachedEffect(InputMessage& msg);
    void parseDetachEffect(InputMessage& msg);
    void parseCreatureData(InputMessage& msg);
    void parseAttachPaperdoll(InputMessage& msg);
    void parseDetachPaperdoll(InputMessage& msg);

    // ---- container and inventory messages ----
    void parseOpenContainer(InputMessage& msg);
    void parseCloseContainer(InputMessage& msg);
    void parseContainerAddItem(InputMessage& msg);
    void parseContainerUpdateItem(InputMessage& msg);
    void parseContainerRemoveItem(InputMessage& msg);
    void parseAddInventoryItem(InputMessage& msg);
    void parseRemoveInventoryItem(InputMessage& msg);
    void parsePlayerInventory(InputMessage& msg);
    // The amount of an inventory count entry from protocol 1500: one, two or four bytes.
    static uint32_t getCompactAmount(InputMessage& msg);

    // ---- the player's own state ----
    void parseBlessings(InputMessage& msg);
    void parsePlayerBasics(InputMessage& msg);
    void parsePlayerStats(InputMessage& msg);
    void parsePlayerSkills(InputMessage& msg);
    void parsePlayerStates(InputMessage& msg);
    void parseResourceBalance(InputMessage& msg);

    // ---- combat, cooldown, walk and world messages ----
    void parseIgnoredByteList(InputMessage& msg);
    void parseCancelTarget(InputMessage& msg);
    void parseSpellCooldown(InputMessage& msg);
    void parseSpellGroupCooldown(InputMessage& msg);
    void parseMultiUseCooldown(InputMessage& msg);
    void parsePlayerModes(InputMessage& msg);
    void parseCancelWalk(InputMessage& msg);
    void parseUnjustifiedPoints(InputMessage& msg);
    void parsePvpSituations(InputMessage& msg);
    void parseWorldTime(InputMessage& msg);

    // ---- chat, channel and text messages (protocolgamechat.cpp) ----
    void parseTalk(InputMessage& msg);
    void parseChannelList(InputMessage& msg);
    void parseOpenChannel(InputMessage& msg);
    void parseOpenPrivateChannel(InputMessage& msg);
    void parseRuleViolationChannel(InputMessage& msg);
    void parseRuleViolationRemove(InputMessage& msg);
    void parseRuleViolationCancel(InputMessage& msg);
    void parseRuleViolationLock(InputMessage& msg);
    void parseOpenOwnPrivateChannel(InputMessage& msg);
    void parseCloseChannel(InputMessage& msg);
    void parseTextMessage(InputMessage& msg);
    void parseNpcChatWindow(InputMessage& msg);
    void parseTutorialHint(InputMessage& msg);
    void parseChannelEvent(InputMessage& msg);

    // ---- text windows, outfit window, VIP, quest-log and dialog messages (protocolgamewindows.cpp) ----
    void parseEditText(InputMessage& msg);
    void parseEditList(InputMessage& msg);
    void parseOpenOutfitWindow(InputMessage& msg);
    // Whether an outfit window whose look-type range gives `entries` outfits fits what is left of the
    // message's budget for them (taking them if so); a window past it is logged once per message.
    bool admitRangeOutfits(uint32_t entries);
    // The most outfits the look-type ranges of one received message give together.
    static constexpr uint32_t kRangeOutfitsPerMessage = 1024;
    void parseVipAdd(InputMessage& msg);
    void parseVipState(InputMessage& msg);
    void parseVipGroups(InputMessage& msg);
    void parseQuestLog(InputMessage& msg);
    void parseQuestLine(InputMessage& msg);
    void parseItemInfo(InputMessage& msg);
    void parseModalDialog(InputMessage& msg);

    // ---- NPC trade and player trade messages (protocolgametrade.cpp) ----
    void parseOpenNpcTrade(InputMessage& msg);
    void parsePlayerGoods(InputMessage& msg);
    void parseCloseNpcTrade(InputMessage& msg);
    void parseOwnTrade(InputMessage& msg);
    void parseCounterTrade(InputMessage& msg);
    void parseCloseTrade(InputMessage& msg);

    // ---- market messages (protocolgamemarket.cpp) ----
    void parseMarketEnter(InputMessage& msg);
    void parseMarketDetail(InputMessage& msg);
    void parseMarketBrowse(InputMessage& msg);
    // One offer of a browse, raising its "onMarketReadOffer" once read.
    MarketOffer readMarketOffer(InputMessage& msg, uint8_t kind, uint16_t browseValue);
    // The non-empty description strings of a market detail by their index.
    std::map<int, std::string> readMarketDescriptions(InputMessage& msg);
    // One statistics list: each entry the time value, the list kind, then its four values.
    std::vector<std::tuple<uint32_t, uint8_t, uint32_t, uint64_t, uint64_t, uint64_t>>
    readMarketStatistics(InputMessage& msg, uint8_t kind, uint32_t time);
    // The tier byte a classified type carries from client 1281; 0 otherwise.
    uint8_t readMarketTier(InputMessage& msg, uint16_t itemId);

    // ---- store messages (protocolgamestore.cpp) ----
    void parseCoinBalance(InputMessage& msg);
    void parseStoreError(InputMessage& msg);
    void parseStoreOfferDescriptions(InputMessage& msg);
    void parseStoreGetCoin(InputMessage& msg);
    // Fails the message ("category tree too large") when the tree would pass 65,536 entries or
    // 16 MiB of copied text.
    void parseStoreGetCategories(InputMessage& msg);
    void parseStoreOffers(InputMessage& msg);
    void parseStoreGetHistory(InputMessage& msg);
    void parseStoreGetPurchaseStatus(InputMessage& msg);

    // ---- inspection messages (protocolgameinspection.cpp) ----
    void parseInspection(InputMessage& msg);
    void parseInspectionState(InputMessage& msg);
    // A u8 count of key/value string pairs.
    std::vector<DescriptionPair> readDescriptionList(InputMessage& msg);
    // The part of a character inspection after its id and equipment count, which callers read in
    // their own message's layout.
    CharacterInspectionData readCharacterInspection(InputMessage& msg, uint32_t id, uint8_t equipmentCount);

    // ---- bestiary, charm and bosstiary messages (protocolgamebestiary.cpp) ----
    void parseBestiaryRaces(InputMessage& msg);
    void parseBestiaryOverview(InputMessage& msg);
    void parseBestiaryMonsterData(InputMessage& msg);
    void parseBestiaryCharmsData(InputMessage& msg);
    void parseSendBosstiary(InputMessage& msg);
    void parseBosstiarySlots(InputMessage& msg);
    // Eighteen u16, dropped.
    void parseBosstiaryInfo(InputMessage& msg);
    void parseBossCooldown(InputMessage& msg);
    void parseCyclopediaTracker(InputMessage& msg);

    // ---- cyclopedia character pages (protocolgamecyclopedia.cpp, protocolgamecyclopediastats.cpp) ----
    void parseCyclopediaCharacterInfo(InputMessage& msg);
    void parseCyclopediaInspection(InputMessage& msg);
    void parseCyclopediaOffenceStats(InputMessage& msg);
    void parseCyclopediaDefenceStats(InputMessage& msg);
    void parseCyclopediaMiscStats(InputMessage& msg);

    // ---- prey messages (protocolgameprey.cpp) ----
    void parsePreyFreeRerolls(InputMessage& msg);
    void parsePreyTimeLeft(InputMessage& msg);
    void parsePreyData(InputMessage& msg);
    void parsePreyRerollPrice(InputMessage& msg);

    // ---- task board and soulseal messages (protocolgametaskboard.cpp) ----
    void parseTaskBoardData(InputMessage& msg);
    void parseBountyTaskData(InputMessage& msg);
    void parseWeeklyTaskData(InputMessage& msg);
    void parseTaskHuntingShopData(InputMessage& msg);
    void parseSoulsealsData(InputMessage& msg);
    // A soulseal list is raised before the next message that is not one, or at the end of its frame:
    // of lists that follow each other only the last, since each costs a script table per race of the
    // static data and three bytes of message ask for one.
    void raisePendingSoulseals();
    void skipOpcodeBB(InputMessage& msg);

    // ---- forge messages (protocolgameforge.cpp) ----
    void parseForgeData(InputMessage& msg);
    void parseOpenForge(InputMessage& msg);
    void parseBrowseForgeHistory(InputMessage& msg);
    void parseCloseForgeCloseWindows(InputMessage& msg);
    void parseForgeResultData(InputMessage& msg);

    // ---- imbuing messages (protocolgameimbuements.cpp) ----
    Imbuement getImbuement(InputMessage& msg);
    void parseImbuementWindow(InputMessage& msg);
    void parseCloseImbuementWindow(InputMessage& msg);
    void parseImbuementTracker(InputMessage& msg);

    // ---- tracker, analyzer and supply messages (protocolgametrackers.cpp) ----
    void parseSupplyStashEnter(InputMessage& msg);
    void parseSupplyStashAvailable(InputMessage& msg);
    void parsePartyAnalyzer(InputMessage& msg);
    void parseQuickLootContainers(InputMessage& msg);
    void parseVirtues(InputMessage& msg);
    void parseExivaOptions(InputMessage& msg);
    void parseImpactTracker(InputMessage& msg);
    void parseSupplyTracker(InputMessage& msg);
    void parseLootStats(InputMessage& msg);
    void parseQuestTracker(InputMessage& msg);
    void parseKillTracker(InputMessage& msg);
    void parseRestingAreaState(InputMessage& msg);

    // ---- reward, bless and daily-reward messages (protocolgamerewards.cpp) ----
    DailyRewardItems readDailyRewardItems(InputMessage& msg);
    void parseOpenRewardWall(InputMessage& msg);
    void parseDailyReward(InputMessage& msg);
    void parseRewardHistory(InputMessage& msg);
    void parseDailyRewardCollectionState(InputMessage& msg);
    void parseBlessDialog(InputMessage& msg);

    // ---- wheel, proficiency, highscore and client-event messages (protocolgamewheel.cpp) ----
    void parseOpenWheelWindow(InputMessage& msg);
    void parseWeaponProficiencyExperience(InputMessage& msg);
    void parseWeaponProficiency(InputMessage& msg);
    void parsePassiveData(InputMessage& msg);
    void parseHighscores(InputMessage& msg);
    void parseClientEvent(InputMessage& msg);

    // ---- automap flags and the messages shown nothing of (protocolgameautomap.cpp) ----
    void parseAutomapFlag(InputMessage& msg);
    void skipOpcode63(InputMessage& msg);
    void skipOpcodeC3(InputMessage& msg);
    void skipOpcodeC6(InputMessage& msg);
    void skipOpcodeC7(InputMessage& msg);
    void skipOpcodeCD(InputMessage& msg);

    // ---- messages read and dropped by the dispatcher's table ----
    void skipOpcode19(InputMessage& msg);
    void skipOpcode98(InputMessage& msg);
    void skipOpcode9D(InputMessage& msg);
    void skipOpcodeA8(InputMessage& msg);
    void skipOpcodeE6(InputMessage& msg);
    // Opcodes that carry no fields.
    void skipNothing(InputMessage& msg);

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& message) override;
    void onError(const boost::system::error_code& error) override;

private:
    friend class ProtocolGameTestAccess;

    // False (logged) when the first message of the connection fails its check.
    bool checkFirstMessage(InputMessage& message);
    void sendOpcode(uint8_t opcode);
    void sendContainerRequest(uint8_t opcode, uint8_t containerId);
    void sendTargetRequest(uint8_t opcode, uint32_t creatureId, uint32_t sequence);
    void refuseLogin(const std::string& reason);
    // False when the handler-presence cache knows the "onOpcode" hook is absent (the script is not
    // called then) or no script can run on this thread.
    bool hasOpcodeHook();
    // Whether the "onOpcode" hook consumed the opcode; clears hookPresent when the field is absent.
    bool offerToHook(uint8_t opcode, const InputMessagePtr& message, bool& hookPresent);
    void logParseError(const InputMessage& message, int opcode, int previousOpcode, const std::string& what);
    // The local player's old position noted, placed at the centre on a new map, and the centre set.
    void teleportTo(const Position& centre);
    // "onMapKnown" once per connection and "onMapDescription" queued; "onTeleport" raised at once.
    void announceMap(const Position& centre);
    void parseMapMove(InputMessage& msg, int dx, int dy);
    void logUnhandledOpcode(const InputMessage& message, int opcode, int previousOpcode);
    // Lines of one kind and of all kinds the dispatcher writes within a second.
    static constexpr int kErrorLinesPerKind = 5;
    static constexpr int kErrorLinesPerSecond = 20;

    LogThrottle m_errorLog{kErrorLinesPerKind, kErrorLinesPerSecond};
    std::shared_ptr<SoulsealList> m_pendingSoulseals;
    // Of the message being dispatched: the outfits its look-type ranges gave, and whether a window
    // dropped past the budget was logged.
    uint32_t m_rangeOutfits = 0;
    bool m_rangeOutfitsLogged = false;
    bool m_extendedOpcodesEnabled = false;
    bool m_gameInitialized = false;
    bool m_mapKnown = false;
    bool m_firstMessage = true;
    bool m_loginSent = false;
    int64_t m_partyAnalyzerTime = 0;
    // Whether the analyzer raised on this connection: until then its time of 0 means never.
    bool m_partyAnalyzerRaised = false;
    uint32_t m_receivedMessages = 0;
    uint32_t m_receivedBytes = 0;
    std::string m_account;
    std::string m_password;
    std::string m_authenticatorToken;
    std::string m_sessionKey;
    std::string m_characterName;
    LocalPlayerPtr m_localPlayer;
    Position m_pendingTeleportFrom;
};
