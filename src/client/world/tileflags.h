// What a tile derives from its things, one bit each, so that walking, looking, shooting, path
// finding and drawing ask one bit test.
#pragma once

#include <cstdint>

enum TileFlag : uint32_t
{
    FULL_GROUND = 0x1,
    NOT_WALKABLE = 0x2,
    NOT_PATHABLE = 0x4,
    NOT_SINGLE_DIMENSION = 0x8,
    BLOCK_PROJECTILE = 0x10,
    HAS_DISPLACEMENT = 0x20,
    HAS_LIGHT = 0x200,
    TALL = 0x400,
    WIDE = 0x800,
    VERY_TALL = 0x1000,
    VERY_WIDE = 0x2000,
    LARGE_ITEM = 0x4000,
    HOOK_EAST = 0x8000,
    HOOK_SOUTH = 0x10000,
    HAS_CREATURE = 0x20000,
    HAS_COMMON_ITEM = 0x40000,
    HAS_TOP_ITEM = 0x80000,
    HAS_BOTTOM_ITEM = 0x100000,
    HAS_SINGLE_GROUND_BORDER = 0x200000,
    HAS_LARGE_GROUND_BORDER = 0x400000,
    ELEVATED_STACK = 0x800000,
    HAS_IGNORE_LOOK = 0x1000000,
    HAS_LYING_CORPSE = 0x2000000,
};

enum class TileSelectType : uint8_t
{
    NONE = 0,
    FILTERED = 1,
    NO_FILTER = 2,
};
