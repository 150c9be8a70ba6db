// Connections to the X server, retried while the server's listen queue is full.
#include "platform/x11/x11display.h"

#include <chrono>
#include <thread>

#include <X11/Xlib.h>

namespace x11 {
namespace {

// About 60 ms of waiting in all before giving up.
constexpr int kOpenAttempts = 6;
constexpr auto kFirstRetryDelay = std::chrono::milliseconds(2);

} // namespace

_XDisplay* openDisplay(const char* name)
{
    auto delay = kFirstRetryDelay;
    for (int attempt = 1;; ++attempt) {
        if (Display* display = XOpenDisplay(name))
            return display;
        // Xlib does not say why it failed (errno is not reliable after it), so every failure is
        // retried; a server that is really missing costs only the short wait.
        if (attempt == kOpenAttempts)
            return nullptr;
        std::this_thread::sleep_for(delay);
        delay *= 2;
    }
}

} // namespace x11
