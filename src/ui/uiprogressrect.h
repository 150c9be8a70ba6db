// A timed progress shown as a clockwise wipe over the padding rectangle: the part of the sweep not yet
// passed is painted in the background colour, and a running progress counts down its remaining time
// as the widget text, telling scripts on every refresh and at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/scheduledevent.h"
#include "ui/uiwidget.h"

class UIProgressRect;
using UIProgressRectPtr = std::shared_ptr<UIProgressRect>;

// Logic thread only: the refreshes are g_dispatcher events, so the script handlers run there too.
class UIProgressRect : public UIWidget
{
public:
    static constexpr int32_t kRefreshMillis = 100;

    UIProgressRect();
    ~UIProgressRect() override;

    static UIProgressRectPtr create() { return std::make_shared<UIProgressRect>(); }

    // Clamped to 0..100 (NaN reads as 0); a repaint only when the stored value changes.
    void setPercent(float percent);
    float getPercent() const { return m_percent; }
    // A running progress takes the new duration at its next refresh.
    void setDuration(uint32_t millis) { m_duration = millis; }
    uint32_t getDuration() const { return m_duration; }
    void showTime(bool show);
    void showProgress(bool show);
    bool isShowingTime() const { return m_showTime; }
    bool isShowingProgress() const { return m_showProgress; }
    bool isRunning() const { return m_running; }
    bool hasPendingUpdate() const { return static_cast<bool>(m_updateEvent); }

    void start();
    void stop();
    // Never more than the duration; frozen at the last refresh once stopped.
    uint32_t getTimeElapsed() const;

    // The remaining time as the widget shows it: "" at 0, whole seconds from 10 s, one decimal from
    // 1 s, two below.
    static std::string formatRemaining(uint32_t remainingMillis);

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode) override;

private:
    void scheduleNextUpdate();
    void updateTimeText(uint32_t remainingMillis);
    uint32_t elapsedNow() const;
    void drawWipe();

    float m_percent = 0.0f;
    ScheduledEventPtr m_updateEvent;
    uint32_t m_duration = 0;
    uint32_t m_elapsed = 0;
    int64_t m_startTime = 0;
    bool m_showTime = true;
    bool m_showProgress = true;
    bool m_running = false;
};
