// Script forms of the client's value types, as bound functions return them and as script events
// receive them: one writer per type, each pushing one value and returning 1. Include this header
// before code that pushes these types (bindings, event raisers).
#pragma once

#include "client/light.h"
#include "script/luainterface.h"

// {color, intensity}: the colour index first, then the intensity.
int pushScriptValue(const Light& light);
