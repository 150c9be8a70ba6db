// The network layer's script event seam; empty until the script engine fills it.
#include "net/scriptevents.h"

NetScriptEvents g_netScriptEvents;
