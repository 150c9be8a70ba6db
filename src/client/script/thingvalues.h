// Script forms of the thing-type records: market data and NPC offers as
// keyed tables (a list of offers becomes an array of them through the generic list push).
#pragma once

#include "client/script/valuewriters.h"
#include "client/things/racetype.h"
#include "client/things/thingtype.h"

int pushScriptValue(const MarketData& market);
int pushScriptValue(const NPCData& offer);
// The race's look as the outfit table ("type", "auxType", the colour indices and the feature-gated
// keys), inside {raceId, name, outfit, category, hasCategory, boss}.
int pushScriptValue(const RaceType& race);
