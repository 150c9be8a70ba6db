// The key table: one sorted constexpr array from X key symbol to key code, searched by bisection.
#include "platform/x11/x11keytable.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <X11/keysym.h>

namespace x11 {
namespace {

// Translates X key symbols into the program's key codes through a table that is finished at
// compile time. buildTable appends the digits and both cases of the letters to the named keys and
// sorts the result by symbol, and a static assertion then rejects duplicates. translateKeySym
// bisects that constant array, so a lookup allocates nothing and needs no lock. A new key takes
// one row in kNamedKeys, at any position.
struct KeySymEntry
{
    uint32_t keySym;
    Fw::Key key;
};

// Letters and digits follow, built below, so that the table reads like the list of named keys.
constexpr KeySymEntry kNamedKeys[] = {
    {XK_space, Fw::KeySpace},
    {XK_apostrophe, Fw::KeyApostrophe},
    {XK_comma, Fw::KeyComma},
    {XK_minus, Fw::KeyMinus},
    {XK_period, Fw::KeyPeriod},
    {XK_slash, Fw::KeySlash},
    {XK_semicolon, Fw::KeySemicolon},
    {XK_equal, Fw::KeyEqual},
    {XK_bracketleft, Fw::KeyLeftBracket},
    {XK_backslash, Fw::KeyBackslash},
    {XK_bracketright, Fw::KeyRightBracket},
    {XK_grave, Fw::KeyGrave},
    {XK_ISO_Left_Tab, Fw::KeyTab},
    {XK_BackSpace, Fw::KeyBackspace},
    {XK_Tab, Fw::KeyTab},
    {XK_Return, Fw::KeyEnter},
    {XK_Pause, Fw::KeyPause},
    {XK_Scroll_Lock, Fw::KeyScrollLock},
    {XK_Escape, Fw::KeyEscape},
    {XK_Home, Fw::KeyHome},
    {XK_Left, Fw::KeyLeft},
    {XK_Up, Fw::KeyUp},
    {XK_Right, Fw::KeyRight},
    {XK_Down, Fw::KeyDown},
    {XK_Prior, Fw::KeyPageUp},
    {XK_Next, Fw::KeyPageDown},
    {XK_End, Fw::KeyEnd},
    {XK_Print, Fw::KeyPrintScreen},
    {XK_Insert, Fw::KeyInsert},
    {XK_Menu, Fw::KeyMenu},
    {XK_Num_Lock, Fw::KeyNumLock},
    {XK_KP_Enter, Fw::KeyEnter},
    {XK_KP_Home, Fw::KeyNumpad7},
    {XK_KP_Left, Fw::KeyNumpad4},
    {XK_KP_Up, Fw::KeyNumpad8},
    {XK_KP_Right, Fw::KeyNumpad6},
    {XK_KP_Down, Fw::KeyNumpad2},
    {XK_KP_Prior, Fw::KeyNumpad9},
    {XK_KP_Next, Fw::KeyNumpad3},
    {XK_KP_End, Fw::KeyNumpad1},
    {XK_KP_Begin, Fw::KeyNumpad5},
    {XK_KP_Insert, Fw::KeyNumpad0},
    {XK_KP_Delete, Fw::KeyDelete},
    {XK_F1, Fw::KeyF1},
    {XK_F2, Fw::KeyF2},
    {XK_F3, Fw::KeyF3},
    {XK_F4, Fw::KeyF4},
    {XK_F5, Fw::KeyF5},
    {XK_F6, Fw::KeyF6},
    {XK_F7, Fw::KeyF7},
    {XK_F8, Fw::KeyF8},
    {XK_F9, Fw::KeyF9},
    {XK_F10, Fw::KeyF10},
    {XK_F11, Fw::KeyF11},
    {XK_F12, Fw::KeyF12},
    {XK_Shift_L, Fw::KeyShift},
    {XK_Shift_R, Fw::KeyShift},
    {XK_Control_L, Fw::KeyCtrl},
    {XK_Control_R, Fw::KeyCtrl},
    {XK_Caps_Lock, Fw::KeyCapsLock},
    {XK_Alt_L, Fw::KeyAlt},
    {XK_Alt_R, Fw::KeyAlt},
    {XK_Super_L, Fw::KeyMeta},
    {XK_Super_R, Fw::KeyMeta},
    {XK_Delete, Fw::KeyDelete},
};

constexpr int kDigitCount = 10;
constexpr int kLetterCount = 26;
// Must equal the number of rows buildTable writes. One too few fails to compile, because constant
// evaluation rejects a write past the end; one too many leaves a zero-filled row that sorts to the
// front.
constexpr std::size_t kTableSize = std::size(kNamedKeys) + kDigitCount + 2 * kLetterCount;

constexpr std::array<KeySymEntry, kTableSize> buildTable()
{
    std::array<KeySymEntry, kTableSize> table{};
    std::size_t n = 0;
    for (const KeySymEntry& entry : kNamedKeys)
        table[n++] = entry;
    // Counts on both ranges being consecutive: i = 7 pairs XK_7 with Key0 + 7.
    for (int i = 0; i < kDigitCount; ++i)
        table[n++] = {static_cast<uint32_t>(XK_0 + i), static_cast<Fw::Key>(Fw::Key0 + i)};
    // Both cases: the unshifted symbol of a letter key is the lower-case one, a locked or remapped
    // keyboard may report the upper-case one.
    for (int i = 0; i < kLetterCount; ++i) {
        table[n++] = {static_cast<uint32_t>(XK_A + i), static_cast<Fw::Key>(Fw::KeyA + i)};
        table[n++] = {static_cast<uint32_t>(XK_a + i), static_cast<Fw::Key>(Fw::KeyA + i)};
    }
    // The bisection needs ascending symbols, and the appended rows break that order: XK_0 (0x30)
    // is written after XK_Delete (0xffff).
    std::sort(table.begin(), table.end(), [](const KeySymEntry& a, const KeySymEntry& b) { return a.keySym < b.keySym; });
    return table;
}

constexpr auto kKeyTable = buildTable();

constexpr bool hasUniqueSymbols()
{
    // Equal symbols are neighbours after the sort, so one pass over adjacent pairs finds any
    // duplicate.
    for (std::size_t i = 1; i < kKeyTable.size(); ++i) {
        if (kKeyTable[i - 1].keySym == kKeyTable[i].keySym)
            return false;
    }
    return true;
}
// std::sort keeps no order among equal symbols, so with a duplicate it would be unspecified which
// key code the lookup returns.
static_assert(hasUniqueSymbols(), "a key symbol is listed twice");

} // namespace

Fw::Key translateKeySym(unsigned long keySym)
{
    const auto it = std::lower_bound(kKeyTable.begin(), kKeyTable.end(), keySym,
                                     [](const KeySymEntry& entry, unsigned long sym) { return entry.keySym < sym; });
    // lower_bound gives the first entry not below the symbol, which need not be a match: 0x21
    // lands on XK_apostrophe (0x27) and is unknown. A symbol above XK_Delete, the largest entry,
    // gives end(), which must be tested before it is dereferenced.
    if (it == kKeyTable.end() || it->keySym != keySym)
        return Fw::KeyUnknown;
    return it->key;
}

} // namespace x11
