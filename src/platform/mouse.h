// Named mouse cursors: the cursor file that names them, and the stack of cursors widgets push while
// the pointer hovers them. The native cursors themselves live in a cursor list owned by the window.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "core/point.h"
#include "core/size.h"

// One picture of a colour cursor: 8-bit RGBA pixels, rows top to bottom, and how long it shows.
struct CursorFrame
{
    Size size;
    std::vector<uint8_t> pixels;
    int delay = 0; // milliseconds
};

// A decoded cursor image file: its bytes per pixel and its frames (one for a still image).
struct CursorImage
{
    int bpp = 4;
    std::vector<CursorFrame> frames;
};

// The native cursor list of the window: a cursor id is the index of a record in it, and records stay
// until the window ends. create runs on the calling thread; set, restore and the system cursors are
// carried out on the main thread in the order they were asked for.
class CursorBackend
{
public:
    virtual ~CursorBackend() = default;

    // A new colour cursor with one native cursor per frame; -1 when the system refused it.
    virtual int createMouseCursor(const std::vector<CursorFrame>& frames, const Point& hotSpot) = 0;
    // An id no cursor was created for is ignored.
    virtual void setMouseCursor(int cursorId) = 0;
    // Back to the default arrow (stops an animation).
    virtual void restoreMouseCursor() = 0;
    // One of the system's own cursors by name; unknown names give the arrow.
    virtual void setSystemCursor(const std::string& name) = 0;
};

// Used on the logic thread (scripts, widgets, the map view). The image reader and the backend are
// installed at start-up, before the loops run.
class Mouse
{
public:
    // Reads an image file (PNG or APNG through the virtual file system); none when it cannot be read.
    using ImageReader = std::function<std::optional<CursorImage>(const std::string& file)>;

    static constexpr std::string_view kCursorFileType = "qxml";
    static constexpr std::string_view kDefaultCursor = "default";

    void setImageReader(ImageReader reader) { m_imageReader = std::move(reader); }
    // The backend stays owned by the caller; null goes back to the window's own list.
    void setBackend(CursorBackend* backend) { m_backend = backend; }
    CursorBackend& backend();

    // Reads a cursor file: every child of its "Cursors" node is a cursor named by its tag, with an
    // "image" (relative to the file's folder unless absolute) and a "hot-spot". Shows "default" when
    // the file names one. Errors are logged; cursors read before one stay.
    void loadCursors(const std::string& file);
    // Loads one cursor under a name (the file is resolved by the file system, not against a cursor
    // file); an error is logged when it fails.
    void addCursor(const std::string& name, const std::string& file, const Point& hotSpot);
    // Loads an image file as a colour cursor: its id, or -1 with the error logged.
    int loadMouseCursor(const std::string& file, const Point& hotSpot);

    // Shows the named cursor and remembers it on the stack; false for a name not in the table.
    bool pushCursor(const std::string& name);
    // Takes the topmost entry of the name (the top entry for "" or an unknown name) off the stack and
    // shows what is left on top, else "default", else the arrow.
    void popCursor(const std::string& name);
    bool isCursorChanged() const { return !m_cursorStack.empty(); }
    // -1 for a name not in the table.
    int getCursorId(const std::string& name) const;
    // The window's button state; button 0 asks for any button.
    bool isPressed(int button) const;

    // When set, widgets use the system cursors instead of the named ones.
    void setUseNativeCursor(bool use) { m_nativeCursor = use; }
    bool isUsingNativeCursor() const { return m_nativeCursor; }

    // Shut-down: forgets the names and the stack.
    void terminate();

    const std::deque<int>& getCursorStack() const { return m_cursorStack; }

private:
    absl::flat_hash_map<std::string, int> m_cursors;
    std::deque<int> m_cursorStack;
    bool m_nativeCursor = false;
    ImageReader m_imageReader;
    CursorBackend* m_backend = nullptr;
};

extern Mouse g_mouse;
