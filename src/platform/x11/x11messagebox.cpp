// The message box: the server's "fixed" core font (Latin-1), one line per text line, closed by any
// key, any click or WM_DELETE_WINDOW.
#include "platform/x11/x11messagebox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/x11/x11display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11 {
namespace {

// Runs a small blocking window with core X drawing and an event loop of its own. showMessageBox
// has the text split into lines, measures them to size and centre the window, and then waits for
// events. The lines, the font and the graphics context must live until that loop ends, because
// each exposure draws the whole text again. The connection is closed last, since releasing the
// other objects still needs it.
constexpr int kMargin = 16;
constexpr int kMinWidth = 240;
constexpr const char* kFontName = "fixed";
constexpr std::string_view kHint = "Press any key or click to close.";

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // With <= an empty text still gives one empty line, and "a\n" gives "a" and an empty line.
    while (start <= text.size()) {
        // Clamping npos to the size ends the loop: otherwise end + 1 would wrap to 0 and the
        // search would start over.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The blank line and the hint are ordinary lines, so they count in the width and height of the
    // box.
    lines.emplace_back();
    lines.emplace_back(kHint);
    return lines;
}

int textWidth(XFontStruct* font, const std::string& line)
{
    // Without the font, 8 pixels a character is an estimate: the hint's 32 characters take 256,
    // which with both margins makes the box at least 288 wide, if the screen allows it.
    return font ? XTextWidth(font, line.data(), static_cast<int>(line.size())) : static_cast<int>(line.size()) * 8;
}

} // namespace

bool showMessageBox(std::string_view title, std::string_view latin1Message)
{
    Display* display = openDisplay(nullptr);
    // On false, X11Window::displayFatalError writes the message to standard error instead.
    if (!display)
        return false;

    const int screen = DefaultScreen(display);
    XFontStruct* font = XLoadQueryFont(display, kFontName);
    const std::vector<std::string> lines = splitLines(latin1Message);
    const int lineHeight = font ? font->ascent + font->descent : 14;
    const int ascent = font ? font->ascent : 11;

    int width = kMinWidth;
    for (const std::string& line : lines)
        width = std::max(width, textWidth(font, line) + 2 * kMargin);
    // Lines are not wrapped, so one wider than the screen is cut off at the window's edge.
    width = std::min(width, DisplayWidth(display, screen));
    const int height = std::min(static_cast<int>(lines.size()) * lineHeight + 2 * kMargin, DisplayHeight(display, screen));

    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen),
                                              (DisplayWidth(display, screen) - width) / 2,
                                              (DisplayHeight(display, screen) - height) / 2, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                              WhitePixel(display, screen));
    // Input is selected before the box gets its name, by which others find it.
    XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask);
    // A string_view need not end in a zero, which XStoreName relies on.
    const std::string titleText(title);
    XStoreName(display, window, titleText.c_str());
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, BlackPixel(display, screen));
    if (font)
        XSetFont(display, gc, font->fid);
    XMapRaised(display, window);

    for (bool open = true; open;) {
        XEvent event{};
        XNextEvent(display, &event);
        switch (event.type) {
            case Expose:
                // Exposures come in runs, and count tells how many are still to follow; one full
                // redraw at the last covers them all.
                if (event.xexpose.count != 0)
                    break;
                for (std::size_t i = 0; i < lines.size(); ++i)
                    XDrawString(display, window, gc, kMargin, kMargin + ascent + static_cast<int>(i) * lineHeight,
                                lines[i].data(), static_cast<int>(lines[i].size()));
                break;
            case KeyPress:
            case ButtonPress: open = false; break;
            case ClientMessage:
                open = static_cast<Atom>(event.xclient.data.l[0]) != deleteWindow;
                break;
            default: break;
        }
    }

    XFreeGC(display, gc);
    if (font)
        XFreeFont(display, font);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return true;
}

} // namespace x11
