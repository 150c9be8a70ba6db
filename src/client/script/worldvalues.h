// Script forms of the world's value types: a position as {x, y, z} (nil for the invalid position)
// and an outfit as a keyed table whose optional keys follow the session's game features.
#pragma once

#include "client/world/outfit.h"
#include "client/world/position.h"

int pushScriptValue(const Position& position);
int pushScriptValue(const Outfit& outfit);
