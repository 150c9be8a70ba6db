// The events of the asset loaders and the game session on g_sprites, g_things and g_game: the login
// sequence, the connection, world and light, map knowledge, the player's modes, movement, targets,
// death, cooldowns and the server's client events. One raiser per event (see eventraiser.h).
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "client/game/unjustifiedpoints.h"
#include "client/light.h"
#include "client/script/eventraiser.h"
#include "client/script/gamevalues.h"
#include "client/world/creature.h"
#include "client/world/localplayer.h"

namespace spriteevents {
using namespace clientevents;
// Raises the loaders' and the session's events as calls into script tables. The raisers pass
// __func__ as the event name, so a function's own name is the name scripts handle: renaming one
// silently renames the event. Sprite and thing events name their global table directly, while the
// session's events go through raiseGame. Arguments reach the handler by position in the order
// written in the call, and overloads of one name raise the same event with different argument
// lists.
inline void onLoadSpr(const Text& file) { g_lua.callGlobalField("g_sprites", __func__, file); }
inline void onLoadZRVSpr(const Text& file) { g_lua.callGlobalField("g_sprites", __func__, file); }
} // namespace spriteevents

namespace thingevents {
using namespace clientevents;
// The string literal chooses the table that receives the event, not the namespace; moving the
// function elsewhere would leave its target unchanged.
inline void onLoadDat(const Text& file) { g_lua.callGlobalField("g_things", __func__, file); }
} // namespace thingevents

namespace gameevents {
using namespace clientevents;

// An outfit window list entry: {id, name} and the wider forms of the outfits and the mounts.
using OutfitEntries = std::vector<std::tuple<uint16_t, std::string, uint8_t, uint8_t>>;
using MountEntries = std::vector<std::tuple<uint16_t, std::string, uint8_t>>;
using NamedEntries = std::vector<std::tuple<uint16_t, std::string>>;

// Login sequence and game connection.
inline void onPendingGame() { raiseGame(__func__); }
inline void onLogin() { raiseGame(__func__); }
inline void onEnterGame() { raiseGame(__func__); }
inline void onGameStart() { raiseGame(__func__); }
inline void onGameEnd() { raiseGame(__func__); }
inline void onConnectionFailing(Bool failing) { raiseGame(__func__, failing); }
inline void onPing() { raiseGame(__func__); }
inline void onUpdateNeeded(const Text& text) { raiseGame(__func__, text); }
inline void onLoginError(const Text& message) { raiseGame(__func__, message); }
inline void onLoginAdvice(const Text& message) { raiseGame(__func__, message); }
inline void onLoginWait(const Text& message, U8 time) { raiseGame(__func__, message, time); }
inline void onSessionEnd(U8 reason) { raiseGame(__func__, reason); }
// The code comes before the message here, while onLoginWait puts its message first, so a handler
// cannot be shared between them as it stands.
inline void onServerError(U8 code, const Text& message) { raiseGame(__func__, code, message); }
inline void onProtocolVersionChange(U16 version) { raiseGame(__func__, version); }
// Carries the same single number as onProtocolVersionChange; only the event name tells a handler
// which version changed.
inline void onClientVersionChange(U16 version) { raiseGame(__func__, version); }

// World, map and light.
inline void onMapDescription() { raiseGame(__func__); }
inline void onMapKnown() { raiseGame(__func__); }
// The new position goes out before the previous one, the same order as the light and creature
// change events below.
inline void onTeleport(const LocalPlayerPtr& player, const Position& position, const Position& previous)
{
    raiseGame(__func__, player, position, previous);
}
inline void onMapChangeAwareRange(U8 width, U8 height) { raiseGame(__func__, width, height); }
inline void onChangeWorldTime(U8 hour, U8 minute) { raiseGame(__func__, hour, minute); }
inline void onWorldLightChange(const Light& light, const Light& previous) { raiseGame(__func__, light, previous); }
inline void onAddAutomapFlag(const Position& position, U8 icon, const Text& text) { raiseGame(__func__, position, icon, text); }
// Takes the same three values as onAddAutomapFlag, so a handler can find the flag it added by
// comparing them.
inline void onRemoveAutomapFlag(const Position& position, U8 icon, const Text& text) { raiseGame(__func__, position, icon, text); }

// The player, modes, targets and cooldowns.
inline void onFightModeChange(U8 mode) { raiseGame(__func__, mode); }
inline void onChaseModeChange(U8 mode) { raiseGame(__func__, mode); }
inline void onSafeFightChange(Bool on) { raiseGame(__func__, on); }
inline void onPVPModeChange(U8 mode) { raiseGame(__func__, mode); }
inline void onOpenPvpSituationsChange(U8 count) { raiseGame(__func__, count); }
inline void onWalk(U8 direction) { raiseGame(__func__, direction); }
inline void onForceWalk(U8 direction) { raiseGame(__func__, direction); }
inline void onCancelAttackAndFollow() { raiseGame(__func__); }
// Both creatures are passed so a handler can clear its mark on the previous one and set it on the
// new one without keeping its own copy.
inline void onAttackingCreatureChange(const CreaturePtr& creature, const CreaturePtr& previous)
{
    raiseGame(__func__, creature, previous);
}
inline void onFollowingCreatureChange(const CreaturePtr& creature, const CreaturePtr& previous)
{
    raiseGame(__func__, creature, previous);
}
// The parameter names give only the position; handlers rely on this order, so swapping the two
// would go unnoticed by the compiler.
inline void onDeath(U8 first, U8 second) { raiseGame(__func__, first, second); }
inline void onSpellCooldown(U16 spellId, U32 time) { raiseGame(__func__, spellId, time); }
inline void onSpellGroupCooldown(U8 group, U32 time) { raiseGame(__func__, group, time); }
inline void onMultiUseCooldown(U32 time) { raiseGame(__func__, time); }
inline void onPassiveData(U32 first, U32 second, Bool flag) { raiseGame(__func__, first, second, flag); }
inline void onPlayerHelpersUpdate(U16 helpers) { raiseGame(__func__, helpers); }
inline void onTutorialHint(U8 hintId) { raiseGame(__func__, hintId); }
inline void onGMActions(const std::vector<uint8_t>& actions) { raiseGame(__func__, actions); }
// The record reaches scripts as one keyed table, built by the UnjustifiedPoints overload of
// pushScriptValue, so handlers read points.killsDay and the like instead of separate arguments.
inline void onUnjustifiedPointsChange(const UnjustifiedPoints& points) { raiseGame(__func__, points); }
inline void onRestingAreaState(U8 first, U8 second, const Text& text) { raiseGame(__func__, first, second, text); }
// The event name has no "on" in front, because __func__ passes the function's name as it is;
// adding the prefix here would cut off handlers registered under the present name.
inline void updateInventoryItems() { raiseGame(__func__); }
// All nine arguments are passed on each call, so a list with no entries still holds its place and
// the later ones do not shift. Entries differ in width: four values for an outfit, three for a
// mount and two in the other lists, with id and name first in each.
inline void onOpenOutfitWindow(const CreaturePtr& preview, const OutfitEntries& outfits, const CreaturePtr& mountPreview,
                               const MountEntries& mounts, const NamedEntries& familiars, const NamedEntries& wings,
                               const NamedEntries& auras, const NamedEntries& effects, const NamedEntries& shaders)
{
    raiseGame(__func__, preview, outfits, mountPreview, mounts, familiars, wings, auras, effects, shaders);
}

// The server's client events: one argument list per event type, the type first.
inline void onClientEvent(U8 type, U8 value) { raiseGame(__func__, type, value); }
// Handlers receive every form under the one name onClientEvent, so they must look at the type
// before reading the second argument, which may be a number or a text.
inline void onClientEvent(U8 type, const Text& text) { raiseGame(__func__, type, text); }
inline void onClientEvent(U8 type, U16 value) { raiseGame(__func__, type, value); }
inline void onClientEvent(U8 type, U8 byte, U16 value) { raiseGame(__func__, type, byte, value); }
// Mirrors the form above with the last two arguments exchanged. The declared parameter types pick
// the overload, so a caller must pass values of the exact types, or the two numbers may reach
// scripts in the wrong order or the call may not compile.
inline void onClientEvent(U8 type, U16 value, U8 byte) { raiseGame(__func__, type, value, byte); }
inline void onClientEvent(U8 type, const Text& text, U8 byte) { raiseGame(__func__, type, text, byte); }
// The text sits between the two numbers here; the form below drops the last one, so a handler gets
// nil for its fourth argument.
inline void onClientEvent(U8 type, U16 value, const Text& text, U8 byte) { raiseGame(__func__, type, value, text, byte); }
inline void onClientEvent(U8 type, U16 value, const Text& text) { raiseGame(__func__, type, value, text); }
// Differs from the other two-argument number forms only in its parameter type; to scripts all of
// them look like a type and a number.
inline void onClientEvent(U8 type, U32 value) { raiseGame(__func__, type, value); }

} // namespace gameevents
