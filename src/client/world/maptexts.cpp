// Speech over creatures and rising numbers: message lifetimes, the composed header and lines, the
// removal once the last message expired, the layout above the speaker, and merging numbers.
#include "client/world/maptexts.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/world/map.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "text/fontmanager.h"

namespace {

// Below this frame rate an optimising client shows texts for half the time.
constexpr uint16_t kSmoothFps = 58;
// Alignment value 48 (centred) of speech and 1 (left) of rising numbers.
constexpr auto kStaticTextAlign = static_cast<Fw::AlignmentFlag>(48);
constexpr auto kAnimatedTextAlign = static_cast<Fw::AlignmentFlag>(1);
// How old a number may be and still take another in, as a share of the text duration.
constexpr double kMergeWindow = 0.4;

bool isSlowFrameRate()
{
    const uint16_t fps = g_app.getFps();
    return g_app.canOptimize() && fps < kSmoothFps && fps <= g_app.getMaxFps();
}

struct ModeStyle
{
    const char* header; // after the name; null for no header
    bool recolour;
    Color color;
};

// The header and colour of each speech mode; false for a mode that is not speech.
bool modeStyle(uint8_t mode, ModeStyle& style)
{
    switch (mode) {
        case 1: style = {" says:\n", false, {}}; return true;
        case 2: style = {" whispers:\n", false, {}}; return true;
        case 3: style = {" yells:\n", false, {}}; return true;
        case 9: case 34: case 35: case 43: case 44: style = {nullptr, true, Color(254, 101, 0)}; return true;
        case 10: case 51: style = {" says:\n", true, Color(95, 247, 247)}; return true;
        default: return false;
    }
}

bool isDoubledMode(uint8_t mode)
{
    return mode == 3 || mode == 35 || mode == 43;
}

} // namespace

StaticText::StaticText()
{
    m_cachedText.setFont(g_gameConfig.getStaticTextFont());
    m_cachedText.setAlign(kStaticTextAlign);
}

bool StaticText::addMessage(const std::string& name, uint8_t mode, const std::string& text)
{
    if (!m_messages.empty()) {
        if (name != m_name || mode != m_mode)
            return false;
        if (m_messages.size() > kMaxMessages) {
            m_messages.pop_front();
            if (m_updateEvent) {
                m_updateEvent->cancel();
                m_updateEvent.reset();
            }
        }
    } else {
        m_name = name;
        m_mode = mode;
    }
    // In 64 bits: a long text times the per-character duration passes 32.
    int64_t duration = std::max<int64_t>(static_cast<int64_t>(g_gameConfig.getStaticDurationPerCharacter()) *
                                             static_cast<int64_t>(text.size()),
                                         g_gameConfig.getMinStaticTextDuration());
    if (isDoubledMode(mode))
        duration *= 2;
    if (isSlowFrameRate())
        duration /= 2;
    m_messages.push_back({text, g_clock.millis() + duration});
    compose();
    if (!m_updateEvent)
        scheduleUpdate();
    return true;
}

void StaticText::compose()
{
    std::string composed;
    ModeStyle style{};
    if (modeStyle(m_mode, style)) {
        if (style.header)
            composed = m_name + style.header;
        if (style.recolour)
            m_color = style.color;
    } else {
        g_logger.warning("Unknown speak type: {}", m_mode);
    }
    for (size_t i = 0; i < m_messages.size(); ++i) {
        composed += m_messages[i].text;
        if (i + 1 < m_messages.size())
            composed += "\n";
    }
    if (composed == m_cachedText.getText())
        return;
    if (const BitmapFontPtr& font = m_cachedText.getFont())
        composed = font->wrapText(composed, kWrapWidth);
    m_cachedText.setText(composed);
}

void StaticText::scheduleUpdate()
{
    if (m_messages.empty())
        return;
    const int64_t delay = m_messages.front().end - g_clock.millis();
    auto self = std::static_pointer_cast<StaticText>(shared_from_this());
    m_updateEvent = g_dispatcher.scheduleEvent(
        [self] {
            self->m_updateEvent.reset();
            self->update();
        },
        static_cast<int32_t>(std::clamp<int64_t>(delay, 0, std::numeric_limits<int32_t>::max())));
}

void StaticText::update()
{
    if (!m_messages.empty())
        m_messages.pop_front();
    if (!m_messages.empty()) {
        compose();
        scheduleUpdate();
        return;
    }
    // Speech of the same speaker may arrive before this runs; it then lives on in this text.
    auto self = std::static_pointer_cast<StaticText>(shared_from_this());
    g_mapDrawDispatcher.post([self] {
        if (self->m_messages.empty())
            g_map.removeStaticText(self);
    });
}

void StaticText::setText(const std::string& text)
{
    m_cachedText.setText(text);
}

void StaticText::setFont(const std::string& fontName)
{
    m_cachedText.setFont(g_fonts.getFont(fontName));
}

Rect StaticText::textRect(const Point& dest, const Rect& parent) const
{
    float scale = g_app.getStaticTextScale();
    // A scale of 0, a negative or a non-finite one would make the offsets below infinite.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    const Size size = m_cachedText.getTextSize();
    const int w = std::max(0, size.width());
    const int h = std::max(0, size.height());
    Rect rect(dest.x - w / 2 + static_cast<int>(20.0f / scale), dest.y + static_cast<int>(5.0f / scale) - h, w, h);
    if (scale == 1.0f && !rect.isEmpty() && !parent.isEmpty()) {
        if (rect.right() > parent.right())
            rect.moveRight(parent.right());
        if (rect.bottom() > parent.bottom())
            rect.moveBottom(parent.bottom());
        if (rect.left() < parent.left())
            rect.moveLeft(parent.left());
        if (rect.top() < parent.top())
            rect.moveTop(parent.top());
    }
    return rect;
}

void StaticText::draw(const Point& dest, const Rect& parent)
{
    m_cachedText.draw(textRect(dest, parent), m_color);
}

AnimatedText::AnimatedText(std::string text, int colorIndex)
    : m_text(std::move(text)), m_color(colorIndex, 1.0f)
{
    m_cachedText.setFont(g_gameConfig.getAnimatedTextFont());
    m_cachedText.setAlign(kAnimatedTextAlign);
    m_cachedText.setText(m_text);
}

void AnimatedText::setText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_cachedText.setText(text);
}

void AnimatedText::onAppear()
{
    m_startTime = g_clock.millis();
    int duration = g_gameConfig.getAnimatedTextDuration();
    if (isSlowFrameRate())
        duration >>= 1;
    auto self = std::static_pointer_cast<AnimatedText>(shared_from_this());
    g_mapDrawDispatcher.scheduleEvent([self] { g_map.removeAnimatedText(self); }, duration);
}

bool AnimatedText::parseNumber(const std::string& text, int64_t& value)
{
    // Digits with at most a leading minus: no plus sign, no spaces, at least one digit.
    const char* first = text.data();
    const char* last = first + text.size();
    const bool negative = first != last && *first == '-';
    if (first + (negative ? 1 : 0) == last)
        return false;
    for (const char* c = first + (negative ? 1 : 0); c != last; ++c)
        if (*c < '0' || *c > '9')
            return false;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

bool AnimatedText::merge(const std::shared_ptr<AnimatedText>& other)
{
    if (!other || other->m_color.rgba() != m_color.rgba() || other->m_cachedText.getFont() != m_cachedText.getFont())
        return false;
    const double age = static_cast<double>(g_clock.millis() - m_startTime);
    if (age > kMergeWindow * g_gameConfig.getAnimatedTextDuration())
        return false;
    int64_t mine = 0;
    int64_t theirs = 0;
    int64_t sum = 0;
    if (!parseNumber(m_text, mine) || !parseNumber(other->m_text, theirs) || __builtin_add_overflow(mine, theirs, &sum))
        return false;
    setText(std::to_string(sum));
    return true;
}
