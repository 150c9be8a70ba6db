// Script forms of the session's records: the unjustified points as a keyed table.
#pragma once

#include "client/game/unjustifiedpoints.h"

int pushScriptValue(const UnjustifiedPoints& points);
