// The node store of the path searches: one cell per position of the searched floor, kept in 32 × 32
// pages laid over the map's own tile blocks. A search keeps coming back to the cells around its
// frontier, so nearly every lookup is an index into a page that a small direct-mapped cache already
// holds; a page costs nothing until a cell of it is touched, and the plane has no bounds.
// Owned by the one search (and thread) that made it.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pathfinding {

struct NoPageData
{};

// Cell must be trivially value-initialisable: a new page's cells are all zero, the "untouched" state.
// PageData is whatever a search wants to remember once per page (the map's tile block, say).
// A search whose fill judges every cell of a new page before any is read asks for unzeroed pages
// (kZeroed false), and so writes each page once instead of twice.
template <class Cell, class PageData = NoPageData, bool kZeroed = true>
class PathGrid
{
public:
    static constexpr int kShift = 5;
    static constexpr int kSize = 1 << kShift;

    struct Page
    {
        std::array<Cell, kSize * kSize> cells;
        // Page coordinates: x >> kShift, y >> kShift of every cell in it.
        int32_t column = 0;
        int32_t row = 0;
        PageData data{};

        Cell& cell(int32_t x, int32_t y) { return cells[((y & (kSize - 1)) << kShift) | (x & (kSize - 1))]; }
    };

    PathGrid() { m_cache.fill({kNoKey, nullptr}); }

    // The page of (x, y), made on first use. Pages keep their address for the grid's life.
    Page& pageOf(int32_t x, int32_t y)
        requires kZeroed
    {
        return pageOf(x, y, [](Page&) {});
    }

    // As above; a page made by this call is first given to fill(Page&), which may set every cell at
    // once (a search that judges a whole page in one sweep over memory laid out the same way).
    template <class Fill>
    Page& pageOf(int32_t x, int32_t y, Fill&& fill)
    {
        const int32_t column = x >> kShift;
        const int32_t row = y >> kShift;
        CacheSlot& slot = m_cache[static_cast<size_t>((column & (kCacheSide - 1)) | ((row & (kCacheSide - 1)) * kCacheSide))];
        if (slot.key == keyOf(column, row)) [[likely]]
            return *slot.page;
        return refill(slot, column, row, fill);
    }

    Cell& at(int32_t x, int32_t y)
        requires kZeroed
    {
        return pageOf(x, y).cell(x, y);
    }
    template <class Fill>
    Cell& at(int32_t x, int32_t y, Fill&& fill)
    {
        return pageOf(x, y, fill).cell(x, y);
    }

    size_t pageCount() const { return m_pages.size(); }

private:
    static uint64_t keyOf(int32_t column, int32_t row)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32) | static_cast<uint32_t>(row);
    }

    template <class Fill>
    [[gnu::noinline]] Page& refill(auto& slot, int32_t column, int32_t row, Fill& fill)
    {
        std::unique_ptr<Page>& owned = m_pages[keyOf(column, row)];
        if (!owned) {
            if constexpr (kZeroed)
                owned = std::make_unique<Page>();
            else
                owned = std::make_unique_for_overwrite<Page>();
            owned->column = column;
            owned->row = row;
            fill(*owned);
        }
        slot = {keyOf(column, row), owned.get()};
        return *owned;
    }

    // Pages around a point never share a slot: 8 × 8 pages is a 256-tile square.
    static constexpr int32_t kCacheSide = 8;
    // No page has this key: a column is a coordinate shifted right, far below 2^31 - 1.
    static constexpr uint64_t kNoKey = 0x7FFFFFFFull << 32;

    struct CacheSlot
    {
        uint64_t key;
        Page* page;
    };

    std::array<CacheSlot, kCacheSide * kCacheSide> m_cache;
    absl::flat_hash_map<uint64_t, std::unique_ptr<Page>> m_pages;
};

} // namespace pathfinding
