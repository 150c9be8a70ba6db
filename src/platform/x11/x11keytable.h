// Translation of X key symbols to the system's key codes.
#pragma once

#include "platform/keys.h"

namespace x11 {

// KeyUnknown for a symbol the system has no code for. Keypad symbols are the NumLock-dependent ones
// the server reports: the navigation symbols (NumLock off) give the keypad codes, the digits give none
// because with NumLock on the keypad only types text.
Fw::Key translateKeySym(unsigned long keySym);

} // namespace x11
