// Opening connections to the X server.
#pragma once

struct _XDisplay;

namespace x11 {

// XOpenDisplay, tried again a few times: a server slow to accept (its listen queue full) makes a
// connection fail although the server is there. Null when it never succeeds.
_XDisplay* openDisplay(const char* name);

} // namespace x11
