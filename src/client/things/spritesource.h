// A counter of sprite-source changes: every load, unload or reopen of a sprite file and every change
// of the sprite-sheet list moves it on, so a thing type that met a missing sprite knows when to try
// again.
#pragma once

#include <atomic>
#include <cstdint>

namespace spritesource {

inline std::atomic<int64_t> g_generation{0};

inline int64_t generation()
{
    return g_generation.load(std::memory_order_acquire);
}

inline void changed()
{
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace spritesource
