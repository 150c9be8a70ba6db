// The row memos of tables and row groups (see ui/uihtmlmeasure.h): what the measure of such a box
// read off each of its children, kept until that child or the children list changes.
//
// Thread ownership: logic thread only.
#include "ui/uihtmlmeasure.h"

#include <algorithm>
#include <vector>

#include "ui/uihtmllayoutstate.h"
#include "ui/uiwidget.h"

void HtmlRowMemo::Entry::resize(size_t count)
{
    for (size_t i = count; i < slots.size(); ++i)
        forget(slots[i]);
    // Those dropped were counted as not read: they are gone now.
    for (size_t i = count; i < slots.size(); ++i)
        --unknown;
    if (count > slots.size())
        unknown += count - slots.size();
    slots.resize(count);
}

void HtmlRowMemo::Entry::forget(Slot& slot)
{
    if (!slot.known)
        return;
    heights -= slot.height;
    if (slot.width == widest && atWidest > 0)
        --atWidest;
    slot.known = false;
    ++unknown;
}

void HtmlRowMemo::Entry::set(Slot& slot, int64_t width, int64_t height)
{
    forget(slot);
    --unknown;
    slot.width = width;
    slot.height = height;
    slot.known = true;
    heights += height;
    if (atWidest == 0 && widest > width)
        return;
    if (width > widest) {
        // The widest known so far; any other still counted at an old width is narrower.
        widest = width;
        atWidest = 1;
    } else if (width == widest) {
        ++atWidest;
    }
}

namespace {

using Entry = HtmlRowMemo::Entry;

absl::node_hash_map<const UIWidget*, Entry>& rowMemos() { return htmlLayoutState().rowMemos; }

void markDirty(Entry& entry, size_t position)
{
    if (position >= entry.slots.size())
        return;
    Entry::Slot& slot = entry.slots[position];
    if (slot.dirty)
        return;
    slot.dirty = true;
    entry.dirty.push_back(position);
}

} // namespace

bool hasHtmlRowMemos() { return !rowMemos().empty(); }

bool keepsHtmlRowMemoOf(const UIWidget& box) { return rowMemos().contains(&box); }

void forgetHtmlRowMemoAt(const UIWidget& box, size_t position, bool listed)
{
    auto& memos = rowMemos();
    if (memos.empty())
        return;
    const auto it = memos.find(&box);
    if (it == memos.end())
        return;
    // A child that is not listed (on its way out) has no slot of its own: the list changes anyway.
    if (!listed) {
        if (!it->second.measuring)
            memos.erase(it);
        else
            it->second.box.reset();
        return;
    }
    markDirty(it->second, position);
}

void forgetHtmlRowMemoFrom(const UIWidget& box, size_t position)
{
    auto& memos = rowMemos();
    if (memos.empty())
        return;
    const auto it = memos.find(&box);
    if (it == memos.end())
        return;
    // Children appended after the last one read are read as new ones; any other edit moves the
    // children the slots stand for.
    if (position >= it->second.slots.size())
        return;
    if (it->second.measuring)
        it->second.box.reset();
    else
        memos.erase(it);
}

void dropHtmlRowMemo(const UIWidget& box)
{
    auto& memos = rowMemos();
    if (memos.empty())
        return;
    const auto it = memos.find(&box);
    if (it == memos.end())
        return;
    if (it->second.measuring)
        it->second.box.reset();
    else
        memos.erase(it);
}

HtmlRowMemo::HtmlRowMemo(const std::shared_ptr<UIWidget>& box, bool asContent, size_t childCount)
    : m_box(box), m_key(box.get())
{
    auto& memos = rowMemos();
    const auto it = memos.find(m_key);
    if (it != memos.end()) {
        Entry& found = it->second;
        // A measure of the box reached again from its own measure reads its children afresh.
        if (found.measuring)
            return;
        const bool same = found.box.lock() == box && found.asContent == asContent && found.slots.size() <= childCount;
        if (same) {
            m_entry = &found;
            m_resumes = true;
            for (const size_t position : found.dirty)
                if (position < found.slots.size() && found.slots[position].dirty) {
                    found.slots[position].dirty = false;
                    m_visit.push_back(position);
                }
            found.dirty.clear();
            for (size_t position = found.slots.size(); position < childCount; ++position)
                m_visit.push_back(position);
            std::sort(m_visit.begin(), m_visit.end());
        } else {
            found = Entry{};
        }
    }
    if (!m_entry) {
        Entry& made = memos[m_key];
        m_entry = &made;
        m_visit.clear();
        for (size_t position = 0; position < childCount; ++position)
            m_visit.push_back(position);
    }
    m_entry->box = box;
    m_entry->asContent = asContent;
    m_entry->measuring = true;
    m_entry->resize(childCount);
}

HtmlRowMemo::~HtmlRowMemo()
{
    if (!m_entry)
        return;
    m_entry->measuring = false;
    if (m_abandoned || m_entry->box.expired())
        rowMemos().erase(m_key);
}

void HtmlRowMemo::record(size_t position, int64_t width, int64_t height, bool settled)
{
    if (!m_entry || position >= m_entry->slots.size())
        return;
    Entry::Slot& slot = m_entry->slots[position];
    m_entry->set(slot, width, height);
    // What its own measure changed is in what was read; a child that measure left waiting is read
    // again next time.
    slot.dirty = false;
    if (!settled)
        markDirty(*m_entry, position);
}

void HtmlRowMemo::abandon() { m_abandoned = true; }

bool HtmlRowMemo::totals(int64_t& maxWidth, int64_t& stackedHeight) const
{
    if (!m_entry || m_abandoned)
        return false;
    Entry& entry = *m_entry;
    if (entry.unknown > 0)
        return false;
    // The widest slot got narrower: the widest is looked for again.
    if (entry.atWidest == 0) {
        entry.widest = 0;
        for (const Entry::Slot& slot : entry.slots)
            if (slot.width > entry.widest) {
                entry.widest = slot.width;
                entry.atWidest = 1;
            } else if (slot.width == entry.widest) {
                ++entry.atWidest;
            }
    }
    maxWidth = entry.slots.empty() ? 0 : entry.widest;
    stackedHeight = entry.heights;
    return true;
}
