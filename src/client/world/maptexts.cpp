#include "client/world/maptexts.h"

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/world/map.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"

namespace {

// Below this frame rate an optimising client shows rising texts for half the time.
constexpr uint16_t kSmoothFps = 58;

} // namespace

bool StaticText::addMessage(const std::string& name, uint8_t mode, const std::string& text)
{
    if (!m_messages.empty() && (name != m_name || mode != m_mode))
        return false;
    m_name = name;
    m_mode = mode;
    m_messages.push_back(text);
    if (m_messages.size() > kMaxMessages + 1)
        m_messages.pop_front();
    return true;
}

void AnimatedText::onAppear()
{
    m_startTime = g_clock.millis();
    int duration = g_gameConfig.getAnimatedTextDuration();
    const uint16_t fps = g_app.getFps();
    if (g_app.canOptimize() && fps < kSmoothFps && fps <= g_app.getMaxFps())
        duration >>= 1;
    auto self = std::static_pointer_cast<AnimatedText>(shared_from_this());
    g_mapDrawDispatcher.scheduleEvent([self] { g_map.removeAnimatedText(self); }, duration);
}
