// Named mouse cursors: the cursor file, the push/pop stack, and the X11 cursor list with its
// animation on a real display.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/logger.h"
#include "markup/qxmldocument.h"
#include "platform/mouse.h"
#include "platform/x11/x11cursor.h"
#include "platform/x11/x11display.h"
#include "support/logmark.h"
#include "tempdir.h"

#include <X11/Xlib.h>

namespace {

// The window's side of the cursors as this test sees it: every call in order.
class RecordingBackend : public CursorBackend
{
public:
    // The id handed back is the index of the entry just pushed, so ids run 0, 1, 2 in the order of
    // creation. Nothing here takes an entry out again, so cursors made after a terminate go on
    // counting from the old ones.
    int createMouseCursor(const std::vector<CursorFrame>& frames, const Point& hotSpot) override
    {
        created.push_back({frames.size(), hotSpot});
        return static_cast<int>(created.size() - 1);
    }
    // The three calls below write into one list of strings, so a test can compare their order
    // across kinds, as in "set 3" followed by "restore".
    void setMouseCursor(int cursorId) override { calls.push_back("set " + std::to_string(cursorId)); }
    void restoreMouseCursor() override { calls.push_back("restore"); }
    void setSystemCursor(const std::string& name) override { calls.push_back("system " + name); }

    // Frame count and hot spot of each cursor, indexed by its id.
    std::vector<std::pair<std::size_t, Point>> created;
    // Creating a cursor is not noted here, so the list stays empty until a cursor is shown or
    // taken back.
    std::vector<std::string> calls;
};

// Every byte is 0xFF with four bytes to a pixel, so a 16 by 16 frame holds 1024 bytes.
CursorFrame solidFrame(int width, int height, int delay = 0)
{
    CursorFrame frame;
    frame.size = Size(width, height);
    frame.pixels.assign(static_cast<std::size_t>(width * height) * 4, 0xFF);
    frame.delay = delay;
    return frame;
}

} // namespace

// Cursor files read from a temporary folder through the markup's file access; the images are a
// table of decoded pictures by file name.
class MouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Names pass through unchanged. The path is joined as a string because it starts with a
        // slash: the path operator / would let such a right-hand side replace the temporary
        // folder.
        QXMLDocument::setFileAccess({
            [](std::string_view name) { return std::string(name); },
            [this](const std::string& path) {
                std::ifstream in(m_tmp.path().string() + path, std::ios::binary);
                // Throwing keeps a missing file apart from an empty one, which would read as an
                // empty string.
                if (!in)
                    throw stdext::exception("unable to open file '{}'", path);
                return std::string(std::istreambuf_iterator<char>(in), {});
            },
        });
        m_mouse.setBackend(&m_backend);
        m_mouse.setImageReader([this](const std::string& file) -> std::optional<CursorImage> {
            // Noted before the lookup, so the list also holds the names for which no picture
            // exists.
            m_requested.push_back(file);
            const auto it = m_images.find(file);
            if (it == m_images.end())
                return std::nullopt;
            return it->second;
        });
        // The first value is the channel count. The "rgb" picture differs from the arrow in that
        // number alone; its pixels still have four bytes each.
        m_images["/cursors/arrow.png"] = CursorImage{4, {solidFrame(8, 8)}};
        m_images["/cursors/hand.png"] = CursorImage{4, {solidFrame(16, 16)}};
        m_images["/shared/text.png"] = CursorImage{4, {solidFrame(4, 12), solidFrame(4, 12, 100)}};
        m_images["/cursors/rgb.png"] = CursorImage{3, {solidFrame(8, 8)}};
    }
    // The file access is set through a static call and its reader captures this fixture, so it has
    // to be replaced before the fixture is destroyed.
    void TearDown() override { QXMLDocument::setFileAccess({}); }

    // The file written here is the one the tests load as "/cursors/cursors.qxml", since the reader
    // puts the temporary folder in front.
    void writeCursors(const std::string& text) { m_tmp.write("cursors/cursors.qxml", text); }

    TempDir m_tmp;
    // Declared before the mouse, which is given a pointer to it, so that it is destroyed after the
    // mouse.
    RecordingBackend m_backend;
    Mouse m_mouse;
    std::map<std::string, CursorImage> m_images;
    std::vector<std::string> m_requested;
};

TEST_F(MouseTest, CursorFileNamesCursorsAndShowsTheDefault)
{
    writeCursors("Cursors\n"
                 "  default\n    image: arrow.png\n    hot-spot: 1 2\n"
                 "  hand\n    image: hand\n    hot-spot: 5 0\n"
                 "  text\n    image: /shared/text.png\n    hot-spot: 2 6\n");
    // The image name is requested exactly as the cursor file has it, without an added extension,
    // so the table needs an entry for the bare name.
    m_images["/cursors/hand"] = m_images["/cursors/hand.png"];
    // The extension of the cursor file may be left out; the next test loads the same file with it.
    m_mouse.loadCursors("/cursors/cursors");

    EXPECT_EQ(m_requested, (std::vector<std::string>{"/cursors/arrow.png", "/cursors/hand", "/shared/text.png"}))
        << "relative images sit next to the cursor file, absolute ones stay";
    // Ids follow the order of the entries in the file.
    EXPECT_EQ(m_mouse.getCursorId("default"), 0);
    EXPECT_EQ(m_mouse.getCursorId("hand"), 1);
    EXPECT_EQ(m_mouse.getCursorId("text"), 2);
    EXPECT_EQ(m_mouse.getCursorId("missing"), -1);
    ASSERT_EQ(m_backend.created.size(), 3u);
    EXPECT_EQ(m_backend.created[0].second, Point(1, 2));
    EXPECT_EQ(m_backend.created[2].first, 2u) << "both animation frames";
    // The default is shown once and the other cursors are only created. Showing it does not count
    // as a change, because nothing has been pushed.
    EXPECT_EQ(m_backend.calls, std::vector<std::string>{"set 0"});
    EXPECT_FALSE(m_mouse.isCursorChanged());
}

// Two kinds of failure are told apart. A bad or missing image costs only its own entry and loading
// goes on, while an entry without a hot spot ends the reading of the whole file, with the cursors
// loaded so far kept.
TEST_F(MouseTest, BadCursorsAreReportedAndSkipped)
{
    writeCursors("Cursors\n"
                 "  rgb\n    image: rgb.png\n    hot-spot: 0 0\n"
                 "  gone\n    image: gone.png\n    hot-spot: 0 0\n"
                 "  hand\n    image: hand.png\n    hot-spot: 0 0\n"
                 "  nospot\n    image: hand.png\n"
                 "  never\n    image: arrow.png\n    hot-spot: 0 0\n");
    const LogMark mark;
    m_mouse.loadCursors("/cursors/cursors.qxml");
    EXPECT_TRUE(mark.has(Fw::LogError, "The cursor image must have 4 channels"));
    EXPECT_TRUE(mark.has(Fw::LogError, "Unable to load cursor rgb"));
    EXPECT_TRUE(mark.has(Fw::LogError, "unable to load cursor image file /cursors/gone.png"));
    EXPECT_TRUE(mark.has(Fw::LogError, "Unable to load cursor gone"));
    EXPECT_TRUE(mark.has(Fw::LogError, "Unable to load cursors file: "));
    EXPECT_EQ(m_mouse.getCursorId("rgb"), -1);
    // Neither refused entry before it used up an id, so the third entry gets 0.
    EXPECT_EQ(m_mouse.getCursorId("hand"), 0) << "loaded before the failing entry";
    EXPECT_EQ(m_mouse.getCursorId("never"), -1) << "reading stopped at the entry without hot spot";
    EXPECT_TRUE(m_backend.calls.empty()) << "no default cursor";

    const LogMark missing;
    m_mouse.loadCursors("/nowhere");
    EXPECT_TRUE(missing.has(Fw::LogError, "Unable to load cursors file: "));
    // This file can be read, but its root node has another name than the expected one.
    writeCursors("Other\n");
    m_mouse.loadCursors("/cursors/cursors");
    EXPECT_TRUE(missing.has(Fw::LogError, "Cursors"));
}

TEST_F(MouseTest, PushAndPopKeepTheirOrder)
{
    // The ids are default 0, hand 1 and text 2, which the stacks and recorded calls below refer
    // to.
    m_mouse.addCursor("default", "/cursors/arrow.png", Point());
    m_mouse.addCursor("hand", "/cursors/hand.png", Point());
    m_mouse.addCursor("text", "/shared/text.png", Point());
    ASSERT_EQ(m_mouse.getCursorId("text"), 2);

    // An empty name asks for the top entry, whichever cursor that is.
    m_mouse.popCursor("");
    EXPECT_TRUE(m_backend.calls.empty()) << "popping an empty stack does nothing";
    EXPECT_FALSE(m_mouse.pushCursor("unknown"));

    EXPECT_TRUE(m_mouse.pushCursor("hand"));
    EXPECT_TRUE(m_mouse.pushCursor("text"));
    EXPECT_TRUE(m_mouse.pushCursor("hand"));
    EXPECT_TRUE(m_mouse.isCursorChanged());
    // The bottom of the stack comes first, and one cursor may be on it several times.
    EXPECT_EQ(m_mouse.getCursorStack(), (std::deque<int>{1, 2, 1}));

    m_mouse.popCursor("text"); // the entry under the top goes; the top shows again
    EXPECT_EQ(m_mouse.getCursorStack(), (std::deque<int>{1, 1}));
    m_mouse.popCursor("hand");
    EXPECT_EQ(m_mouse.getCursorStack(), (std::deque<int>{1}));
    m_mouse.popCursor("text"); // not on the stack: nothing at all
    EXPECT_EQ(m_mouse.getCursorStack(), (std::deque<int>{1}));
    m_mouse.popCursor("");
    EXPECT_FALSE(m_mouse.isCursorChanged());
    // The first three calls come from the pushes. Removing "text" and then one "hand" shows the
    // top again each time, and emptying the stack goes back to the default, id 0. The pop of a
    // cursor that is not on the stack adds no call.
    EXPECT_EQ(m_backend.calls,
              (std::vector<std::string>{"set 1", "set 2", "set 1", "set 1", "set 1", "set 0"}));

    // Without a "default" the arrow comes back.
    m_mouse.terminate();
    // Cleared after terminate, so that only the calls made from here on are compared.
    m_backend.calls.clear();
    m_mouse.addCursor("hand", "/cursors/hand.png", Point());
    ASSERT_TRUE(m_mouse.pushCursor("hand"));
    // A name no cursor has works like the empty name and removes the top, unlike "text" above,
    // which names a known cursor that is not on the stack. The id is 3 because the backend still
    // holds the three earlier cursors.
    m_mouse.popCursor("not-a-name");
    EXPECT_EQ(m_backend.calls, (std::vector<std::string>{"set 3", "restore"}));
}

TEST_F(MouseTest, AddCursorFailureKeepsNoNameAndNativeFlagIsKept)
{
    const LogMark mark;
    m_mouse.addCursor("ghost", "/nothing.png", Point());
    EXPECT_TRUE(mark.has(Fw::LogError, "Unable to load cursor ghost"));
    EXPECT_EQ(m_mouse.getCursorId("ghost"), -1);

    EXPECT_FALSE(m_mouse.isUsingNativeCursor());
    m_mouse.setUseNativeCursor(true);
    EXPECT_TRUE(m_mouse.isUsingNativeCursor());
}

// This mouse is never given the recording backend. The picture is in the table, so the -1 comes
// from creating the cursor and not from reading the image.
TEST_F(MouseTest, TheWindowBackendRefusesCursorsBeforeTheWindowExists)
{
    Mouse mouse;
    mouse.setImageReader([this](const std::string& file) -> std::optional<CursorImage> { return m_images[file]; });
    const LogMark mark;
    EXPECT_EQ(mouse.loadMouseCursor("/cursors/hand.png", Point()), -1);
    EXPECT_TRUE(mark.has(Fw::LogError, "Failed to create colored cursor"));
}

// The X11 cursor list against the display the tests run on.
class X11CursorListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_display = x11::openDisplay(nullptr);
        // TearDown runs even after a skip in SetUp, which is why it checks the display again.
        if (!m_display)
            GTEST_SKIP() << "no X display";
        // Xlib's own handler ends the process on a protocol error; this one counts instead. The
        // counter is static and carries over between tests, so it is reset here.
        m_previousHandler = XSetErrorHandler(&X11CursorListTest::countError);
        s_errors = 0;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 64, 64, 0, 0, 0);
        m_list = std::make_unique<x11::X11CursorList>(m_display, m_window);
    }
    void TearDown() override
    {
        if (!m_display)
            return;
        // The list goes first, while its display and window still exist. Protocol errors arrive
        // later than the requests that caused them, so XSync waits for them before the count is
        // checked and the old handler returns.
        m_list.reset();
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
        EXPECT_EQ(s_errors, 0) << "X protocol errors";
        XSetErrorHandler(m_previousHandler);
        XCloseDisplay(m_display);
    }
    // Static because Xlib takes a plain function pointer, which is also why the counter cannot
    // belong to an instance.
    static int countError(Display*, XErrorEvent*)
    {
        ++s_errors;
        return 0;
    }

    static inline int s_errors = 0;
    Display* m_display = nullptr;
    Window m_window = 0;
    XErrorHandler m_previousHandler = nullptr;
    std::unique_ptr<x11::X11CursorList> m_list;
};

TEST_F(X11CursorListTest, AnimatedCursorShowsEachFrameForItsDelay)
{
    // The hot spot lies outside the 16 by 16 image. X answers such a spot with a protocol error,
    // which TearDown would count.
    EXPECT_EQ(m_list->create({solidFrame(16, 16)}, Point(40, 40)), 0) << "the hot spot is kept inside";
    const int animated = m_list->create({solidFrame(16, 16, 100), solidFrame(16, 16, 200)}, Point(1, 1));
    ASSERT_EQ(animated, 1);
    EXPECT_EQ(m_list->size(), 2u);

    m_list->set(animated, 1000);
    EXPECT_EQ(m_list->getCurrentIndex(), 1);
    const unsigned long first = m_list->getCurrentCursor();
    EXPECT_NE(first, 0u);
    struct Step
    {
        int64_t now;
        int frame;
    };
    // Started at 1000, frame 0 lasts 100 and gives way at 1100; frame 1 lasts 200 and ends at
    // 1300, where the animation wraps round. A frame changes exactly when its delay is over, not
    // one step later.
    const Step steps[] = {{1099, 0}, {1100, 1}, {1299, 1}, {1300, 0}, {1400, 1}};
    for (const Step& step : steps) {
        m_list->update(step.now);
        EXPECT_EQ(m_list->getCurrentFrame(), step.frame) << "at " << step.now;
    }
    // At 1400 frame 1 is showing, and it has a cursor handle of its own.
    EXPECT_NE(m_list->getCurrentCursor(), first);

    // Zero is X's None, meaning the window has no cursor of its own, and -1 means no entry of the
    // list is in use.
    m_list->restore();
    EXPECT_EQ(m_list->getCurrentCursor(), 0u);
    EXPECT_EQ(m_list->getCurrentIndex(), -1);
    m_list->update(5000);
    EXPECT_EQ(m_list->getCurrentCursor(), 0u) << "restoring stops the animation";

    m_list->set(7, 0);
    EXPECT_EQ(m_list->getCurrentIndex(), -1) << "an id no cursor was made for is ignored";
}

TEST_F(X11CursorListTest, SystemCursorsAndBadFrames)
{
    // Two names may share a shape, and an unknown name falls back to the arrow.
    EXPECT_EQ(x11::X11CursorList::systemShape("pointer"), x11::X11CursorList::systemShape("hand"));
    EXPECT_EQ(x11::X11CursorList::systemShape("something"), x11::X11CursorList::systemShape("arrow"));
    EXPECT_NE(x11::X11CursorList::systemShape("text"), x11::X11CursorList::systemShape("arrow"));

    m_list->setSystem("pointer");
    EXPECT_NE(m_list->getCurrentCursor(), 0u);
    // A system cursor has a handle but no place in the list, so the index stays -1.
    EXPECT_EQ(m_list->getCurrentIndex(), -1);
    m_list->setSystem("text");
    m_list->restore();
    EXPECT_EQ(m_list->getCurrentCursor(), 0u);

    const LogMark mark;
    CursorFrame broken = solidFrame(8, 8);
    // An 8 by 8 frame needs 256 bytes, so 10 do not fit its size. One such frame fails the whole
    // cursor, even though the frame before it is good.
    broken.pixels.resize(10);
    EXPECT_EQ(m_list->create({solidFrame(8, 8), broken}, Point()), -1);
    EXPECT_EQ(m_list->create({}, Point()), -1);
    EXPECT_TRUE(mark.has(Fw::LogError, "Failed to create colored cursor"));
    EXPECT_EQ(m_list->size(), 0u) << "nothing is added for a failed cursor";
}
