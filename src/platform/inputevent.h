// The window's one input record: every keyboard and mouse notification fills it and hands it on.
#pragma once

#include <cstdint>
#include <string>

#include "core/point.h"
#include "platform/keys.h"

namespace Fw {

enum class InputEventType : uint8_t
{
    None = 0,
    KeyText = 1,
    KeyDown = 2,
    KeyPress = 3,
    KeyUp = 4,
    MousePress = 5,
    MouseRelease = 6,
    MouseMove = 7,
    MouseWheel = 8,
};

enum MouseWheelDirection : uint8_t
{
    MouseNoWheel = 0,
    MouseWheelUp = 1,   // away from the user
    MouseWheelDown = 2, // toward the user
};

enum MouseButton : uint8_t
{
    MouseNoButton = 0,
    MouseLeftButton = 1,
    MouseRightButton = 2,
    MouseMidButton = 3, // also reported with every wheel turn
    MouseXButton1 = 4,
    MouseXButton2 = 5,
};

} // namespace Fw

// Owned by the window on the main thread and reused for every notification: a receiver that keeps it
// beyond the call (such as one posting it to the logic thread) must copy it.
struct InputEvent
{
    // Starts a new notification of the given type; the modifiers and the mouse position persist.
    void reset(Fw::InputEventType eventType)
    {
        type = eventType;
        wheelDirection = Fw::MouseNoWheel;
        mouseButton = Fw::MouseNoButton;
        keyCode = Fw::KeyUnknown;
        keyText.clear();
        mouseMoved = {};
        autoRepeatTicks = 0;
    }

    Fw::InputEventType type = Fw::InputEventType::None;
    Fw::MouseWheelDirection wheelDirection = Fw::MouseNoWheel;
    Fw::MouseButton mouseButton = Fw::MouseNoButton;
    Fw::Key keyCode = Fw::KeyUnknown;
    // The typed character of a KeyText event: one Latin-1 byte.
    std::string keyText;
    // Fw::KeyboardModifier bits held when the event happened.
    int32_t keyboardModifiers = 0;
    // In interface units (device pixels divided by the display density).
    Point mousePosition;
    Point mouseMoved;
    // For a repeated KeyPress: milliseconds since the key went down.
    int32_t autoRepeatTicks = 0;
};
