// The game session (g_game): versions and features, the local player, the game connection, combat
// modes, open containers, the VIP list, the ping cycle and the connection check. Server message
// handlers change it through the process operations; script actions read it.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/game/bestiarymonsterdata.h"
#include "client/game/gamefeatures.h"
#include "client/game/inspectobjecttypes.h"
#include "client/game/outfitwindow.h"
#include "client/game/unjustifiedpoints.h"
#include "client/game/vipentry.h"
#include "core/scheduledevent.h"

class Creature;
class Container;
class Item;
class Thing;
struct Position;
class Item;
class LocalPlayer;
class Outfit;
class ProtocolGame;
using CreaturePtr = std::shared_ptr<Creature>;
using ContainerPtr = std::shared_ptr<Container>;
using ThingPtr = std::shared_ptr<Thing>;
using ItemPtr = std::shared_ptr<Item>;
using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;
using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;

// What the session calls of the player actions, which live with the action code: sending the combat
// modes at game start and changing the attacked or followed creature. Empty members do nothing (the
// attack and follow seams then only clear the creature).
struct GameActionSeams
{
    std::function<void(ProtocolGame&, uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode)>
        sendCombatModes;
    std::function<void(const CreaturePtr&)> attack;
    std::function<void(const CreaturePtr&)> follow;
};

// Logic thread only, no lock (isOnline is also read by the render loop: a plain flag read).
class Game
{
public:
    static constexpr int kFeatureCount = Vsk::LastGameFeature;
    using Features = std::bitset<kFeatureCount>;

    static constexpr uint8_t kDefaultFightMode = 2;
    static constexpr uint16_t kDefaultServerBeat = 50;
    static constexpr uint16_t kDefaultPingDelay = 1000;
    static constexpr int kDefaultConnectionCheckPeriod = 1000;
    static constexpr int kDefaultConnectionFailingAfter = 5000;

    Game() = default;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // ---- session ----
    // The texts are read, not kept: only the protocol holds the credentials, until its login packet.
    void loginWorld(std::string_view account, std::string_view password, std::string_view worldName,
                    std::string_view worldHost, int64_t worldPort, std::string_view characterName,
                    std::string_view authenticatorToken, std::string_view sessionKey, std::string_view recordTo);
    void playRecord(const std::string& file);
    void cancelLogin();
    void forceLogout();
    void safeLogout();

    void processEnterGame();
    void processGameStart();
    void processDisconnect();
    void processPingBack();
    void processPlayerModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode);
    void resetSessionState();
    // Drops the protocol without disconnecting it (the client's termination).
    void releaseProtocol() { m_protocol.reset(); }

    void setAttackingCreature(const CreaturePtr& creature);
    void setFollowingCreature(const CreaturePtr& creature);
    void cancelAttack();
    void cancelFollow();
    std::string formatCreatureName(std::string_view name) const;
    int nextFreeContainerId();

    void ping();
    bool isConnectionOk() const;
    void changeMapAwareRange(uint8_t xRange, uint8_t yRange);

    // The connection check's period and the idle time from which the connection counts as failing
    // (both in milliseconds); take effect at the next game start.
    void setConnectionCheckTiming(int periodMs, int failingAfterMs);

    // ---- versions and features ----
    void setProtocolVersion(uint16_t version);
    uint16_t getProtocolVersion() const { return m_protocolVersion; }
    void setClientVersion(uint16_t version);
    uint16_t getClientVersion() const { return m_clientVersion; }
    // Throw std::out_of_range "invalid bitset position" above the last feature. The script set and the
    // effective set both change.
    void enableFeature(uint8_t feature) { setFeature(feature, true); }
    void disableFeature(uint8_t feature) { setFeature(feature, false); }
    void setFeature(uint8_t feature, bool enabled);
    bool getFeature(uint8_t feature) const
    {
        if (feature >= kFeatureCount) [[unlikely]]
            throwInvalidFeature();
        return m_features.test(feature);
    }
    // A switch by the server: only the effective set changes; a disconnect or reset restores the set
    // the scripts made.
    void setServerFeature(uint8_t feature, bool enabled);
    const Features& getFeatures() const { return m_features; }
    // Changes whenever a version or the effective feature set changes: what depends on them can be
    // cached against it.
    uint32_t getSettingsGeneration() const { return m_settingsGeneration; }
    bool isUsingProtobuf() const;
    void setCustomOs(uint16_t os) { m_customOs = os; }
    uint16_t getOs() const;

    // ---- state ----
    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }
    const ProtocolGamePtr& getProtocolGame() const { return m_protocol; }
    bool isOnline() const { return m_online; }
    bool isLogging() const { return m_protocol && !m_online; }
    bool isDead() const { return m_dead; }
    void setDead(bool dead) { m_dead = dead; }
    bool isAttacking() const;
    bool isFollowing() const;
    const CreaturePtr& getAttackingCreature() const { return m_attackingCreature; }
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    uint8_t getFightMode() const { return m_fightMode; }
    uint8_t getChaseMode() const { return m_chaseMode; }
    uint8_t getPVPMode() const { return m_pvpMode; }
    bool isSafeFight() const { return m_safeFight; }
    UnjustifiedPoints getUnjustifiedPoints() const { return m_unjustifiedPoints; }
    void setUnjustifiedPoints(const UnjustifiedPoints& points) { m_unjustifiedPoints = points; }
    uint8_t getOpenPvpSituations() const { return m_openPvpSituations; }
    void setOpenPvpSituations(uint8_t count) { m_openPvpSituations = count; }
    bool canReportBugs() const { return m_canReportBugs; }
    void setCanReportBugs(bool can) { m_canReportBugs = can; }
    bool canExivaOptions() const { return m_canUseExivaOptions; }
    void setExivaOptions(bool can) { m_canUseExivaOptions = can; }
    uint16_t getServerBeat() const { return m_serverBeat; }
    void setServerBeat(uint16_t beat) { m_serverBeat = beat; }
    uint8_t getWalkMaxSteps() const { return m_walkMaxSteps; }
    void setWalkMaxSteps(uint8_t steps) { m_walkMaxSteps = steps; }
    void setPingDelay(uint16_t delay) { m_pingDelay = delay; }
    int getPing() const { return static_cast<int>(m_ping); }
    uint32_t getPingsSent() const { return m_pingsSent; }
    uint32_t getPingsReceived() const { return m_pingsReceived; }
    uint32_t getRecivedPacketsCount() const;
    uint32_t getRecivedPacketsSize() const;
    uint32_t getAttackSequence() const { return m_attackSequence; }
    uint32_t nextAttackSequence() { return ++m_attackSequence; }
    ContainerPtr getContainer(int id);
    // The open container under the id, or null; unlike getContainer it plants no empty entry.
    ContainerPtr findContainer(int id) const;
    // The server opened a container under the id: the new one is stored, its items placed, "onOpen"
    // raised with the container it replaces, and that one closed with "onClose".
    void processOpenContainer(uint8_t id, const ItemPtr& containerItem, const std::string& name, uint8_t capacity,
                              bool hasParent, const std::vector<ItemPtr>& items, bool isUnlocked, bool hasPages,
                              uint16_t containerSize, uint16_t firstIndex);
    // The server closed the container under the id: emptied entry, closed flag, "onClose".
    void processCloseContainer(int id);
    // The server's item changes at an absolute slot of the container under the id; an id without an
    // open container changes nothing.
    void processContainerAddItem(int id, const ItemPtr& item, int slot);
    void processContainerUpdateItem(int id, int slot, const ItemPtr& item);
    void processContainerRemoveItem(int id, int slot, const ItemPtr& lastItem);
    // The server set (or, without an item, cleared) an inventory slot of the local player.
    void processInventoryChange(int slot, const ItemPtr& item);
    std::map<int, ContainerPtr> getContainers() const { return m_containers; }
    void addContainer(int id, const ContainerPtr& container) { m_containers[id] = container; }
    std::map<uint32_t, VipEntry> getVips() const { return m_vips; }
    // The server's VIP entry replaces any under the id; "onAddVip" with the entry's values.
    void processVipAdd(uint32_t playerId, const std::string& name, uint32_t status, const std::string& description,
                       uint32_t iconId, bool notifyLogin, const std::vector<uint8_t>& groupIds);
    // An id without an entry gets a bare one holding only the status; "onVipStateChange".
    void processVipStateChange(uint32_t playerId, uint32_t status);
    // Builds the preview creatures (not placed on the map) and raises "onOpenOutfitWindow".
    void processOpenOutfitWindow(const Outfit& currentOutfit, const OutfitChoiceList& outfits,
                                 const MountChoiceList& mounts, const AppearanceChoiceList& familiars,
                                 const AppearanceChoiceList& wings, const AppearanceChoiceList& auras,
                                 const AppearanceChoiceList& effects, const AppearanceChoiceList& shaders);
    void processUpdateBestiaryMonsterData(const BestiaryMonsterData& data);
    std::map<uint32_t, VipEntry>& vips() { return m_vips; }
    std::string getCharacterName() const { return m_characterName; }
    std::string getWorldName() const { return m_worldName; }
    std::vector<uint8_t> getGMActions() const { return m_gmActions; }
    void setGMActions(std::vector<uint8_t> actions) { m_gmActions = std::move(actions); }
    bool isGM() const { return !m_gmActions.empty(); }
    void enableTileThingLuaCallback(bool enabled) { m_tileThingsLuaCallback = enabled; }
    bool isTileThingLuaCallbackEnabled() const { return m_tileThingsLuaCallback; }
    bool isConnectionFailing() const { return m_connectionFailing; }

    GameActionSeams& actionSeams() { return m_actionSeams; }

    // ---- player actions ----
    // Online, with a local player, not dead, with a protocol that is connected: every action's gate.
    bool isActionAllowed() const;
    // The protocol an action sends on, taken afresh at each send (a script event inside an action may
    // have ended the session): null without a connected one.
    ProtocolGamePtr connectedProtocol() const;

    // Things and containers; each does nothing for a nil argument or a closed gate.
    void look(const ThingPtr& thing, bool byId = false);
    void move(const ThingPtr& thing, const Position& to, int count);
    void moveToParentContainer(const ThingPtr& thing, int count);
    void rotate(const ThingPtr& thing);
    void wrap(const ThingPtr& thing);
    void use(const ThingPtr& thing);
    void useWith(const ThingPtr& item, const ThingPtr& target);
    void useInventoryItem(int itemId);
    // Below client 780 a concrete item of that id (inventory first, then the open containers) is
    // used; otherwise, or when none is found, the item chosen by its type.
    void useInventoryItemWith(uint16_t itemId, const ThingPtr& target);
    // The first item of the id (of the sub-type unless it is -1, and of the tier) in the open
    // containers, visited in ascending container id; sends nothing.
    std::shared_ptr<Item> findItemInContainers(uint32_t itemId, int subType, uint8_t tier) const;
    // The container id the request used; -1 when nothing was sent.
    int open(const ThingPtr& item, const ContainerPtr& previousContainer);
    void openParent(const ContainerPtr& container);
    void close(const ContainerPtr& container);
    void refreshContainer(const ContainerPtr& container);

    // Combat: asking for the current target again cancels it; the local player is never a target.
    void attack(const CreaturePtr& creature);
    void follow(const CreaturePtr& creature);
    void cancelAttackAndFollow();

    // NPC shop, player trade and market; each does nothing for a nil argument or a closed gate.
    void inspectNpcTrade(const ItemPtr& item);
    void buyItem(const ItemPtr& item, uint16_t amount, bool firstFlag, bool secondFlag);
    void sellItem(const ItemPtr& item, uint16_t amount, bool flag);
    void closeNpcTrade();
    void requestTrade(const ItemPtr& item, const CreaturePtr& creature);
    void inspectTrade(bool counterOffer, uint8_t index);
    void acceptTrade();
    void rejectTrade();
    // Raises "onMarketLeave" once the message went out.
    void leaveMarket();
    void browseMarket(uint8_t browseKind, uint16_t itemId, uint8_t tier);
    void createMarketOffer(uint8_t offerKind, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                           uint8_t lastFlag);
    void cancelMarketOffer(uint32_t firstKey, uint16_t secondKey);
    void acceptMarketOffer(uint32_t firstKey, uint16_t secondKey, uint16_t amount);
    // Whether the item type of the id is upgradable (carries a tier); an id the catalogue lacks is
    // logged and is not.
    static bool isClassifiedItemType(uint16_t itemId);

    // The store; none changes the session.
    void openStore(uint8_t value, const std::string& text);
    void sendRequestStoreHome();
    void sendRequestStorePremiumBoost();
    void requestStoreOffers(const std::string& firstName, const std::string& secondName, uint8_t firstValue,
                            uint8_t secondValue);
    void sendRequestUsefulThings(uint8_t value);
    void sendRequestStoreOfferById(uint32_t offerId, uint8_t firstValue, uint8_t secondValue);
    void sendRequestStoreSearch(const std::string& text, uint8_t firstValue, uint8_t secondValue);
    // The texts and the extra byte follow by the offer kind; kinds 0 and past 5 send neither.
    void buyStoreOffer(uint32_t offerId, uint8_t offerKind, const std::string& firstText, uint8_t extraValue,
                       const std::string& secondText);
    void openTransactionHistory(uint8_t value);
    void requestTransactionHistory(uint32_t firstNumber, uint32_t secondNumber);
    void transferCoins(const std::string& name, uint16_t amount);

    // Text windows, reports, quests, equipment, dialogs, fields, containers, training and inspection.
    void editText(uint32_t windowId, const std::string& text);
    void editList(uint32_t windowId, uint8_t listValue, const std::string& text);
    void openRuleViolation(const std::string& name);
    void closeRuleViolation(const std::string& name);
    void cancelRuleViolation();
    void reportBug(const std::string& text);
    void reportRuleViolation(const std::string& firstText, uint8_t firstValue, uint8_t secondValue,
                             const std::string& secondText, const std::string& thirdText, uint16_t number, bool flag);
    // Passes no gate but the login packet: goes out while dead, never ahead of the login.
    void debugReport(const std::string& first, const std::string& second, const std::string& third,
                     const std::string& fourth);
    void requestQuestLog();
    void requestQuestLine(uint16_t questId);
    // A classified type with the tiers feature sends its tier, anything else its count.
    void equipItem(const ItemPtr& item);
    void equipItemId(uint16_t itemId, uint8_t value);
    // Without the mounts feature logs an error and sends nothing.
    void mount(bool mount);
    void requestItemInfo(const ItemPtr& item, uint8_t index);
    void answerModalDialog(uint32_t dialogId, uint8_t firstChoice, uint8_t secondChoice);
    void browseField(const Position& position);
    void seekInContainer(uint8_t containerId, uint16_t index);
    void sendStartOfflineTraining(uint8_t trainingKind);
    void sendTutorialChangeVocation(uint8_t vocation);
    void sendGmTeleport(const Position& position);
    void inspectionNormalObject(const Position& position);
    // Only the kinds the server answers by id (1, 3 and 4) are sent.
    void inspectionObject(Vsk::InspectObjectTypes kind, uint16_t id, uint8_t value);
    void inspectCharacter(uint32_t creatureId, uint8_t value);

    // Walking. walk is false when the gate fails or for the invalid direction; other directions past
    // 7 raise the events but send no step. A path of more than 127 steps is refused (logged).
    bool walk(uint8_t direction);
    void forceWalk(uint8_t direction);
    void autoWalk(const std::vector<uint8_t>& directions, const Position& start);
    void turn(uint8_t direction);
    void stop();

    // Speech and channels; an empty text (or receiver, or name) sends nothing.
    // Says the text in the default mode, to no channel and no receiver.
    void talk(const std::string& message);
    void talkChannel(uint8_t mode, uint16_t channelId, const std::string& message);
    void talkPrivate(uint8_t mode, const std::string& receiver, const std::string& message);
    void openPrivateChannel(const std::string& receiver);
    void requestChannels();
    void joinChannel(uint16_t channelId);
    void leaveChannel(uint16_t channelId);
    void closeNpcChannel();
    void openOwnChannel();
    void inviteToOwnChannel(const std::string& name);
    void excludeFromOwnChannel(const std::string& name);

    // Party and its analyzer.
    void partyInvite(uint32_t creatureId);
    void partyJoin(uint32_t creatureId);
    void partyRevokeInvitation(uint32_t creatureId);
    void partyPassLeadership(uint32_t creatureId);
    void partyLeave();
    void partyShareExperience(bool active);
    void sendPartyAnalyzerReset();
    void sendPartyAnalyzerPriceType();
    void sendPartyAnalyzerPriceValue();

    // Outfit and VIPs. The VIP list changes only for a listed id: removal drops the entry before
    // sending; an edit replaces the entry's fields only once its message could be built, so a
    // refused edit leaves the entry as the server knows it.
    void requestOutfit();
    void changeOutfit(const Outfit& outfit);
    void addVip(const std::string& name);
    void removeVip(uint32_t playerId);
    void editVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                 const std::vector<uint8_t>& groupIds);
    void editVipGroups(uint8_t type, uint8_t groupId, const std::string& name);

    // Modes: a new value is stored, the four current values sent, then the change raised; the stored
    // value again does nothing. The PVP mode needs the PVP mode feature.
    void setChaseMode(uint8_t mode);
    void setFightMode(uint8_t mode);
    void setSafeFight(bool on);
    void setPVPMode(uint8_t mode);

    // Prey, task board, soulseal and forge. Task board kinds past their table are logged and send
    // nothing; so are preferred-list changes that name race 0.
    void preyAction(uint8_t slot, uint8_t action, uint16_t value);
    void preyRequest();
    void openPortableForgeRequest();
    // The action is a forge action kind; only kinds 0 and 1 carry the other arguments.
    void forgeRequest(uint8_t action, bool firstFlag, uint16_t firstValue, uint8_t byteValue, uint16_t secondValue,
                      bool secondFlag, bool thirdFlag);
    void sendForgeBrowseHistoryRequest(uint16_t page);
    void soulsealFightAction(uint16_t id);
    void bountyTaskAction(uint8_t kind, uint16_t value);
    void weeklyTaskAction(uint8_t kind, uint16_t value);
    void taskHuntingShopRequest();
    void taskHuntingShopPurchase(uint8_t value);
    void bountyTalismanUpgrade(uint8_t pathIndex);
    void bountyPreferredAction(uint8_t kind, uint16_t first, uint16_t second);

    // Exiva (only while the server allows its options), imbuing, stash, highscores, blessings and
    // quick loot.
    void sendExivaOptions(bool first, bool second, bool third, bool fourth, bool fifth, bool sixth,
                          const std::vector<std::string>& firstNames, const std::vector<std::string>& secondNames,
                          const std::vector<std::string>& thirdNames, const std::vector<std::string>& fourthNames);
    void applyImbuement(uint8_t slot, uint32_t imbuementId, bool flag);
    void clearImbuement(uint8_t slot);
    void closeImbuingWindow();
    void selectImbuementItem(uint16_t itemId, const Position& position, uint8_t stackPos);
    void selectImbuementScroll();
    void imbuementDurations(bool flag);
    void stashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos);
    void stashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos, uint8_t stowKind);
    void requestHighscore(uint8_t first, uint8_t second, uint32_t third, const std::string& fourth, uint8_t fifth,
                          uint8_t sixth, uint16_t seventh, uint8_t eighth);
    void requestBless();
    // The item's position (0, 0, 0 when it has none), client id and stack position; all 0 for nil.
    void sendQuickLoot(uint8_t variant, const ItemPtr& item);
    // Sends the list's own length: a differing count is logged, and more than 65535 ids refused.
    void requestQuickLootBlackWhiteList(uint8_t filter, uint16_t count, const std::vector<uint16_t>& itemIds);
    void openContainerQuickLoot(uint8_t action, uint8_t category, const Position& position, uint16_t itemId,
                                uint8_t stackPos, bool flag);

    // Bestiary, charms, cyclopedia, bosstiary, trackers, rewards, the wheel and weapon proficiency.
    // Lists too long for their count are refused with an error line; the quest tracker takes the
    // first 255 ids. The info and auction types are plain numbers.
    void requestBestiary();
    void requestBestiaryOverview(const std::string& name, bool list, const std::vector<uint16_t>& ids);
    void requestBestiarySearch(uint16_t id);
    void BuyCharmRune(uint8_t rune, uint8_t value, uint16_t id);
    void requestCharacterInfo(uint32_t id, uint8_t infoType, uint16_t first, uint16_t second);
    void sendCyclopediaHouseAuction(uint8_t action, uint32_t first, uint32_t second, uint64_t amount,
                                    const std::string& text);
    void requestBosstiaryInfo();
    void requestBossSlootInfo();
    void requestBossSlotAction(uint8_t action, uint32_t id);
    void sendStatusTrackerBestiary(uint16_t id, bool flag);
    void sendOpenRewardWall();
    void requestOpenRewardHistory();
    void requestGetRewardDaily(uint8_t first, const std::map<uint16_t, uint8_t>& entries);
    void sendRequestTrackerQuestLog(const std::vector<uint16_t>& ids, bool first, bool second, uint8_t last);
    void openWheel(uint32_t id);
    void sendApplyWheelPoints(const std::vector<uint16_t>& points, uint16_t green, uint16_t red, uint16_t aqua,
                              uint16_t purple);
    void gemAction(uint8_t actionType, uint16_t param, uint8_t pos);
    void sendWeaponProficiencyAction(uint8_t action, uint16_t value);
    void sendWeaponProficiencyApply(uint16_t weaponId, const std::vector<uint8_t>& first,
                                    const std::vector<uint8_t>& second);

private:
    // What a new attack or follow target (or its cancel) does before its message: the auto-walk stops
    // and the sequence the message carries advances.
    void advanceTargetSequence(const CreaturePtr& creature);
    // Walking ends following a creature still on the map.
    void cancelFollowingForWalk();
    // Whether the player can take the path's first step ahead of the server.
    bool canPreWalkFirstStep(uint8_t direction, const Position& start) const;
    [[noreturn]] static void throwInvalidFeature();
    void checkLoginAllowed() const;
    void checkConnection();
    void schedulePing();
    void restoreScriptFeatures()
    {
        if (m_features != m_scriptFeatures) {
            m_features = m_scriptFeatures;
            ++m_settingsGeneration;
        }
    }

    LocalPlayerPtr m_localPlayer;
    CreaturePtr m_attackingCreature;
    CreaturePtr m_followingCreature;
    ProtocolGamePtr m_protocol;
    uint8_t m_fightMode = kDefaultFightMode;
    uint8_t m_chaseMode = 0;
    uint8_t m_pvpMode = 0;
    uint16_t m_customOs = 0;
    UnjustifiedPoints m_unjustifiedPoints;
    ScheduledEventPtr m_pingEvent;
    ScheduledEventPtr m_connectionCheckEvent;
    bool m_tileThingsLuaCallback = false;
    bool m_online = false;
    bool m_dead = false;
    bool m_connectionFailing = false;
    bool m_safeFight = true;
    bool m_canReportBugs = false;
    bool m_canUseExivaOptions = false;
    uint8_t m_walkMaxSteps = 1;
    uint8_t m_openPvpSituations = 0;
    uint16_t m_serverBeat = kDefaultServerBeat;
    uint16_t m_pingDelay = kDefaultPingDelay;
    uint16_t m_protocolVersion = 0;
    uint16_t m_clientVersion = 0;
    uint32_t m_settingsGeneration = 0;
    uint32_t m_pingsSent = 0;
    uint32_t m_pingsReceived = 0;
    uint32_t m_attackSequence = 0;
    std::string m_characterName;
    std::string m_worldName;
    std::vector<uint8_t> m_gmActions;
    // The effective set (what messages test) and the set the scripts made.
    Features m_features;
    Features m_scriptFeatures;
    std::map<int, ContainerPtr> m_containers;
    std::map<uint32_t, VipEntry> m_vips;
    int64_t m_pingTimerStart = 0;
    int64_t m_ping = -1;
    int m_connectionCheckPeriod = kDefaultConnectionCheckPeriod;
    int m_connectionFailingAfter = kDefaultConnectionFailingAfter;
    GameActionSeams m_actionSeams;

    friend class GameTestAccess;
};

extern Game g_game;

// Installs g_game behind the client's game seam, the application's game state, the client version of
// the message buffers and the world name of the world line. Called once at start-up (and by tests).
void installGameSession();
// Fills the session's seams with the player actions (called by installGameSession).
void installGameActions();
