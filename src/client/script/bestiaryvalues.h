// Script forms of the bestiary's, the charms' and the bosstiary's records: keyed tables, lists as
// arrays from 1. 64-bit amounts arrive whole; the u32 values scripts read as signed arrive signed.
#pragma once

#include "client/game/bestiaryrecords.h"

int pushScriptValue(const BestiaryRace& race);
int pushScriptValue(const BestiaryOverviewMonster& monster);
int pushScriptValue(const CharmEntry& charm);
int pushScriptValue(const BestiaryCharmsData& data);
int pushScriptValue(const BosstiaryData& boss);
int pushScriptValue(const BosstiarySlotEntry& entry);
// A slot whose entry is absent has no data key at all.
int pushScriptValue(const BosstiarySlotsData& data);
int pushScriptValue(const BossCooldownEntry& entry);
