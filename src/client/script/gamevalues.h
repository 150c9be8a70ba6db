// Script forms of the session's records: the unjustified points, the NPC chat window, a VIP entry,
// one monster's bestiary record and the inspections of an item and of a character.
#pragma once

#include "client/game/bestiarymonsterdata.h"
#include "client/game/inspectiondata.h"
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
// {"inspectionType", "creatureId" (signed), "name", "item" (nil when empty), "imbuements",
// "descriptions" ({key = s, value = s}...)}; as an equipment entry the first key is "slot".
int pushScriptValue(const ItemDetailData& data);
// The equipment entries in the form above, the outfit as its own table.
int pushScriptValue(const CharacterInspectionData& data);
