// The profiler's tables and reports, and the widget report built through the widget inspector.
#include "core/stats.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/luaobject.h"
#include "core/statstimer.h"
#include "core/time.h"

// Finished zones reach this instance through StatsTimer::finish and addCall; the report methods
// later read the same tables under the same mutex.
Stats g_stats;

namespace {

// Pretty reports cut names to this many characters and right-align the first number so that the
// name and the number together fill this width.
constexpr std::size_t kNameWidth = 45;
constexpr std::size_t kRowWidth = 50;
// "Function" has 8 characters, and 8 + 42 gives the 50 of kRowWidth, so the first heading ends
// where the first number of each row ends.
constexpr int kHeaderFirstColumn = 42;
constexpr int kNumberColumn = 10;
constexpr int kDescriptionColumn = 20;
constexpr uint64_t kMicrosPerMilli = 1000;
// Tree nodes with fewer descendants, and sources with no more widgets, are left out of the report.
constexpr int kMinTreeDescendants = 50;
constexpr int kMinSourceWidgets = 20;

std::string_view cutName(std::string_view name) { return name.substr(0, kNameWidth); }
// Expects a name already shortened by cutName: at most 45 characters leave a width of at least 5,
// whereas a name over 50 would wrap the unsigned subtraction. A 12-character name gets a width of
// 38.
int firstColumnWidth(std::string_view cutName) { return static_cast<int>(kRowWidth - cutName.size()); }

} // namespace

// ---- zones

void StatsTimer::start(std::string_view name, std::string_view description)
{
    // Name and description are copied into the record before the clock is read, so the allocation
    // and copies are not charged to the zone.
    m_call = std::make_unique<StatsCall>();
    m_call->name = name;
    m_call->description = description;
    m_start = std::chrono::steady_clock::now();
}

void StatsTimer::finish()
{
    // The clock is read first, so the bookkeeping below stays out of the measurement. start must
    // have run before, since m_call is dereferenced here, and the move below leaves it null until
    // the next start.
    const auto elapsed = std::chrono::steady_clock::now() - m_start;
    // The division drops the remainder: a zone of 1999 ns is recorded as 1 microsecond, and one
    // under 1000 ns as 0.
    m_call->duration = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000);
    g_stats.addCall(m_kind, std::move(m_call));
}

void Stats::addCall(int kind, std::unique_ptr<StatsCall> call)
{
    if (!call || !isValidKind(kind) || isPaused())
        return;
    std::lock_guard lock(m_kindsMutex);
    KindRecord& record = m_kinds[kind];
    // The first call under a name creates a zeroed entry. The entry is updated before the slow
    // check, so fast calls count in the table too although their StatsCall is then discarded.
    Entry& entry = record.entries[call->name];
    ++entry.calls;
    entry.time += call->duration;
    // The bound is exclusive: a call of exactly 1000 microseconds is not kept.
    if (call->duration <= kSlowCallMicros)
        return;
    if (record.slowCalls.size() > kMaxSlowCalls)
        record.slowCalls.pop_front();
    record.slowCalls.push_back(std::move(call));
}

// ---- tables

std::string Stats::get(int kind, int limit, bool pretty)
{
    if (!isValidKind(kind))
        return {};
    std::lock_guard lock(m_kindsMutex);
    const KindRecord& record = m_kinds[kind];
    const int64_t now = stdext::micros();
    // The difference is clamped to zero before the cast, because a negative value would turn into
    // a huge unsigned one.
    const uint64_t elapsed = static_cast<uint64_t>(std::max<int64_t>(now - record.timeBase, 0));
    uint64_t total = 0;
    for (const auto& [name, entry] : record.entries)
        total += entry.time;
    // Both values are divisors for the percentages below, so this return also prevents a division
    // by zero. A kind whose zones all rounded down to 0 microseconds therefore reports nothing,
    // not even a header.
    if (total == 0 || elapsed == 0)
        return {};

    // The names are views into the map's keys, valid only while the lock keeps other threads from
    // changing the entries; the numbers are copies.
    std::vector<std::pair<std::string_view, Entry>> rows(record.entries.begin(), record.entries.end());
    // A negative limit shows only the header, and 0 shows one row. Widening before the + 1 keeps
    // the largest int from overflowing.
    const std::size_t shown = limit < 0 ? 0 : std::min(rows.size(), static_cast<std::size_t>(limit) + 1);
    // Only the rows to be printed are put in order; the rest stay unsorted behind them.
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(shown), rows.end(),
                      [](const auto& a, const auto& b) { return a.second.time > b.second.time; });

    std::string out;
    // The plain form puts total and elapsed in its header and leaves row times in microseconds, so
    // its reader can work out the shares. The pretty form prints whole milliseconds and
    // percentages, both cut down: 1999 microseconds shows as 1 ms.
    if (pretty)
        out = fmt::format("Function{:>{}}{:>{}}{:>{}}{:>{}}\n", "Calls", kHeaderFirstColumn, "Time (ms)",
                          kNumberColumn, "Time (%)", kNumberColumn, "Cpu (%)", kNumberColumn);
    else
        out = fmt::format("Stats|{}|{}|{}|{}|{}\n", kind, limit, now, total, elapsed);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& [name, entry] = rows[i];
        if (pretty) {
            const std::string_view cut = cutName(name);
            out += fmt::format("{}{:>{}}{:>{}}{:>{}}{:>{}}\n", cut, entry.calls, firstColumnWidth(cut),
                               entry.time / kMicrosPerMilli, kNumberColumn, entry.time * 100 / total, kNumberColumn,
                               entry.time * 100 / elapsed, kNumberColumn);
        } else {
            out += fmt::format("{}|{}|{}\n", name, entry.calls, entry.time);
        }
    }
    return out;
}

void Stats::clear(int kind)
{
    if (!isValidKind(kind))
        return;
    std::lock_guard lock(m_kindsMutex);
    // The kind's slow calls stay; clearSlow removes those.
    m_kinds[kind].entries.clear();
    m_kinds[kind].timeBase = stdext::micros();
}

void Stats::clearAll()
{
    std::lock_guard lock(m_kindsMutex);
    for (KindRecord& record : m_kinds) {
        record.entries.clear();
        record.slowCalls.clear();
    }
    // The sleep time is a separate atomic that the table mutex does not guard, so addSleepTime may
    // run at the same moment.
    resetSleepTime();
}

std::string Stats::getSlow(int kind, int limit, int minMillis, bool pretty)
{
    if (!isValidKind(kind))
        return {};
    std::lock_guard lock(m_kindsMutex);
    std::string out;
    if (pretty)
        out = fmt::format("Function{:>{}}{:>{}}\n", "Time (ms)", kHeaderFirstColumn, "Extra description",
                          kDescriptionColumn);
    else
        out = fmt::format("Slow|{}|{}|{}|{}\n", kind, limit, minMillis, stdext::micros());

    // Widened before multiplying, so a large minMillis cannot overflow int; 5 becomes 5000
    // microseconds.
    const int64_t minMicros = int64_t{minMillis} * static_cast<int64_t>(kMicrosPerMilli);
    const int64_t maxRows = int64_t{limit} + 1;
    int64_t rows = 0;
    for (const auto& call : m_kinds[kind].slowCalls) {
        if (rows >= maxRows)
            break;
        // The sign test comes first because a negative minimum would become a huge unsigned number
        // and filter out everything; zero or less means no filter. Skipped calls do not use up the
        // row limit.
        if (minMicros > 0 && call->duration < static_cast<uint64_t>(minMicros))
            continue;
        ++rows;
        if (pretty) {
            const std::string_view cut = cutName(call->name);
            out += fmt::format("{}{:>{}}{:>{}}\n", cut, call->duration / kMicrosPerMilli, firstColumnWidth(cut),
                               call->description, kDescriptionColumn);
        } else {
            out += fmt::format("{}|{}|{}\n", call->name, call->duration, call->description);
        }
    }
    return out;
}

void Stats::clearSlow(int kind)
{
    if (!isValidKind(kind))
        return;
    std::lock_guard lock(m_kindsMutex);
    m_kinds[kind].slowCalls.clear();
}

// ---- widgets

void Stats::addWidget(const LuaObject* widget)
{
    {
        std::lock_guard lock(m_widgetsMutex);
        m_widgets.insert(widget);
    }
    // The counter is atomic, so it is raised after the lock is released.
    count(StatsCounter::WidgetsCreated);
}

void Stats::removeWidget(const LuaObject* widget)
{
    {
        std::lock_guard lock(m_widgetsMutex);
        m_widgets.erase(widget);
    }
    count(StatsCounter::WidgetsDestroyed);
}

void Stats::setWidgetInspector(StatsWidgetInspector inspector)
{
    // getWidgetsInfo holds this same mutex while it calls the inspector, so the functions cannot
    // be replaced in the middle of a report.
    std::lock_guard lock(m_widgetsMutex);
    m_inspector = std::move(inspector);
}

namespace {

struct WidgetNode
{
    const LuaObject* widget = nullptr;
    int descendants = 0;
    std::vector<WidgetNode> children;
};

struct SourceGroup
{
    int widgets = 0;
    int64_t useCount = 0;
};

using SourceGroups = std::map<std::string, SourceGroup>;

// Builds the tree below a widget; every widget reached is recorded as active. A widget reached twice
// is not walked again, so a malformed tree cannot loop.
WidgetNode buildTree(const LuaObject* widget, const StatsWidgetInspector& inspector,
                     std::unordered_set<const LuaObject*>& active)
{
    WidgetNode node;
    node.widget = widget;
    // Recorded before the children are visited, so a descendant that lists this widget as its own
    // child is skipped.
    active.insert(widget);
    std::vector<const LuaObject*> children;
    if (inspector.children)
        inspector.children(*widget, children);
    for (const LuaObject* child : children) {
        if (!child || active.contains(child))
            continue;
        node.children.push_back(buildTree(child, inspector, active));
        // Adds the child itself plus everything below it: a child with 3 descendants adds 4.
        node.descendants += 1 + node.children.back().descendants;
    }
    return node;
}

void writeTree(const WidgetNode& node, int depth, int limit, const StatsWidgetInspector& inspector, std::string& out)
{
    // Stopping here hides no node that would qualify, since a child always has fewer descendants
    // than its parent. The root has depth 0, so a limit of 0 or less writes no tree.
    if (depth >= limit || node.descendants < kMinTreeDescendants)
        return;
    out.append(static_cast<std::size_t>(depth), '-');
    out += fmt::format("{}|{}\n", inspector.id ? inspector.id(*node.widget) : std::string(), node.descendants);
    for (const WidgetNode& child : node.children)
        writeTree(child, depth + 1, limit, inspector, out);
}

void writeSources(const SourceGroups& groups, int minWidgets, int limit, std::string& out)
{
    std::vector<std::pair<std::string_view, SourceGroup>> rows;
    // The bound is exclusive: with a minimum of 20 a source needs 21 widgets, and with 0 every
    // group passes.
    for (const auto& [source, group] : groups)
        if (group.widgets > minWidgets)
            rows.emplace_back(source, group);
    // Groups arrive in the map's source order, and the stable sort keeps that order among equal
    // widget counts.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second.widgets > b.second.widgets; });
    // Unlike the limit + 1 of the tables, this shows limit rows, but at least one when there is
    // any, even for a zero or negative limit.
    const std::size_t shown = std::min(rows.size(), static_cast<std::size_t>(std::max(limit, 1)));
    for (std::size_t i = 0; i < shown; ++i)
        out += fmt::format("{}|{}|{}\n", rows[i].first, rows[i].second.widgets, rows[i].second.useCount);
}

} // namespace

std::string Stats::getWidgetsInfo(int limit, bool pretty)
{
    // Held for the whole report, including the inspector's callbacks. Those must not create or
    // destroy widgets, because addWidget and removeWidget take this same non-recursive mutex.
    std::lock_guard lock(m_widgetsMutex);

    std::unordered_set<const LuaObject*> active;
    WidgetNode root;
    const LuaObject* rootWidget = m_inspector.root ? m_inspector.root() : nullptr;
    if (rootWidget)
        root = buildTree(rootWidget, m_inspector, active);

    SourceGroups all;
    SourceGroups unused;
    int unusedCount = 0;
    for (const LuaObject* widget : m_widgets) {
        const std::string source = m_inspector.source ? m_inspector.source(*widget) : std::string();
        const int uses = widget->getUseCount();
        all[source].widgets += 1;
        all[source].useCount += uses;
        // Unused means not reached from the root, whatever the use count; without a root widget
        // every widget lands here.
        if (!active.contains(widget)) {
            ++unusedCount;
            unused[source].widgets += 1;
            unused[source].useCount += uses;
        }
    }

    auto alive = [this](StatsCounter created, StatsCounter destroyed) {
        // Widened to signed 64 bits before subtracting, so 3 created and 5 destroyed gives -2
        // instead of wrapping.
        return int64_t{counter(created)} - int64_t{counter(destroyed)};
    };
    const uint32_t widgetsCreated = counter(StatsCounter::WidgetsCreated);
    const uint32_t widgetsDestroyed = counter(StatsCounter::WidgetsDestroyed);
    const int64_t widgetsAlive = alive(StatsCounter::WidgetsCreated, StatsCounter::WidgetsDestroyed);

    struct CounterLine
    {
        std::string_view label;
        StatsCounter created;
        StatsCounter destroyed;
    };
    // The plain report omits the labels, so its reader can tell these lines apart only by their
    // order.
    static constexpr std::array<CounterLine, 3> kCounterLines{{
        {"Textures", StatsCounter::TexturesCreated, StatsCounter::TexturesDestroyed},
        {"Creatures", StatsCounter::CreaturesCreated, StatsCounter::CreaturesDestroyed},
        {"Things", StatsCounter::ThingsCreated, StatsCounter::ThingsDestroyed},
    }};

    std::string out;
    if (pretty)
        out += fmt::format("Widgets: {} ({}/{}/{})\n", widgetsAlive, widgetsDestroyed, widgetsCreated, unusedCount);
    else
        out += fmt::format("{}|{}|{}|{}\n", widgetsAlive, widgetsDestroyed, widgetsCreated, unusedCount);
    for (const CounterLine& line : kCounterLines) {
        const int64_t lineAlive = alive(line.created, line.destroyed);
        if (pretty)
            out += fmt::format("{}: {} ({}/{})\n", line.label, lineAlive, counter(line.destroyed), counter(line.created));
        else
            out += fmt::format("{}|{}|{}\n", lineAlive, counter(line.destroyed), counter(line.created));
    }

    out += "Active widgets (Widget|Childerns)\n";
    if (rootWidget)
        writeTree(root, 0, limit, m_inspector, out);

    out += pretty ? "\n\nAll Widgets (Source|Widgets|UseCount)\n\n" : "AllWidgets|Source|Widgets|UseCount\n";
    writeSources(all, kMinSourceWidgets, limit, out);
    out += pretty ? "\n\nUnused Widgets (Source|Widgets|UseCount)\n\n" : "UnusedWidgets|Source|Widgets|UseCount\n";
    writeSources(unused, 0, limit, out);
    return out;
}
