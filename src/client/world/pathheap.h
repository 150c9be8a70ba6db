// The open list of the path searches: a binary min-heap with its own sift operations. Entries of
// the asynchronous search and the flood are nodes whose f may drop while they sit in the heap,
// which std::push_heap/pop_heap forbid; and these sifts settle ties between equal routes the same
// way every time.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace pathfinding {

// KeyOf(entry) gives the float the heap orders by. kKeyInEntry says that it is read from the entry
// itself: then both children's keys are at hand, and the smaller child is taken by an index sum, a
// choice the branch predictor could only guess; a key behind a pointer is better left to the branch.
template <class Entry, class KeyOf, bool kKeyInEntry = false>
class PathHeap
{
public:
    explicit PathHeap(KeyOf keyOf = KeyOf()) : m_keyOf(keyOf) {}

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    void reserve(size_t count) { m_entries.reserve(count); }

    // Appends, then moves up while strictly smaller than the parent. Kept in the search loop: the new
    // key's first comparison waits on its computation, which the call would only lengthen.
    [[gnu::always_inline]] void push(Entry entry)
    {
        const float key = m_keyOf(entry);
        size_t index = m_entries.size();
        m_entries.emplace_back();
        while (index > 0) {
            const size_t parent = (index - 1) / 2;
            if (!(key < m_keyOf(m_entries[parent])))
                break;
            m_entries[index] = std::move(m_entries[parent]);
            index = parent;
        }
        m_entries[index] = std::move(entry);
    }

    // Takes the root; the hole goes down to the bottom towards the smaller child (the right one on a
    // tie), the former last entry fills it and moves up.
    Entry pop()
    {
        Entry top = std::move(m_entries.front());
        Entry last = std::move(m_entries.back());
        m_entries.pop_back();
        const size_t length = m_entries.size();
        if (length == 0)
            return top;
        size_t hole = 0;
        for (;;) {
            const size_t left = 2 * hole + 1;
            const size_t right = left + 1;
            size_t child;
            if (right < length) {
                if constexpr (kKeyInEntry)
                    child = left + static_cast<size_t>(!(m_keyOf(m_entries[left]) < m_keyOf(m_entries[right])));
                else
                    child = m_keyOf(m_entries[left]) < m_keyOf(m_entries[right]) ? left : right;
            }
            else if (left < length)
                child = left;
            else
                break;
            m_entries[hole] = std::move(m_entries[child]);
            hole = child;
        }
        m_entries[hole] = std::move(last);
        siftUp(hole);
        return top;
    }

private:
    void siftUp(size_t index)
    {
        Entry moving = std::move(m_entries[index]);
        const float key = m_keyOf(moving);
        while (index > 0) {
            const size_t parent = (index - 1) / 2;
            if (!(key < m_keyOf(m_entries[parent])))
                break;
            m_entries[index] = std::move(m_entries[parent]);
            index = parent;
        }
        m_entries[index] = std::move(moving);
    }

    std::vector<Entry> m_entries;
    KeyOf m_keyOf;
};

} // namespace pathfinding
