// The system's own key codes and keyboard modifier bits, independent of the windowing system: the
// window translates native keys to these, and widgets and scripts only ever see these.
#pragma once

#include <cstdint>

namespace Fw {

// Codes 0..150; gaps (4, 24, 27..31, 133, ...) are produced by no key.
enum Key : uint8_t
{
    KeyUnknown = 0,
    KeyEscape = 1,
    KeyTab = 2,
    KeyBackspace = 3,
    KeyEnter = 5,
    KeyInsert = 6,
    KeyDelete = 7,
    KeyPause = 8,
    KeyPrintScreen = 9,
    KeyHome = 10,
    KeyEnd = 11,
    KeyPageUp = 12,
    KeyPageDown = 13,
    KeyUp = 14,
    KeyDown = 15,
    KeyLeft = 16,
    KeyRight = 17,
    KeyNumLock = 18,
    KeyScrollLock = 19,
    KeyCapsLock = 20,
    KeyCtrl = 21,
    KeyShift = 22,
    KeyAlt = 23,
    KeyMeta = 25,
    KeyMenu = 26,
    KeySpace = 32,
    KeyApostrophe = 39,
    KeyComma = 44,
    KeyMinus = 45,
    KeyPeriod = 46,
    KeySlash = 47,
    Key0 = 48,
    Key1 = 49,
    Key2 = 50,
    Key3 = 51,
    Key4 = 52,
    Key5 = 53,
    Key6 = 54,
    Key7 = 55,
    Key8 = 56,
    Key9 = 57,
    KeySemicolon = 59,
    KeyEqual = 61,
    KeyA = 65,
    KeyB = 66,
    KeyC = 67,
    KeyD = 68,
    KeyE = 69,
    KeyF = 70,
    KeyG = 71,
    KeyH = 72,
    KeyI = 73,
    KeyJ = 74,
    KeyK = 75,
    KeyL = 76,
    KeyM = 77,
    KeyN = 78,
    KeyO = 79,
    KeyP = 80,
    KeyQ = 81,
    KeyR = 82,
    KeyS = 83,
    KeyT = 84,
    KeyU = 85,
    KeyV = 86,
    KeyW = 87,
    KeyX = 88,
    KeyY = 89,
    KeyZ = 90,
    KeyLeftBracket = 91,
    KeyBackslash = 92,
    KeyRightBracket = 93,
    KeyGrave = 96,
    KeyF1 = 128,
    KeyF2 = 129,
    KeyF3 = 130,
    KeyF4 = 131,
    KeyF5 = 132,
    KeyF6 = 134,
    KeyF7 = 135,
    KeyF8 = 136,
    KeyF9 = 137,
    KeyF10 = 138,
    KeyF11 = 139,
    KeyF12 = 140,
    // The numeric keypad while NumLock is off; with NumLock on the keypad digits only type text.
    KeyNumpad0 = 141,
    KeyNumpad1 = 142,
    KeyNumpad2 = 143,
    KeyNumpad3 = 144,
    KeyNumpad4 = 145,
    KeyNumpad5 = 146,
    KeyNumpad6 = 147,
    KeyNumpad7 = 148,
    KeyNumpad8 = 149,
    KeyNumpad9 = 150,
};

// One past the highest key code: the size of the window's key state table.
inline constexpr int kKeyCodeCount = 151;

// Bits of InputEvent::keyboardModifiers. Control always comes with KeyboardCtrlCompanion, so that
// code testing either bit sees it; both are set and cleared together (kKeyboardCtrlBits).
enum KeyboardModifier : int32_t
{
    KeyboardNoModifier = 0,
    KeyboardCtrlModifier = 0x01,
    KeyboardAltModifier = 0x02,
    KeyboardShiftModifier = 0x04,
    KeyboardMetaModifier = 0x08,
    KeyboardCtrlCompanion = 0x10,
};

inline constexpr int32_t kKeyboardCtrlBits = KeyboardCtrlModifier | KeyboardCtrlCompanion;

// True for the keys that only change the modifier bits and never produce a key event.
constexpr bool isModifierKey(Key key)
{
    return key == KeyCtrl || key == KeyShift || key == KeyAlt || key == KeyMeta;
}

// The modifier bits a modifier key holds down; 0 for any other key.
constexpr int32_t modifierBitsOf(Key key)
{
    switch (key) {
        case KeyCtrl: return kKeyboardCtrlBits;
        case KeyShift: return KeyboardShiftModifier;
        case KeyAlt: return KeyboardAltModifier;
        case KeyMeta: return KeyboardMetaModifier;
        default: return KeyboardNoModifier;
    }
}

constexpr bool isNumpadKey(int code)
{
    return code >= KeyNumpad0 && code <= KeyNumpad9;
}

} // namespace Fw
