// Script forms of the party analyzer's records. Include this header before code that raises events
// carrying them.
#pragma once

#include "client/game/trackerdata.h"

// {memberID, highlight, loot, supply, damage, healing}: the totals whole, as every 64-bit amount
// reaches scripts.
int pushScriptValue(const PartyMemberEntry& entry);
// {memberID, memberName}.
int pushScriptValue(const PartyMemberName& entry);
