// Script forms of the reward wall's daily choices and the blessings dialog. Include this header
// before code that raises events carrying them.
#pragma once

#include "client/game/rewarddata.h"

int pushScriptValue(const DailyRewardSelectable& item);
int pushScriptValue(const DailyRewardBundleItem& item);
// {redeemMode, itemsToSelect, selectableItems, bundleItems}.
int pushScriptValue(const DailyRewardItems& items);
int pushScriptValue(const DailyRewardBonus& bonus);
// {days, freeRewards, premiumRewards, bonuses, maxUnlockableDragons}.
int pushScriptValue(const DailyRewardData& data);
int pushScriptValue(const BlessEntry& entry);
int pushScriptValue(const BlessLogEntry& entry);
// {totalBless, blesses, premium ... aol, logs}.
int pushScriptValue(const BlessDialogData& data);
