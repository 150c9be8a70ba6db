// Script form of the wheel window's record. Include this header before code that raises events
// carrying it.
#pragma once

#include "client/game/wheeldata.h"

// {gemID, locked, gemDomain, gemType, lesserBonus, regularBonus, supremeBonus}, all numbers.
int pushScriptValue(const WheelGem& gem);
// Seven values, one per member in member order: an event receives them as seven arguments.
int pushScriptValue(const WheelGemData& data);
