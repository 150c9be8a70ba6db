// Script forms of the thing-type records: market data and NPC offers as
// keyed tables (a list of offers becomes an array of them through the generic list push).
#pragma once

#include "client/script/valuewriters.h"
#include "client/things/thingtype.h"

int pushScriptValue(const MarketData& market);
int pushScriptValue(const NPCData& offer);
