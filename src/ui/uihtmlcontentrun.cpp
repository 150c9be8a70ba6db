// The content runs of flow boxes (see ui/uihtmlmeasure.h): the totals of a box's measure before each
// of its first stacked children, cut back when one of those children or the children list changes.
//
// Thread ownership: logic thread only.
#include "ui/uihtmlmeasure.h"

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

} // namespace

bool hasHtmlContentRuns() { return !contentRuns().empty(); }

bool keepsHtmlContentRunOf(const UIWidget& widget) { return contentRuns().contains(&widget); }

void forgetHtmlContentRunAt(const UIWidget& child)
{
    const UIWidget* box = child.m_parent.get();
    if (!box || contentRuns().empty())
        return;
    // A child that is not listed (on its way out) has no place to cut at: the whole run goes.
    cutRuns(*box, box->listsChild(child) ? box->slotPosition(child) : 0, false);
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
    if (run.points.empty() || run.points.size() - 1 > childCount)
        run.points.assign(1, HtmlRunPoint{});
    m_resumeAt = run.points.size() - 1;
    m_resumePoint = run.points.back();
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

void HtmlContentRunRecorder::stop()
{
    m_stopped = true;
    if (m_entry)
        m_entry->runs[m_variant].broken = true;
}
