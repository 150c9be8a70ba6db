// Script forms of the session's records: the unjustified points and the NPC chat window as keyed tables.
#pragma once

#include "client/game/npcchatwindow.h"
#include "client/game/unjustifiedpoints.h"

int pushScriptValue(const UnjustifiedPoints& points);

// {npcIds = {id...}, buttons = {{id = n, text = s}...}}: "npcIds" set first, as scripts list them.
int pushScriptValue(const NpcChatWindowData& data);
