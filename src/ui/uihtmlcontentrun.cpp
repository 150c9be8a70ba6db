// The content runs of flow boxes (see ui/uihtmlmeasure.h): the totals of a box's measure before each
// of its first stacked children; a child that changed is read again by the next measure, and the
// run is cut back to it when it stacks otherwise, or when the children list changes.
//
// Thread ownership: logic thread only.
#include "ui/uihtmlmeasure.h"

#include <algorithm>
#include <vector>

#include "ui/uihtmllayoutstate.h"
#include "ui/uiwidget.h"

namespace {

using Entry = HtmlContentRunRecorder::Entry;

absl::node_hash_map<const UIWidget*, Entry>& contentRuns() { return htmlLayoutState().contentRuns; }

uint64_t& listEdits() { return htmlLayoutState().listEdits; }

void cutRun(Entry::Run& run, size_t position, bool listEdited)
{
    if (run.measuring && (listEdited || position < run.current))
        run.broken = true;
    if (run.points.size() > position + 1)
        run.points.resize(position + 1);
    run.rechecks.erase(run.rechecks.lower_bound(position), run.rechecks.end());
}

// The child in the slot changed as the measure reads it, and nothing of the list: the run keeps
// the children after it, which the child's totals reach while it adds what it added before.
void recheckRun(Entry::Run& run, size_t position)
{
    // A measure under way reads it on its own (or read it already, and stops adding to the run);
    // a change inside the child it is reading is part of what it reads.
    if (run.measuring) {
        if (position != run.current)
            cutRun(run, position, false);
        return;
    }
    if (position + 1 < run.points.size())
        run.rechecks.insert(position);
}

void cutRuns(const UIWidget& box, size_t position, bool listEdited)
{
    auto& runs = contentRuns();
    const auto it = runs.find(&box);
    if (it == runs.end())
        return;
    for (Entry::Run& run : it->second.runs)
        cutRun(run, position, listEdited);
    if (!it->second.measuring() && it->second.holdsNothing())
        runs.erase(it);
}

// The point in the slot is `after` now: the ones after it stand that much lower and take the widest
// row again.
void followFrom(Entry::Run& run, size_t position, const HtmlRunPoint& after)
{
    const int64_t lower = after.stackedHeight - run.points[position].stackedHeight;
    run.points[position] = after;
    for (size_t i = position + 1; i < run.points.size(); ++i) {
        HtmlRunPoint& point = run.points[i];
        point.stackedHeight += lower;
        point.maxWidth = std::max(run.points[i - 1].maxWidth, point.added);
    }
}

} // namespace

bool hasHtmlContentRuns() { return !contentRuns().empty(); }

bool keepsHtmlContentRunOf(const UIWidget& widget) { return contentRuns().contains(&widget); }

void recheckHtmlContentRunAt(const UIWidget& child, bool rowMemos)
{
    const UIWidget* box = child.m_parent.get();
    if (box && rowMemos && hasHtmlRowMemos()) {
        const bool listed = box->listsChild(child);
        forgetHtmlRowMemoAt(*box, listed ? box->slotPosition(child) : 0, listed);
    }
    if (!box || contentRuns().empty())
        return;
    // A child that is not listed (on its way out) has no place to cut at: the whole run goes.
    if (!box->listsChild(child)) {
        cutRuns(*box, 0, false);
        return;
    }
    const auto it = contentRuns().find(box);
    if (it == contentRuns().end())
        return;
    for (Entry::Run& run : it->second.runs)
        recheckRun(run, box->slotPosition(child));
}

void forgetHtmlContentRunFrom(const UIWidget& box, size_t position)
{
    ++listEdits();
    if (!contentRuns().empty())
        cutRuns(box, position, true);
}

void dropHtmlContentRun(const UIWidget& widget)
{
    auto& runs = contentRuns();
    const auto it = runs.find(&widget);
    if (it == runs.end())
        return;
    // A measure of the widget under way still holds the entry; it goes when that measure ends.
    if (it->second.measuring()) {
        it->second.box.reset();
        for (Entry::Run& run : it->second.runs)
            cutRun(run, 0, true);
        return;
    }
    runs.erase(it);
}

HtmlContentRunRecorder::HtmlContentRunRecorder(const std::shared_ptr<UIWidget>& box, bool asContent, size_t childCount)
    : m_box(box), m_key(box.get()), m_listEdits(listEdits()), m_variant(asContent ? 1 : 0)
{
    auto& runs = contentRuns();
    const auto it = runs.find(m_key);
    if (it == runs.end()) {
        m_active = true;
        return;
    }
    Entry& found = it->second;
    // An entry of a widget that died says nothing of a new one at the same address.
    if (found.box.lock() != box) {
        if (found.measuring())
            return;
        found = Entry{};
        found.box = box;
    }
    Entry::Run& run = found.runs[m_variant];
    // A measure of the box reached again from its own measure reads its children afresh.
    if (run.measuring)
        return;
    m_active = true;
    m_entry = &found;
    run.measuring = true;
    run.broken = false;
    if (run.points.empty() || run.points.size() - 1 > childCount) {
        run.points.assign(1, HtmlRunPoint{});
        run.rechecks.clear();
    }
    m_resumeAt = run.points.size() - 1;
    m_resumePoint = run.points.back();
}

bool HtmlContentRunRecorder::nextRecheck(size_t& position, HtmlRunPoint& before)
{
    if (!m_entry || m_stopped)
        return false;
    Entry::Run& run = m_entry->runs[m_variant];
    if (!run.broken) {
        while (!run.rechecks.empty()) {
            const size_t slot = *run.rechecks.begin();
            run.rechecks.erase(run.rechecks.begin());
            if (slot + 1 < run.points.size()) {
                position = slot;
                before = run.points[slot];
                m_rechecking = true;
                return true;
            }
        }
    }
    // Every changed child adds what it added before (or a change beside the measure cut the run):
    // the measure resumes where the run ends.
    m_resumeAt = run.points.size() - 1;
    m_resumePoint = run.points.back();
    return false;
}

void HtmlContentRunRecorder::endRecheck(const HtmlRunPoint& after, bool extends)
{
    m_rechecking = false;
    m_held = false;
    Entry::Run& run = m_entry->runs[m_variant];
    const size_t slot = m_current;
    if (run.broken) {
        m_held = false;
        m_resumeAt = run.points.size() - 1;
        m_resumePoint = run.points.back();
        return;
    }
    if (extends && run.points.size() > slot + 1) {
        const HtmlRunPoint& old = run.points[slot + 1];
        // The child stacks as it did and meets the next one's margin with the same margin: the
        // children after it add what they added, from other totals when its size changed.
        m_held = after.counted == old.counted && after.previousBlock == old.previousBlock &&
                 after.previousMargin == old.previousMargin;
        if (m_held) {
            if (!(after == old))
                followFrom(run, slot + 1, after);
            return;
        }
    }
    // The children after it add up otherwise now: the measure reads them from here.
    run.points.resize(slot + 1);
    run.rechecks.clear();
    if (extends)
        run.points.push_back(after);
    else
        stop();
    m_resumeAt = slot + 1;
    m_resumePoint = after;
}

HtmlContentRunRecorder::~HtmlContentRunRecorder()
{
    if (!m_entry)
        return;
    m_entry->runs[m_variant].measuring = false;
    if (!m_entry->measuring() && (m_entry->box.expired() || m_entry->holdsNothing()))
        contentRuns().erase(m_key);
}

HtmlContentRunRecorder::Entry* HtmlContentRunRecorder::entry()
{
    if (m_entry || !m_active)
        return m_entry;
    const std::shared_ptr<UIWidget> box = m_box.lock();
    // Only a fresh measure from the first child comes here: nothing was kept of the box.
    if (!box || m_current != 0 || m_listEdits != listEdits() || contentRuns().contains(m_key)) {
        m_active = false;
        return nullptr;
    }
    Entry& made = contentRuns()[m_key];
    made.box = box;
    Entry::Run& run = made.runs[m_variant];
    run.measuring = true;
    run.points.assign(1, HtmlRunPoint{});
    run.current = 0;
    m_entry = &made;
    return m_entry;
}

void HtmlContentRunRecorder::visit(size_t position)
{
    m_current = position;
    if (m_entry)
        m_entry->runs[m_variant].current = position;
}

void HtmlContentRunRecorder::extend(const HtmlRunPoint& after)
{
    if (m_rechecking) {
        endRecheck(after, true);
        return;
    }
    if (m_stopped)
        return;
    Entry* made = entry();
    if (!made)
        return;
    Entry::Run& run = made->runs[m_variant];
    // Only right after the last covered child: a run has no gaps.
    if (!run.broken && run.points.size() == run.current + 1)
        run.points.push_back(after);
    else
        run.broken = true;
}

void HtmlContentRunRecorder::stop(const HtmlRunPoint& after)
{
    if (m_rechecking) {
        endRecheck(after, false);
        return;
    }
    stop();
}

void HtmlContentRunRecorder::stop()
{
    m_stopped = true;
    if (m_entry)
        m_entry->runs[m_variant].broken = true;
}
