// The cursor table g_mouse: the cursor file, named cursors and the stack widgets push onto.
#include "platform/mouse.h"

#include <algorithm>

#include "core/exception.h"
#include "core/logger.h"
#include "core/stringutils.h"
#include "markup/qxmldocument.h"
#include "platform/platformwindow.h"
#include "platform/x11/x11cursor.h"

// The cursor table links names to ids in the backend's list, and the stack holds ids rather than
// names. Loading an image decodes it through the installed reader and has the backend create a
// native cursor; its id is then stored under a name that pushCursor and popCursor look up. The
// image reader must be set before anything is loaded, because without one every load fails.
Mouse g_mouse;

namespace {

constexpr int kNoCursor = -1;
constexpr int kCursorBpp = 4;

// The cursor file's type is added when the name lacks it. The resources layer has the same rule, but
// it sits above this one.
std::string withFileType(const std::string& file, std::string_view type)
{
    // The size test comes first so that the index of the dot cannot wrap below zero. For "a.qxml"
    // the dot is looked for at 6 - 4 - 1 = 1 and found; a bare "qxml" is too short and becomes
    // "qxml.qxml".
    const bool hasType = file.size() > type.size() && file.ends_with(type) && file[file.size() - type.size() - 1] == '.';
    return hasType ? file : file + "." + std::string(type);
}

} // namespace

CursorBackend& Mouse::backend()
{
    return m_backend ? *m_backend : x11::cursorBackend();
}

int Mouse::loadMouseCursor(const std::string& file, const Point& hotSpot)
{
    std::optional<CursorImage> image;
    if (m_imageReader)
        image = m_imageReader(file);
    if (!image || image->frames.empty()) {
        g_logger.traceError("unable to load cursor image file {}", file);
        return kNoCursor;
    }
    if (image->bpp != kCursorBpp) {
        g_logger.traceError("The cursor image must have 4 channels");
        return kNoCursor;
    }
    return backend().createMouseCursor(image->frames, hotSpot);
}

void Mouse::loadCursors(const std::string& file)
{
    try {
        const QXMLDocumentPtr doc = QXMLDocument::parse(withFileType(file, kCursorFileType));
        const QXMLNodePtr cursors = doc->at("Cursors");
        for (const QXMLNodePtr& cursor : cursors->children()) {
            const Point hotSpot = cursor->at("hot-spot")->value<Point>();
            const std::string image = stdext::resolvePath(cursor->at("image")->value(), cursor->source());
            const int id = loadMouseCursor(image, hotSpot);
            if (id < 0) {
                g_logger.error("Unable to load cursor {}", cursor->tag());
                continue;
            }
            // A repeated tag replaces the id for later lookups, while entries already on the stack
            // keep the old id.
            m_cursors[cursor->tag()] = id;
        }
        // The lookup covers the whole table, so a "default" loaded from an earlier file is shown
        // again too. An exception in the loop skips this step.
        if (const int id = getCursorId(std::string(kDefaultCursor)); id >= 0)
            backend().setMouseCursor(id);
    } catch (const std::exception& e) {
        g_logger.error("Unable to load cursors file: {}", e.what());
    }
}

void Mouse::addCursor(const std::string& name, const std::string& file, const Point& hotSpot)
{
    const int id = loadMouseCursor(file, hotSpot);
    if (id < 0) {
        g_logger.error("Unable to load cursor {}", name);
        return;
    }
    m_cursors[name] = id;
}

bool Mouse::pushCursor(const std::string& name)
{
    const int id = getCursorId(name);
    if (id < 0)
        return false;
    backend().setMouseCursor(id);
    m_cursorStack.push_back(id);
    return true;
}

void Mouse::popCursor(const std::string& name)
{
    if (m_cursorStack.empty())
        return;
    const int id = name.empty() ? kNoCursor : getCursorId(name);
    if (id >= 0) {
        const auto topmost = std::find(m_cursorStack.rbegin(), m_cursorStack.rend(), id);
        // A known name that is not on the stack changes neither the stack nor the cursor shown.
        if (topmost == m_cursorStack.rend())
            return;
        // A reverse iterator's base() lies one element past the one it refers to, hence the step
        // before converting. With {3, 5, 3, 7} and id 3 this erases index 2 and leaves {3, 5, 7},
        // so 7 stays shown.
        m_cursorStack.erase(std::next(topmost).base());
    } else {
        m_cursorStack.pop_back();
    }

    if (!m_cursorStack.empty())
        backend().setMouseCursor(m_cursorStack.back());
    else if (const int defaultId = getCursorId(std::string(kDefaultCursor)); defaultId >= 0)
        backend().setMouseCursor(defaultId);
    else
        backend().restoreMouseCursor();
}

int Mouse::getCursorId(const std::string& name) const
{
    const auto it = m_cursors.find(name);
    return it == m_cursors.end() ? kNoCursor : it->second;
}

bool Mouse::isPressed(int button) const
{
    return g_window.isMouseButtonPressed(button);
}

void Mouse::terminate()
{
    m_cursors.clear();
    m_cursorStack.clear();
}
