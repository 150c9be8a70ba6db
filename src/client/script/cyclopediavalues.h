// Script forms of the cyclopedia character pages: keyed tables, lists as arrays from 1. The
// experience arrives whole; the u32 values scripts read as signed arrive signed.
#pragma once

#include "client/game/cyclopediarecords.h"

int pushScriptValue(const GeneralStatsData& data);
int pushScriptValue(const CombatStatsData& data);
int pushScriptValue(const RecentDeathEntry& entry);
int pushScriptValue(const RecentPvpKillEntry& entry);
int pushScriptValue(const ItemSummaryEntry& entry);
int pushScriptValue(const ItemSummaryData& data);
int pushScriptValue(const OutfitAppearanceEntry& entry);
int pushScriptValue(const MountAppearanceEntry& entry);
int pushScriptValue(const OtherAppearanceEntry& entry);
// Four values: the colour table, then the outfits, the mounts and the third list.
int pushScriptValue(const AppearancesData& data);

int pushScriptValue(const ElementValue& entry);
int pushScriptValue(const AccuracyValue& entry);
int pushScriptValue(const NamedValue& entry);
int pushScriptValue(const SkillValues& entry);
int pushScriptValue(const TimedEntry& entry);
int pushScriptValue(const AugmentEntry& entry);
int pushScriptValue(const OffenceStatsData& data);
int pushScriptValue(const DefenceStatsData& data);
int pushScriptValue(const MiscStatsData& data);
