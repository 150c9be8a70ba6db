// The texts the map shows over its tiles, as far as the map places and merges them: speech
// (`StaticText`) and rising numbers (`AnimatedText`). Their layout and drawing extend these classes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "client/world/position.h"
#include "core/color.h"
#include "core/point.h"
#include "core/luaobject.h"

class StaticText : public LuaObject
{
public:
    // More than this many messages and the oldest goes.
    static constexpr size_t kMaxMessages = 10;

    // False for another speaker or mode while messages are held: the map then makes another text.
    virtual bool addMessage(const std::string& name, uint8_t mode, const std::string& text);

    const std::string& getName() const { return m_name; }
    uint8_t getMessageMode() const { return m_mode; }
    std::string getLastMessage() const { return m_messages.empty() ? std::string() : m_messages.back(); }
    size_t getMessageCount() const { return m_messages.size(); }
    const Position& getPosition() const { return m_position; }
    void setPosition(const Position& pos) { m_position = pos; }

    // The shown text, replaced directly (a creature's own text).
    void setText(const std::string& text) { m_shown = text; }
    const std::string& getText() const { return m_shown; }
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }

private:
    std::string m_shown;
    Color m_color = Color::white;
    std::deque<std::string> m_messages;
    std::string m_name;
    Position m_position;
    uint8_t m_mode = 0;
};
using StaticTextPtr = std::shared_ptr<StaticText>;

class AnimatedText : public LuaObject
{
public:
    explicit AnimatedText(std::string text = {}) : m_text(std::move(text)) {}

    // True when this text took the other one in (it then shows the sum).
    virtual bool merge(const std::shared_ptr<AnimatedText>& /*other*/) { return false; }
    // Restarts the timer and schedules the text's removal from the map.
    virtual void onAppear();

    const std::string& getText() const { return m_text; }
    const Point& getOffset() const { return m_offset; }
    void setOffset(const Point& offset) { m_offset = offset; }
    int64_t getStartTime() const { return m_startTime; }
    const Position& getPosition() const { return m_position; }
    void setPosition(const Position& pos) { m_position = pos; }

protected:
    std::string m_text;
    Point m_offset;
    int64_t m_startTime = 0;
    Position m_position;
};
using AnimatedTextPtr = std::shared_ptr<AnimatedText>;
