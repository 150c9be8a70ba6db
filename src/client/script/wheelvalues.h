// Script form of the wheel's revealed gems. Include this header before code that raises events
// carrying them.
#pragma once

#include "client/game/wheeldata.h"

// {gemID, locked, gemDomain, gemType, lesserBonus, regularBonus, supremeBonus}.
int pushScriptValue(const WheelGemData& gem);
