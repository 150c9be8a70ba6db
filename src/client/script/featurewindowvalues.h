// Script forms of the task board's soulseals, the forge's records and the imbuing window's records.
// Include this header before code that raises events carrying them.
#pragma once

#include "client/game/forgedata.h"
#include "client/game/imbuement.h"
#include "client/game/taskboard.h"

// {name, raceId, soulsealPoints, category, done (boolean), outfit (outfit table)}.
int pushScriptValue(const SoulsealEntry& entry);
// The array of its entries, as the array of SoulsealEntry would be.
int pushScriptValue(const SoulsealList& list);

int pushScriptValue(const ForgeItemEntry& entry);
// {tier, price}: the price whole, as every 64-bit amount reaches scripts.
int pushScriptValue(const ForgeTierPrice& price);
int pushScriptValue(const ForgeClassPrice& price);
int pushScriptValue(const ForgeFusionGrade& grade);
int pushScriptValue(const ForgeTransferEntry& entry);
// The convergence dust keys only exist when the forge has convergence.
int pushScriptValue(const ForgeConfigData& data);
int pushScriptValue(const ForgeOpenData& data);
int pushScriptValue(const ForgeResultData& data);
int pushScriptValue(const ForgeHistoryEntry& entry);

// The group index stays out; "sources" is an array of {item, description}.
int pushScriptValue(const Imbuement& imbuement);
// "slots" holds each filled slot at its index + 1.
int pushScriptValue(const ImbuementTrackerEntry& entry);
