// Script forms of the session's records: the unjustified points, the NPC chat window, a VIP entry and
// one monster's bestiary record.
#pragma once

#include "client/game/bestiarymonsterdata.h"
#include "client/game/npcchatwindow.h"
#include "client/game/unjustifiedpoints.h"
#include "client/game/vipentry.h"

int pushScriptValue(const UnjustifiedPoints& points);

// {npcIds = {id...}, buttons = {{id = n, text = s}...}}: "npcIds" set first, as scripts list them.
int pushScriptValue(const NpcChatWindowData& data);
// An array of the six values in order, the group ids an array of their own.
int pushScriptValue(const VipEntry& entry);
// A keyed table; the combat keys appear from level 2 and the combat data from level 3, the levels at
// which the player has unlocked them.
int pushScriptValue(const BestiaryMonsterData& data);
