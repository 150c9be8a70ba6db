// Combat, cooldown, walk and world messages: the server cancels the target, reports cooldowns, sets
// the combat modes, refuses a step, reports unjustified points and open PVP situations, and tells the
// world's time.
#include "client/protocol/protocolgame.h"

#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/script/gamevalues.h"
#include "client/world/localplayer.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

namespace {

constexpr uint8_t kFeatureUnjustifiedPoints = 68;
constexpr uint8_t kFeatureU16SpellIds = 91;
constexpr uint16_t kClientLastIgnoredListTrailer = 1096;
constexpr uint16_t kClientCancelTargetTrailer = 1530;

// The player's own counters change only for a live player on a live connection; anything else is a
// late message of a session that is ending.
bool playerStateApplies()
{
    const ProtocolGamePtr& protocol = g_game.getProtocolGame();
    return g_game.isOnline() && g_game.getLocalPlayer() && !g_game.isDead() && protocol && protocol->isConnected();
}

} // namespace

void ProtocolGame::parseIgnoredByteList(InputMessage& msg)
{
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i)
        msg.getU8();
    if (g_game.getClientVersion() <= kClientLastIgnoredListTrailer)
        msg.getU8();
}

void ProtocolGame::parseCancelTarget(InputMessage& msg)
{
    const uint32_t sequence = g_game.getFeature(Vsk::GameAttackSequence) ? msg.getU32() : 0;
    if (g_game.getClientVersion() >= kClientCancelTargetTrailer)
        msg.getU32();
    // A target that has left the map is no attack to cancel.
    if (!g_game.isAttacking())
        return;
    // A sequence other than the last one sent answers an attack the player has already replaced.
    if (sequence != 0 && sequence != g_game.getAttackSequence())
        return;
    g_game.cancelAttack();
}

void ProtocolGame::parseSpellCooldown(InputMessage& msg)
{
    const uint16_t spellId = g_game.getFeature(kFeatureU16SpellIds) ? msg.getU16() : msg.getU8();
    const uint32_t time = msg.getU32();
    gameevents::onSpellCooldown(spellId, time);
}

void ProtocolGame::parseSpellGroupCooldown(InputMessage& msg)
{
    const uint8_t groupId = msg.getU8();
    const uint32_t time = msg.getU32();
    gameevents::onSpellGroupCooldown(groupId, time);
}

void ProtocolGame::parseMultiUseCooldown(InputMessage& msg)
{
    const uint32_t time = msg.getU32();
    gameevents::onMultiUseCooldown(time);
}

void ProtocolGame::parsePlayerModes(InputMessage& msg)
{
    uint8_t fightMode = g_game.getFightMode();
    if (!g_game.getFeature(Vsk::GameCombatModesWithoutFightMode))
        fightMode = msg.getU8();
    const uint8_t chaseMode = msg.getU8();
    const bool safeFight = msg.getU8() != 0;
    uint8_t pvpMode = 0;
    if (g_game.getFeature(Vsk::GameCombatModesWithoutFightMode) || g_game.getFeature(Vsk::GamePVPMode))
        pvpMode = msg.getU8();
    g_game.processPlayerModes(fightMode, chaseMode, safeFight, pvpMode);
}

void ProtocolGame::parseCancelWalk(InputMessage& msg)
{
    const uint8_t direction = msg.getU8();
    // Held across the call: "onCancelWalk" may end the session.
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    if (player)
        player->cancelWalk(direction);
}

void ProtocolGame::parseUnjustifiedPoints(InputMessage& msg)
{
    UnjustifiedPoints points;
    points.killsDay = msg.getU8();
    points.killsDayRemaining = msg.getU8();
    points.killsWeek = msg.getU8();
    points.killsWeekRemaining = msg.getU8();
    points.killsMonth = msg.getU8();
    points.killsMonthRemaining = msg.getU8();
    points.skullTime = msg.getU8();
    if (!playerStateApplies() || !g_game.getFeature(kFeatureUnjustifiedPoints))
        return;
    if (points == g_game.getUnjustifiedPoints())
        return;
    g_game.setUnjustifiedPoints(points);
    gameevents::onUnjustifiedPointsChange(points);
}

void ProtocolGame::parsePvpSituations(InputMessage& msg)
{
    const uint8_t openSituations = msg.getU8();
    if (!playerStateApplies() || openSituations == g_game.getOpenPvpSituations())
        return;
    g_game.setOpenPvpSituations(openSituations);
    gameevents::onOpenPvpSituationsChange(openSituations);
}

void ProtocolGame::parseWorldTime(InputMessage& msg)
{
    const uint8_t hour = msg.getU8();
    const uint8_t minute = msg.getU8();
    gameevents::onChangeWorldTime(hour, minute);
}
