// Script values read as positions, lights and outfits: only tables convert, and a field inside never fails (a
// missing or non-numeric one reads 0). Found by the call bodies through the types' own namespace.
#pragma once

#include "client/light.h"
#include "client/world/outfit.h"
#include "client/world/position.h"

// Fields x, y and z (low 8 bits), read through metatables; no validity check, {} gives (0, 0, 0).
bool luavalue_cast(int index, Position& position);
// Fields color, then intensity, each by the integer rule and kept to 8 bits; only tables convert.
bool luavalue_cast(int index, Light& light);
// From the default outfit (category 4, colours white): type, auxType, then addons, the four colour
// indices, mount, familiar, and wings, effects, auras and shaders, each keyed part only while the
// session's game has the feature that brings it. The category is never read.
bool luavalue_cast(int index, Outfit& outfit);
