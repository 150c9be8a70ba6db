// The texts the map shows over its tiles: speech (`StaticText`: a header and up to eleven recent
// messages, each leaving after a time that grows with its length) and rising numbers (`AnimatedText`,
// merged with a recent equal-coloured number on the same tile). The map places and lists them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "client/world/eventref.h"
#include "client/world/position.h"
#include "core/color.h"
#include "core/luaobject.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/scheduledevent.h"
#include "text/cachedtext.h"

// Logic thread only; the message updates run on g_dispatcher, the removals on g_mapDrawDispatcher.
class StaticText : public LuaObject
{
public:
    // More than this many messages and the oldest goes.
    static constexpr size_t kMaxMessages = 10;
    // Wrapping width of the composed text in pixels.
    static constexpr int kWrapWidth = 275;

    StaticText();

    // False for another speaker or mode while messages are held: the map then makes another text.
    virtual bool addMessage(const std::string& name, uint8_t mode, const std::string& text);

    const std::string& getName() const { return m_name; }
    uint8_t getMessageMode() const { return m_mode; }
    std::string getLastMessage() const { return m_messages.empty() ? std::string() : m_messages.back().text; }
    size_t getMessageCount() const { return m_messages.size(); }
    // The end time of the oldest message (g_clock milliseconds), 0 without messages.
    int64_t getOldestEnd() const { return m_messages.empty() ? 0 : m_messages.front().end; }
    const Position& getPosition() const { return m_position; }
    void setPosition(const Position& pos) { m_position = pos; }

    // The shown text, replaced directly (a creature's own text); laid out again when it differs.
    void setText(const std::string& text);
    const std::string& getText() const { return m_cachedText.getText(); }
    void setFont(const std::string& fontName);
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }
    const CachedText& getCachedText() const { return m_cachedText; }

    // The text's rectangle above dest at the static-text scale, moved (not resized) inside parent
    // at scale 1.0; the left and top edges win for a text larger than parent.
    Rect textRect(const Point& dest, const Rect& parent) const;
    // The cached text drawn into textRect in the text's colour, on the current pool.
    void draw(const Point& dest, const Rect& parent);

protected:
    struct Message
    {
        std::string text;
        int64_t end;
    };
    void compose();
    void scheduleUpdate();
    void update();

    std::deque<Message> m_messages;
    std::string m_name;
    CachedText m_cachedText;
    EventRef<ScheduledEvent> m_updateEvent;
    Color m_color = Color::white;
    Position m_position;
    uint8_t m_mode = 0;
};
using StaticTextPtr = std::shared_ptr<StaticText>;

class AnimatedText : public LuaObject
{
public:
    // colorIndex: an 8-bit colour-cube index.
    explicit AnimatedText(std::string text = {}, int colorIndex = 0);

    // True when this text took the other one in (it then shows the sum).
    virtual bool merge(const std::shared_ptr<AnimatedText>& other);
    // Restarts the timer and schedules the text's removal from the map.
    virtual void onAppear();

    // Whole numbers of the damage texts: digits with at most a leading minus, into 64 bits.
    static bool parseNumber(const std::string& text, int64_t& value);

    const std::string& getText() const { return m_text; }
    void setText(const std::string& text);
    const Color& getColor() const { return m_color; }
    const Point& getOffset() const { return m_offset; }
    void setOffset(const Point& offset) { m_offset = offset; }
    int64_t getStartTime() const { return m_startTime; }
    const Position& getPosition() const { return m_position; }
    void setPosition(const Position& pos) { m_position = pos; }
    const CachedText& getCachedText() const { return m_cachedText; }
    // The cached text drawn into rect (the map view places and fades it), on the current pool.
    void draw(const Rect& rect, const Color& color) { m_cachedText.draw(rect, color); }

protected:
    std::string m_text;
    CachedText m_cachedText;
    Color m_color = Color::white;
    Point m_offset;
    int64_t m_startTime = 0;
    Position m_position;
};
using AnimatedTextPtr = std::shared_ptr<AnimatedText>;
