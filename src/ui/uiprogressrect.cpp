// The progress widget: its countdown on g_dispatcher, its style keys and its clockwise wipe.
#include "ui/uiprogressrect.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "markup/qxmlnode.h"
#include "script/luainterface.h"

namespace {

// The pending refresh holds the widget, so without this a destroyed progress would go on raising
// events to the end of its duration.
constexpr const char* kStopOnDestroy = "UIProgressRect.stop";

} // namespace

UIProgressRect::UIProgressRect()
{
    addOnDestroyCallback(kStopOnDestroy, [this] { stop(); });
}

UIProgressRect::~UIProgressRect()
{
    // Covers a widget that goes without having been destroyed first; after an earlier stop() this
    // one finds no event and no running state, and changes nothing.
    stop();
}

void UIProgressRect::setPercent(float percent)
{
    // NaN fails both comparisons and so lands on 0 with the negatives.
    const float clamped = percent > 0.0f ? std::min(percent, 100.0f) : 0.0f;
    // A running progress comes through here on each refresh, so an unchanged value must not cost a
    // repaint.
    if (clamped == m_percent)
        return;
    m_percent = clamped;
    repaint();
}

void UIProgressRect::showTime(bool show)
{
    if (show == m_showTime)
        return;
    // Stored before the text is touched, because updateTimeText() does nothing while the flag is
    // off. Turning the time on during a run shows it at once from the last refresh's elapsed time;
    // on an idle widget the text is left alone.
    m_showTime = show;
    if (!show)
        setText({});
    else if (m_running)
        updateTimeText(m_duration - std::min(m_elapsed, m_duration));
}

void UIProgressRect::showProgress(bool show)
{
    if (show == m_showProgress)
        return;
    m_showProgress = show;
    repaint();
}

void UIProgressRect::start()
{
    // Drops a pending refresh from an earlier run, so that two chains of refreshes never run side
    // by side.
    stop();
    // With no duration there is nothing to schedule: both events are raised before start()
    // returns, and m_running stays false throughout.
    if (m_duration == 0) {
        setPercent(100.0f);
        if (m_showTime)
            setText({});
        callLuaField("onProgressUpdate", m_percent, 0, 0u);
        callLuaField("onProgressFinish");
        return;
    }
    m_running = true;
    m_startTime = g_clock.millis();
    m_elapsed = 0;
    setPercent(0.0f);
    if (m_showTime)
        setText({});
    // The first refresh runs right here, so onProgressUpdate is raised once before start()
    // returns.
    scheduleNextUpdate();
}

void UIProgressRect::stop()
{
    if (m_updateEvent) {
        m_updateEvent->cancel();
        m_updateEvent.reset();
    }
    if (m_running) {
        // The duration may have been shortened since the last refresh. Percent and text stay as
        // they were, and no finish event is raised.
        m_elapsed = std::min(m_elapsed, m_duration);
        m_running = false;
    }
}

uint32_t UIProgressRect::elapsedNow() const
{
    // A clock that reads earlier than the start counts as 0, and the cap at the duration keeps the
    // result within 32 bits.
    const int64_t since = std::max<int64_t>(0, g_clock.millis() - m_startTime);
    return static_cast<uint32_t>(std::min<int64_t>(m_duration, since));
}

uint32_t UIProgressRect::getTimeElapsed() const
{
    return m_running ? elapsedNow() : std::min(m_duration, m_elapsed);
}

void UIProgressRect::scheduleNextUpdate()
{
    if (!m_running)
        return;
    // Measured from the start time rather than counted in refreshes, so late events add no drift.
    // It is capped at the duration, so the subtraction below cannot wrap: 1000 of 4000 ms gives 25
    // percent and 3000 left.
    m_elapsed = elapsedNow();
    setPercent(m_duration == 0 ? 100.0f : 100.0f / static_cast<float>(m_duration) * static_cast<float>(m_elapsed));
    const uint32_t remaining = m_duration - m_elapsed;
    if (m_showTime)
        updateTimeText(remaining);
    callLuaField("onProgressUpdate", m_percent, static_cast<int>(remaining), m_elapsed);
    // A handler may have stopped, restarted or destroyed the widget.
    if (!m_running || m_updateEvent)
        return;
    if (m_elapsed >= m_duration) {
        // Stopped before the event is raised, so a finish handler sees an idle widget and may call
        // start() again.
        stop();
        callLuaField("onProgressFinish");
        return;
    }
    const UIProgressRectPtr self = std::static_pointer_cast<UIProgressRect>(static_self_cast());
    m_updateEvent = g_dispatcher.scheduleEvent(
        [self] {
            // Cleared first, because the check after onProgressUpdate takes a set event as the
            // sign that a handler restarted the progress; a stale one would end the chain there.
            self->m_updateEvent.reset();
            self->scheduleNextUpdate();
        },
        kRefreshMillis);
}

std::string UIProgressRect::formatRemaining(uint32_t remainingMillis)
{
    if (remainingMillis == 0)
        return {};
    const float seconds = static_cast<float>(remainingMillis) * 0.001f;
    // 12345 ms reads "12s", 2500 ms "2.5s" and 250 ms "0.25s".
    if (seconds >= 10.0f)
        return fmt::format("{:.0f}s", seconds);
    if (seconds >= 1.0f)
        return fmt::format("{:.1f}s", seconds);
    return fmt::format("{:.2f}s", seconds);
}

void UIProgressRect::updateTimeText(uint32_t remainingMillis)
{
    if (m_showTime)
        setText(formatRemaining(remainingMillis));
}

void UIProgressRect::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    // Keys take effect in the order of the nodes, and none of them starts the countdown.
    for (const QXMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "percent")
            setPercent(node->value<float>());
        else if (tag == "duration")
            setDuration(static_cast<uint32_t>(node->value<int>()));
        else if (tag == "show-time")
            showTime(node->value<bool>());
        else if (tag == "show-progress")
            showProgress(node->value<bool>());
    }
}

void UIProgressRect::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    // The base drawSelf is not called: the background colour goes into the wipe, and image,
    // border, icon and text follow it.
    if (m_showProgress)
        drawWipe();
    const Rect& rect = drawnRect();
    drawImage(rect);
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}

// The unswept part of a clockwise sweep from the top middle, as up to five triangles about the
// centre: one per edge still (partly) ahead of the sweep, whose moving corner runs along the edge.
void UIProgressRect::drawWipe()
{
    const Rect padding = getPaddingRect();
    const int x0 = padding.left();
    const int x1 = padding.right();
    const int y0 = padding.top();
    const int y1 = padding.bottom();
    const int w = x1 - x0;
    const int h = y1 - y0;
    const Point m((x0 + x1) / 2, (y0 + y1) / 2);
    const double p = m_percent;
    // Whole percents passed beyond the start of an edge's range.
    const auto k = [p](double from) { return std::max(0.0, std::trunc(p - from)); };
    const auto at = [](double v) { return static_cast<int>(v); };
    const Color& color = getBackgroundColor();

    // Applies to the wipe's triangles only; it is reset at the end so that the image and the rest
    // do not inherit it.
    g_drawPool.setDrawOrder(static_cast<DrawOrder>(getBackgroundDrawOrder()));
    if (p < 12.5)
        g_drawPool.addFilledTriangle(m, Point(x1 + 1, y0), Point(at(m.x + (w - w / 2) * k(0) * 0.08), y0), color);
    // The top right half edge spans 12.5 percent (factor 0.08) and a full edge 25 (factor 0.04).
    // At p = 25 with y0 = 0 and h = 100, k(12.5) is 12 and the moving corner sits at y = 48; the
    // first triangle is skipped, and the later ones have k = 0 and are drawn whole. Each edge
    // starts at the corner where the one before it ends, so neighbours meet without a gap.
    if (p < 37.5)
        g_drawPool.addFilledTriangle(m, Point(x1 + 1, y1 + 1), Point(x1 + 1, at(y0 + h * k(12.5) * 0.04)), color);
    if (p < 62.5)
        g_drawPool.addFilledTriangle(m, Point(x0, y1 + 1), Point(at(x1 + 1 - w * k(37.5) * 0.04), y1 + 1), color);
    if (p < 87.5)
        g_drawPool.addFilledTriangle(m, Point(x0, y0), Point(x0, at(y1 + 1 - h * k(62.5) * 0.04)), color);
    if (p < 100.0)
        g_drawPool.addFilledTriangle(m, Point(m.x, y0), Point(at(x0 + (w / 2) * k(87.5) * 0.08), y0), color);
    g_drawPool.resetDrawOrder();
}
