// A plain X message box for the one message that must reach the user before the program ends.
#pragma once

#include <string_view>

namespace x11 {

// Shows the Latin-1 message (lines split at "\n") in a box of its own under the title, on a
// connection of its own, and returns when the user closes it with a key, a click or the window
// manager. False when no X display could be opened.
bool showMessageBox(std::string_view title, std::string_view latin1Message);

} // namespace x11
