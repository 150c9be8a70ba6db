// Script interface of the game session (g_game): its session, walking, thing, combat, speech, trade
// and service requests, its state, versions and features, one line per binding in registration order.
#include "client/bindings/clientbindings.h"

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/script/gamereaders.h"
#include "client/script/gamevalues.h"
#include "client/script/worldreaders.h"
#include "client/script/worldvalues.h"
#include "client/world/container.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/outfit.h"
#include "client/world/thing.h"
#include "script/luainterface.h"

namespace {

// Publishes the global Game object as one script table. Each bindRow call looks at its member's
// parameter types while compiling: a member with a const std::string& parameter is wrapped in a
// TextViewCall, and the others are bound directly to g_game. At run time a wrapped call receives
// views, turns them into strings and calls the member with the remaining arguments unchanged. Two
// requests whose script arguments differ in type from the native ones go through small free
// functions instead. The choice leaves no state behind, since the member is part of the wrapper's
// type.
constexpr std::string_view kTable = "g_game";

// Texts reach the requests as views of the script's string cut at its first zero byte: the server
// reads its texts as C strings, and a check on the whole text (its length, its emptiness) must see
// what the server will.
template<class P>
struct TextForm
{
    using type = P;
    // Hands an argument on in the form the member declares. The named argument is an lvalue, so
    // the cast restores its category: for P = uint8_t the result is uint8_t&&, and for P = const
    // Position& the references collapse and it stays const Position&, without a copy.
    static P&& pass(std::remove_reference_t<P>& value) { return static_cast<P&&>(value); }
};
// Matches this exact parameter type only. A member taking std::string by value or std::string_view
// falls to the general form above and is not converted here.
template<>
struct TextForm<const std::string&>
{
    using type = std::string_view;
    // Returns a temporary that lives until the end of the full call expression. The member may use
    // its reference freely during the call, but must copy the text if it keeps it for later.
    static std::string pass(std::string_view value) { return std::string(value); }
};

// Has to agree with the specialisation of TextForm. If another text type is given a form there but
// not counted here, bindRow takes the direct path and the conversion is never used.
template<class P>
inline constexpr bool kIsText = std::is_same_v<P, const std::string&>;

// A member taking texts, called with the views its script arguments give.
template<auto Member>
struct TextViewCall;

// Takes the member pointer apart into its result and parameters. Only non-const members match, so
// a const member with a text parameter has no definition to use and stops the build rather than
// being bound without the text conversion.
template<class R, class... P, R (Game::*Member)(P...)>
struct TextViewCall<Member>
{
    // For a member taking (uint8_t, const std::string&) this becomes a call operator taking
    // (uint8_t, std::string_view); the byte is forwarded and the view becomes a string. Both packs
    // expand together, so every argument is converted by the form of its own parameter. The script
    // layer sees only this signature, which is why it reads a view for the text.
    R operator()(typename TextForm<P>::type... args) const { return (g_game.*Member)(TextForm<P>::pass(args)...); }
};

// The pointer serves only to deduce the parameter types; it is never called, so the answer is
// known while compiling and can steer if constexpr.
template<class R, class... P>
constexpr bool takesText(R (Game::*)(P...))
{
    // One text among the parameters is enough. With no parameters the fold over || gives false, so
    // a member without arguments is bound directly.
    return (kIsText<P> || ...);
}
// Const is part of a member pointer's type, so const members do not match the overload above and
// need this one before bindRow can accept them.
template<class R, class... P>
constexpr bool takesText(R (Game::*)(P...) const)
{
    return (kIsText<P> || ...);
}

// The member is a template argument and the script name a separate one, so the two may differ and
// one member may serve several names: findContainer is bound as getContainer, and preyRequest
// appears twice. The member's name must not be overloaded, since auto could not tell which one is
// meant.
template<auto Member>
void bindRow(std::string_view name)
{
    // The branch not taken is discarded without being instantiated. This matters for const
    // members, which have no TextViewCall definition and would not compile if both branches were
    // built.
    if constexpr (takesText(Member))
        g_lua.bindGlobalTableFunction(kTable, name, TextViewCall<Member>{});
    else
        g_lua.bindScriptSingletonMethod(kTable, name, Member, &g_game);
}

// The walk path and the daily reward choices leave out the entries that do not read.
void autoWalk(const gamescript::DirectionList& path, const Position& start) { g_game.autoWalk(path.directions, start); }
// Takes the list type the script layer can read and passes on only its entries. With three choices
// of which one does not read, the game receives two, so the count can be smaller than the
// script's.
void requestGetRewardDaily(uint8_t bonusShrine, const gamescript::RewardChoices& choices)
{
    g_game.requestGetRewardDaily(bonusShrine, choices.entries);
}

} // namespace

// Called once the world tables are in place and before any class is registered. The rows may still
// mention class types, because a value is converted only when a script makes the call.
void clientbindings::registerGame()
{
    using G = Game;
    // Comes before the rows, as each of them adds its function to this table by name.
    g_lua.createGlobalTable(kTable);
    // Session, movement, things, combat, speech, party, outfit, VIPs, modes, trade, reports.
    bindRow<&G::loginWorld>("loginWorld");
    bindRow<&G::playRecord>("playRecord");
    bindRow<&G::cancelLogin>("cancelLogin");
    bindRow<&G::forceLogout>("forceLogout");
    bindRow<&G::safeLogout>("safeLogout");
    bindRow<&G::walk>("walk");
    // Bound by hand because the script's path arrives as a DirectionList, while the member takes
    // the plain directions inside it. The free function already uses g_game, so no object is
    // passed.
    g_lua.bindGlobalTableFunction(kTable, "autoWalk", &autoWalk);
    bindRow<&G::forceWalk>("forceWalk");
    bindRow<&G::turn>("turn");
    bindRow<&G::stop>("stop");
    bindRow<&G::look>("look");
    bindRow<&G::move>("move");
    bindRow<&G::moveToParentContainer>("moveToParentContainer");
    bindRow<&G::rotate>("rotate");
    bindRow<&G::wrap>("wrap");
    bindRow<&G::use>("use");
    bindRow<&G::useWith>("useWith");
    bindRow<&G::useInventoryItem>("useInventoryItem");
    bindRow<&G::useInventoryItemWith>("useInventoryItemWith");
    bindRow<&G::findItemInContainers>("findItemInContainers");
    bindRow<&G::open>("open");
    bindRow<&G::openParent>("openParent");
    bindRow<&G::close>("close");
    bindRow<&G::refreshContainer>("refreshContainer");
    bindRow<&G::attack>("attack");
    bindRow<&G::cancelAttack>("cancelAttack");
    bindRow<&G::follow>("follow");
    bindRow<&G::cancelFollow>("cancelFollow");
    bindRow<&G::cancelAttackAndFollow>("cancelAttackAndFollow");
    bindRow<&G::talk>("talk");
    bindRow<&G::talkChannel>("talkChannel");
    bindRow<&G::talkPrivate>("talkPrivate");
    bindRow<&G::openPrivateChannel>("openPrivateChannel");
    bindRow<&G::requestChannels>("requestChannels");
    bindRow<&G::joinChannel>("joinChannel");
    bindRow<&G::leaveChannel>("leaveChannel");
    bindRow<&G::closeNpcChannel>("closeNpcChannel");
    bindRow<&G::openOwnChannel>("openOwnChannel");
    bindRow<&G::inviteToOwnChannel>("inviteToOwnChannel");
    bindRow<&G::excludeFromOwnChannel>("excludeFromOwnChannel");
    bindRow<&G::partyInvite>("partyInvite");
    bindRow<&G::partyJoin>("partyJoin");
    bindRow<&G::partyRevokeInvitation>("partyRevokeInvitation");
    bindRow<&G::partyPassLeadership>("partyPassLeadership");
    bindRow<&G::partyLeave>("partyLeave");
    bindRow<&G::partyShareExperience>("partyShareExperience");
    bindRow<&G::sendPartyAnalyzerReset>("sendPartyAnalyzerReset");
    bindRow<&G::sendPartyAnalyzerPriceType>("sendPartyAnalyzerPriceType");
    bindRow<&G::sendPartyAnalyzerPriceValue>("sendPartyAnalyzerPriceValue");
    bindRow<&G::requestOutfit>("requestOutfit");
    bindRow<&G::changeOutfit>("changeOutfit");
    bindRow<&G::addVip>("addVip");
    bindRow<&G::removeVip>("removeVip");
    bindRow<&G::editVip>("editVip");
    bindRow<&G::editVipGroups>("editVipGroups");
    bindRow<&G::setChaseMode>("setChaseMode");
    bindRow<&G::setFightMode>("setFightMode");
    bindRow<&G::setPVPMode>("setPVPMode");
    bindRow<&G::setSafeFight>("setSafeFight");
    bindRow<&G::getChaseMode>("getChaseMode");
    bindRow<&G::getFightMode>("getFightMode");
    bindRow<&G::getPVPMode>("getPVPMode");
    bindRow<&G::getUnjustifiedPoints>("getUnjustifiedPoints");
    bindRow<&G::getOpenPvpSituations>("getOpenPvpSituations");
    bindRow<&G::isSafeFight>("isSafeFight");
    bindRow<&G::inspectNpcTrade>("inspectNpcTrade");
    bindRow<&G::buyItem>("buyItem");
    bindRow<&G::sellItem>("sellItem");
    bindRow<&G::closeNpcTrade>("closeNpcTrade");
    bindRow<&G::requestTrade>("requestTrade");
    bindRow<&G::inspectTrade>("inspectTrade");
    bindRow<&G::acceptTrade>("acceptTrade");
    bindRow<&G::rejectTrade>("rejectTrade");
    bindRow<&G::openRuleViolation>("openRuleViolation");
    bindRow<&G::closeRuleViolation>("closeRuleViolation");
    bindRow<&G::cancelRuleViolation>("cancelRuleViolation");
    bindRow<&G::reportBug>("reportBug");
    bindRow<&G::reportRuleViolation>("reportRuleViolation");
    bindRow<&G::debugReport>("debugReport");
    bindRow<&G::editText>("editText");
    bindRow<&G::editList>("editList");
    bindRow<&G::requestQuestLog>("requestQuestLog");
    bindRow<&G::requestQuestLine>("requestQuestLine");
    bindRow<&G::equipItem>("equipItem");
    bindRow<&G::equipItemId>("equipItemId");
    bindRow<&G::mount>("mount");
    bindRow<&G::requestItemInfo>("requestItemInfo");
    bindRow<&G::ping>("ping");
    bindRow<&G::setPingDelay>("setPingDelay");
    bindRow<&G::changeMapAwareRange>("changeMapAwareRange");
    bindRow<&G::canReportBugs>("canReportBugs");
    bindRow<&G::canExivaOptions>("canExivaOptions");
    bindRow<&G::sendExivaOptions>("sendExivaOptions");
    bindRow<&G::isOnline>("isOnline");
    bindRow<&G::isLogging>("isLogging");
    bindRow<&G::isDead>("isDead");
    bindRow<&G::isAttacking>("isAttacking");
    bindRow<&G::isFollowing>("isFollowing");
    bindRow<&G::isConnectionOk>("isConnectionOk");
    bindRow<&G::getPing>("getPing");
    // Scripts look functions up by this string, spelling included. The native member can be
    // renamed alone, but changing the string leaves existing scripts calling a nil value.
    bindRow<&G::getRecivedPacketsCount>("getRecivedPacketsCount");
    bindRow<&G::getRecivedPacketsSize>("getRecivedPacketsSize");
    // State, versions, features and the game services. A lookup plants no entry for an id without an
    // open container, so a script probing ids leaves the session's container map as it was.
    bindRow<&G::findContainer>("getContainer");
    bindRow<&G::getContainers>("getContainers");
    bindRow<&G::getVips>("getVips");
    bindRow<&G::getAttackingCreature>("getAttackingCreature");
    bindRow<&G::getFollowingCreature>("getFollowingCreature");
    bindRow<&G::getServerBeat>("getServerBeat");
    bindRow<&G::getLocalPlayer>("getLocalPlayer");
    // The class ProtocolGame is registered after this table, so the object returned here is usable
    // in scripts only once the whole registration has run.
    bindRow<&G::getProtocolGame>("getProtocolGame");
    bindRow<&G::getProtocolVersion>("getProtocolVersion");
    bindRow<&G::setProtocolVersion>("setProtocolVersion");
    bindRow<&G::getClientVersion>("getClientVersion");
    bindRow<&G::setClientVersion>("setClientVersion");
    bindRow<&G::setCustomOs>("setCustomOs");
    bindRow<&G::getOs>("getOs");
    bindRow<&G::getCharacterName>("getCharacterName");
    bindRow<&G::getWorldName>("getWorldName");
    bindRow<&G::getGMActions>("getGMActions");
    bindRow<&G::getFeature>("getFeature");
    bindRow<&G::setFeature>("setFeature");
    bindRow<&G::enableFeature>("enableFeature");
    bindRow<&G::disableFeature>("disableFeature");
    bindRow<&G::isGM>("isGM");
    bindRow<&G::answerModalDialog>("answerModalDialog");
    bindRow<&G::browseField>("browseField");
    bindRow<&G::seekInContainer>("seekInContainer");
    bindRow<&G::buyStoreOffer>("buyStoreOffer");
    bindRow<&G::sendRequestStoreSearch>("sendRequestStoreSearch");
    bindRow<&G::sendRequestStoreOfferById>("sendRequestStoreOfferById");
    bindRow<&G::sendRequestStorePremiumBoost>("sendRequestStorePremiumBoost");
    bindRow<&G::sendRequestUsefulThings>("sendRequestUsefulThings");
    bindRow<&G::sendRequestStoreHome>("sendRequestStoreHome");
    bindRow<&G::requestTransactionHistory>("requestTransactionHistory");
    bindRow<&G::requestStoreOffers>("requestStoreOffers");
    bindRow<&G::openStore>("openStore");
    bindRow<&G::transferCoins>("transferCoins");
    bindRow<&G::openTransactionHistory>("openTransactionHistory");
    bindRow<&G::leaveMarket>("leaveMarket");
    bindRow<&G::browseMarket>("browseMarket");
    bindRow<&G::createMarketOffer>("createMarketOffer");
    bindRow<&G::cancelMarketOffer>("cancelMarketOffer");
    bindRow<&G::acceptMarketOffer>("acceptMarketOffer");
    bindRow<&G::preyAction>("preyAction");
    // The same member is bound again further down under another name, so a change to its
    // parameters alters both script functions.
    bindRow<&G::preyRequest>("preyRequest");
    bindRow<&G::bountyTaskAction>("bountyTaskAction");
    bindRow<&G::weeklyTaskAction>("weeklyTaskAction");
    bindRow<&G::taskHuntingShopRequest>("taskHuntingShopRequest");
    bindRow<&G::taskHuntingShopPurchase>("taskHuntingShopPurchase");
    bindRow<&G::bountyTalismanUpgrade>("bountyTalismanUpgrade");
    bindRow<&G::bountyPreferredAction>("bountyPreferredAction");
    bindRow<&G::soulsealFightAction>("soulsealFightAction");
    // The portable forge opens with the prey request's message.
    bindRow<&G::preyRequest>("openPortableForgeRequest");
    bindRow<&G::forgeRequest>("forgeRequest");
    bindRow<&G::sendForgeBrowseHistoryRequest>("sendForgeBrowseHistoryRequest");
    bindRow<&G::applyImbuement>("applyImbuement");
    bindRow<&G::clearImbuement>("clearImbuement");
    bindRow<&G::closeImbuingWindow>("closeImbuingWindow");
    bindRow<&G::selectImbuementItem>("selectImbuementItem");
    bindRow<&G::selectImbuementScroll>("selectImbuementScroll");
    bindRow<&G::isUsingProtobuf>("isUsingProtobuf");
    bindRow<&G::enableTileThingLuaCallback>("enableTileThingLuaCallback");
    bindRow<&G::isTileThingLuaCallbackEnabled>("isTileThingLuaCallbackEnabled");
    bindRow<&G::stashWithdraw>("stashWithdraw");
    bindRow<&G::stashStowItem>("stashStowItem");
    bindRow<&G::requestHighscore>("requestHighscore");
    bindRow<&G::imbuementDurations>("imbuementDurations");
    bindRow<&G::requestBless>("requestBless");
    bindRow<&G::sendQuickLoot>("sendQuickLoot");
    bindRow<&G::requestQuickLootBlackWhiteList>("requestQuickLootBlackWhiteList");
    bindRow<&G::openContainerQuickLoot>("openContainerQuickLoot");
    bindRow<&G::sendGmTeleport>("sendGmTeleport");
    bindRow<&G::inspectionNormalObject>("inspectionNormalObject");
    bindRow<&G::inspectionObject>("inspectionObject");
    bindRow<&G::inspectCharacter>("inspectCharacter");
    bindRow<&G::requestBestiary>("requestBestiary");
    bindRow<&G::requestBestiaryOverview>("requestBestiaryOverview");
    bindRow<&G::requestBestiarySearch>("requestBestiarySearch");
    // Lua names are case-sensitive, so the capital letter is part of what scripts must write.
    bindRow<&G::BuyCharmRune>("BuyCharmRune");
    bindRow<&G::requestCharacterInfo>("requestCharacterInfo");
    bindRow<&G::requestBosstiaryInfo>("requestBosstiaryInfo");
    bindRow<&G::requestBossSlootInfo>("requestBossSlootInfo");
    bindRow<&G::requestBossSlotAction>("requestBossSlotAction");
    bindRow<&G::sendStatusTrackerBestiary>("sendStatusTrackerBestiary");
    bindRow<&G::sendCyclopediaHouseAuction>("sendCyclopediaHouseAuction");
    bindRow<&G::getWalkMaxSteps>("getWalkMaxSteps");
    bindRow<&G::setWalkMaxSteps>("setWalkMaxSteps");
    bindRow<&G::sendOpenRewardWall>("sendOpenRewardWall");
    bindRow<&G::requestOpenRewardHistory>("requestOpenRewardHistory");
    // Uses the free function above for the same reason as autoWalk: bindRow would expose the
    // member's own list type and skip the reader that drops unreadable choices.
    g_lua.bindGlobalTableFunction(kTable, "requestGetRewardDaily", &requestGetRewardDaily);
    bindRow<&G::sendRequestTrackerQuestLog>("sendRequestTrackerQuestLog");
    bindRow<&G::openWheel>("openWheel");
    bindRow<&G::sendApplyWheelPoints>("sendApplyWheelPoints");
    bindRow<&G::gemAction>("gemAction");
    bindRow<&G::sendWeaponProficiencyAction>("sendWeaponProficiencyAction");
    bindRow<&G::sendWeaponProficiencyApply>("sendWeaponProficiencyApply");
    bindRow<&G::sendStartOfflineTraining>("sendStartOfflineTraining");
    bindRow<&G::sendTutorialChangeVocation>("sendTutorialChangeVocation");
}
