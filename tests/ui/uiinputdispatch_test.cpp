// Input dispatch through g_ui: keys down the focus chain, presses, releases, clicks, double clicks,
// drags and drops, the wheel and the hover, with script handlers recording what they got.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/clock.h"
#include "platform/inputevent.h"
#include "platform/platformwindow.h"
#include "ui/stubhtmlnode.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"

namespace {

// Every event handler of the widgets records "id event args" into `log`, and returns handled[id .. ' '
// .. event] (nil unless a test sets it).
constexpr const char* kRecorders = R"(
    log = {}
    handled = {}
    local function p(pos) return pos.x .. ',' .. pos.y end
    local function record(w, event, text)
        table.insert(log, w:getId() .. ' ' .. event .. (text and (' ' .. text) or ''))
        return handled[w:getId() .. ' ' .. event]
    end
    function watch(w)
        w.onMousePress = function(self, pos, button) return record(self, 'press', p(pos) .. ' ' .. button) end
        w.onMouseRelease = function(self, pos, button) return record(self, 'release', p(pos) .. ' ' .. button) end
        w.onMouseMove = function(self, pos, moved) return record(self, 'move', p(pos) .. ' ' .. p(moved)) end
        w.onMouseWheel = function(self, pos, dir) return record(self, 'wheel', p(pos) .. ' ' .. dir) end
        w.onClick = function(self, pos) return record(self, 'click', p(pos)) end
        w.onDoubleClick = function(self, pos) return record(self, 'doubleclick', p(pos)) end
        w.onKeyDown = function(self, key, mods) return record(self, 'keydown', key .. ' ' .. mods) end
        w.onKeyUp = function(self, key, mods) return record(self, 'keyup', key .. ' ' .. mods) end
        w.onKeyPress = function(self, key, mods, ticks) return record(self, 'keypress', key .. ' ' .. ticks) end
        w.onKeyText = function(self, text) return record(self, 'keytext', text) end
        w.onHoverChange = function(self, hovered) return record(self, 'hover', tostring(hovered)) end
        w.onDragEnter = function(self, pos) return record(self, 'dragenter', p(pos)) end
        w.onDragLeave = function(self, target, pos)
            return record(self, 'dragleave', (target and target:getId() or 'nil') .. ' ' .. p(pos))
        end
        w.onDragMove = function(self, pos, moved) return record(self, 'dragmove', p(pos)) end
        w.onDrop = function(self, dragged, pos) return record(self, 'drop', dragged:getId()) end
    end
    function make(id, parent, x, y, width, height)
        local w = UIWidget.create()
        w:setId(id)
        parent:addChild(w)
        w:setRect({x = x, y = y, width = width, height = height})
        watch(w)
        _G[id] = w
        return w
    end
)";

class DispatchTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_ui.init();
        g_ui.resizeRoot({200, 200});
        setGlobal("root", g_ui.getRootWidget());
        run(kRecorders);
        // The root sees every press, so its double clicks would only blur what the tests show.
        run("watch(root) root.onDoubleClick = nil");
        // The pointer starts away from every widget the tests make.
        g_window.handleMouseMove({199, 199});
        poll();
    }

    void TearDown() override
    {
        g_ui.terminate();
        UiTest::TearDown();
    }

    static void send(Fw::InputEventType type, const Point& pos, Fw::MouseButton button = Fw::MouseLeftButton)
    {
        InputEvent event;
        event.reset(type);
        event.mousePosition = pos;
        event.mouseButton = button;
        g_ui.inputEvent(event);
    }
    static void press(int x, int y, Fw::MouseButton button = Fw::MouseLeftButton)
    {
        send(Fw::InputEventType::MousePress, {x, y}, button);
    }
    static void release(int x, int y, Fw::MouseButton button = Fw::MouseLeftButton)
    {
        send(Fw::InputEventType::MouseRelease, {x, y}, button);
    }
    // Moves the window's pointer too, as the window does before it reports a move.
    static void moveTo(int x, int y)
    {
        const Point before = g_window.getMousePosition();
        g_window.handleMouseMove({x, y});
        InputEvent event;
        event.reset(Fw::InputEventType::MouseMove);
        event.mousePosition = {x, y};
        event.mouseMoved = Point(x, y) - before;
        g_ui.inputEvent(event);
    }
    static void key(Fw::InputEventType type, Fw::Key code, int32_t ticks = 0)
    {
        InputEvent event;
        event.reset(type);
        event.keyCode = code;
        event.keyboardModifiers = 4;
        event.autoRepeatTicks = ticks;
        g_ui.inputEvent(event);
    }

    std::string log() { return eval<std::string>("table.concat(log, ', ')"); }
    // The entries that contain one of the words.
    std::string logOf(const std::string& words)
    {
        return eval<std::string>("(function() local t = {} for _, e in ipairs(log) do for w in ('" + words +
                                 "'):gmatch('%S+') do if e:find(w, 1, true) then t[#t+1] = e break end end end "
                                 "return table.concat(t, ', ') end)()");
    }
    void clearLog() { run("log = {}"); }
};

} // namespace

TEST_F(DispatchTest, KeysGoDownTheFocusChainAndUpUntilHandled)
{
    run(R"(
        make('panel', root, 0, 0, 100, 100)
        make('edit', panel, 0, 0, 50, 20)
        make('other', panel, 0, 30, 50, 20)
        root:focusChild(panel, 2)
        panel:focusChild(edit, 2)
    )");
    key(Fw::InputEventType::KeyDown, Fw::KeyA);
    EXPECT_EQ(log(), "edit keydown " + std::to_string(Fw::KeyA) + " 4, panel keydown " + std::to_string(Fw::KeyA) +
                         " 4, root keydown " + std::to_string(Fw::KeyA) + " 4");
    clearLog();
    run("handled['edit keyup'] = true");
    key(Fw::InputEventType::KeyUp, Fw::KeyA);
    EXPECT_EQ(log(), "edit keyup " + std::to_string(Fw::KeyA) + " 4");

    clearLog();
    InputEvent text;
    text.reset(Fw::InputEventType::KeyText);
    text.keyText = "x";
    g_ui.inputEvent(text);
    EXPECT_EQ(log(), "edit keytext x, panel keytext x, root keytext x");

    // A widget without a handler does not handle the key: its parent gets it.
    clearLog();
    run("edit.onKeyDown = nil other:focus()");
    key(Fw::InputEventType::KeyDown, Fw::KeyB);
    EXPECT_EQ(log(), "other keydown " + std::to_string(Fw::KeyB) + " 4, panel keydown " + std::to_string(Fw::KeyB) +
                         " 4, root keydown " + std::to_string(Fw::KeyB) + " 4");

    // A keyboard grab starts the chain at the grabbing widget; a disabled focused child is skipped.
    clearLog();
    run("panel:grabKeyboard() other:setEnabled(false)");
    key(Fw::InputEventType::KeyDown, Fw::KeyB);
    EXPECT_EQ(log(), "panel keydown " + std::to_string(Fw::KeyB) + " 4");
}

TEST_F(DispatchTest, AutoRepeatDelayHoldsBackRepeatsPerWidget)
{
    run(R"(
        make('edit', root, 0, 0, 50, 20)
        root:focusChild(edit, 2)
    )");
    g_ui.getRootWidget()->setAutoRepeatDelay(100);
    eval<UIWidgetPtr>("edit")->setAutoRepeatDelay(30);
    const std::string k = std::to_string(Fw::KeyC);
    key(Fw::InputEventType::KeyPress, Fw::KeyC, 0);
    key(Fw::InputEventType::KeyPress, Fw::KeyC, 20);
    key(Fw::InputEventType::KeyPress, Fw::KeyC, 30);
    key(Fw::InputEventType::KeyPress, Fw::KeyC, 100);
    // The first press reaches both; 20 is early for both; 30 is early only for the root.
    EXPECT_EQ(log(), "edit keypress " + k + " 0, root keypress " + k + " 0, edit keypress " + k + " 30, " +
                         "edit keypress " + k + " 100, root keypress " + k + " 100");
}

TEST_F(DispatchTest, PressesReachTheWidgetsUnderThePointerDeepestFirst)
{
    run(R"(
        make('panel', root, 0, 0, 100, 100)
        make('button', panel, 10, 10, 30, 30)
        make('cover', panel, 0, 0, 100, 100)
        cover:setPhantom(true)
    )");
    press(15, 15);
    // The phantom cover does not hide the button below it.
    EXPECT_EQ(log(), "cover press 15,15 1, button press 15,15 1, panel press 15,15 1, root press 15,15 1");
    // The pressed widget is the top-most non-phantom one; the press focused the chain.
    EXPECT_EQ(g_ui.getPressedWidget(), eval<UIWidgetPtr>("button"));
    EXPECT_TRUE(eval<bool>("button:isPressed() and button:isFocused() and panel:isFocused()"));

    clearLog();
    run("handled['button release'] = true");
    release(15, 15);
    EXPECT_EQ(log(), "button release 15,15 1, button click 15,15");
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
    EXPECT_FALSE(eval<bool>("button:isPressed()"));

    // A handled press stops the walk.
    clearLog();
    run("handled['button press'] = true");
    press(15, 15, Fw::MouseRightButton);
    EXPECT_EQ(log(), "cover press 15,15 2, button press 15,15 2");
    // The right button changes no pressed widget.
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
}

TEST_F(DispatchTest, ClicksNeedTheReleaseInsideThePressedWidget)
{
    run("make('button', root, 10, 10, 30, 30)");
    press(15, 15);
    clearLog();
    release(150, 150);
    // The pressed widget hears of the release first, wherever it happened; no click outside it.
    EXPECT_EQ(log(), "button release 150,150 1, root release 150,150 1");

    press(15, 15);
    clearLog();
    release(15, 15, Fw::MouseRightButton);
    EXPECT_EQ(g_ui.getPressedWidget(), eval<UIWidgetPtr>("button"));
    EXPECT_EQ(log(), "button release 15,15 2, root release 15,15 2");
    clearLog();
    release(20, 20);
    EXPECT_EQ(log(), "button release 20,20 1, root release 20,20 1, button click 20,20");
}

TEST_F(DispatchTest, APressOnADisabledWidgetPressesNothing)
{
    run(R"(
        make('panel', root, 0, 0, 100, 100)
        make('button', panel, 10, 10, 30, 30)
        make('other', root, 150, 0, 20, 20)
    )");
    press(155, 5);
    EXPECT_EQ(g_ui.getPressedWidget(), eval<UIWidgetPtr>("other"));
    run("panel:setEnabled(false)");
    clearLog();
    press(15, 15);
    // Released without a click; the press still reaches the collected widgets.
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
    EXPECT_FALSE(eval<bool>("other:isPressed()"));
    EXPECT_EQ(logOf("press"), "root press 15,15 1");
}

TEST_F(DispatchTest, DoubleClicksComeWithin200Milliseconds)
{
    run("make('button', root, 10, 10, 30, 30)");
    g_clock.update();
    press(15, 15);
    release(15, 15);
    clearLog();
    press(16, 16);
    release(16, 16);
    EXPECT_EQ(logOf("button"), "button doubleclick 16,16, button press 16,16 1, button release 16,16 1, "
                               "button click 16,16");

    // The handled double click swallows the press and keeps the timer running, so a third quick
    // press is a double click again.
    run("handled['button doubleclick'] = true");
    press(15, 15);
    release(15, 15);
    clearLog();
    press(17, 17);
    release(17, 17);
    press(18, 18);
    release(18, 18);
    // Handled, the press ends the walk: the root does not hear of it.
    EXPECT_EQ(logOf("press doubleclick"), "button doubleclick 17,17, button doubleclick 18,18");
    EXPECT_EQ(eval<UIWidgetPtr>("button")->getLastClickPosition(), Point(15, 15));

    // Right presses never count and leave the last click position alone.
    run("handled['button doubleclick'] = nil");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    g_clock.update();
    clearLog();
    press(20, 20, Fw::MouseRightButton);
    press(21, 21, Fw::MouseRightButton);
    EXPECT_EQ(logOf("button"), "button press 20,20 2, button press 21,21 2");
    EXPECT_EQ(eval<UIWidgetPtr>("button")->getLastClickPosition(), Point(15, 15));

    // A press after more than 200 ms is a first click again.
    clearLog();
    press(22, 22);
    release(22, 22);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    g_clock.update();
    press(23, 23);
    EXPECT_EQ(logOf("press doubleclick"), "button press 22,22 1, root press 22,22 1, button press 23,23 1, "
                                          "root press 23,23 1");
    EXPECT_EQ(eval<UIWidgetPtr>("button")->getLastClickPosition(), Point(23, 23));
}

TEST_F(DispatchTest, DragsStartAtFourPixelsAndEndInADrop)
{
    run(R"(
        make('item', root, 10, 10, 20, 20)
        make('slot', root, 100, 100, 40, 40)
        item:setDraggable(true)
        handled['item dragenter'] = true
    )");
    press(15, 15);
    moveTo(18, 17);
    EXPECT_EQ(g_ui.getDraggingWidget(), nullptr);
    moveTo(19, 15);
    ASSERT_EQ(g_ui.getDraggingWidget(), eval<UIWidgetPtr>("item"));
    EXPECT_TRUE(eval<bool>("item:isDragging()"));
    // The drag starts at the position before the movement that crossed the threshold.
    EXPECT_TRUE(log().find("item dragenter 18,17") != std::string::npos);

    clearLog();
    moveTo(110, 110);
    EXPECT_EQ(logOf("drag"), "item dragmove 110,110");

    // The slot takes the drop, but the item's leave does not accept: the release and click follow.
    clearLog();
    run("handled['slot drop'] = true");
    release(110, 110);
    EXPECT_EQ(log(), "slot drop item, item dragleave slot 110,110, item release 110,110 1, slot release 110,110 1, "
                     "root release 110,110 1");
    EXPECT_EQ(g_ui.getDraggingWidget(), nullptr);
    EXPECT_FALSE(eval<bool>("item:isDragging()"));

    // Accepted this time: the release counts as a drop, with no release events and no click.
    press(15, 15);
    moveTo(25, 25);
    ASSERT_EQ(g_ui.getDraggingWidget(), eval<UIWidgetPtr>("item"));
    run("handled['item dragleave'] = true");
    moveTo(25, 25);
    clearLog();
    release(26, 26);
    // The item itself is under the pointer and is asked first; it does not take the drop.
    EXPECT_EQ(log(), "item drop item, item dragleave nil 26,26");
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
}

TEST_F(DispatchTest, AWidgetThatRefusesTheDragIsNotDragged)
{
    run("make('item', root, 10, 10, 20, 20) item:setDraggable(true)");
    press(15, 15);
    moveTo(30, 30);
    EXPECT_EQ(g_ui.getDraggingWidget(), nullptr);
    clearLog();
    release(30, 30);
    EXPECT_EQ(log(), "item release 30,30 1, root release 30,30 1");
}

TEST_F(DispatchTest, TheWheelIgnoresAMouseGrab)
{
    run(R"(
        make('list', root, 0, 0, 100, 100)
        make('popup', root, 150, 150, 40, 40)
        popup:grabMouse()
    )");
    send(Fw::InputEventType::MouseWheel, {50, 50});
    press(50, 50);
    EXPECT_EQ(log(), "list wheel 50,50 0, root wheel 50,50 0, popup press 50,50 1");
}

TEST_F(DispatchTest, MovesReachThePressedWidgetAndEveryWidgetUnderThePointer)
{
    run(R"(
        make('a', root, 0, 0, 100, 100)
        make('b', root, 50, 50, 100, 100)
        b:setPhantom(true)
    )");
    moveTo(60, 60);
    // The hover goes to the top-most non-phantom widget; the moves to everything under the pointer.
    EXPECT_EQ(log(), "a hover true, a move 60,60 -139,-139, b move 60,60 -139,-139, root move 60,60 -139,-139");
    EXPECT_EQ(g_ui.getHoveredWidget(), eval<UIWidgetPtr>("a"));
    EXPECT_TRUE(eval<bool>("a:isHovered() and root:isHovered(true) and not root:isHovered()"));

    press(60, 60);
    clearLog();
    run("handled['a move'] = true");
    moveTo(10, 10);
    EXPECT_EQ(log(), "a move 10,10 -50,-50");
}

TEST_F(DispatchTest, HoverFollowsThePointerAndSkipsDisabledWidgets)
{
    run(R"(
        make('a', root, 0, 0, 50, 50)
        make('b', root, 60, 0, 50, 50)
    )");
    moveTo(10, 10);
    moveTo(70, 10);
    EXPECT_EQ(eval<std::string>(
                  "(function() local t = {} for _, e in ipairs(log) do if e:find('hover') then t[#t+1] = e end end "
                  "return table.concat(t, ', ') end)()"),
              "a hover true, a hover false, b hover true");
    EXPECT_TRUE(eval<bool>("b:isHovered() and not a:isHovered()"));

    // A disabled widget is never hovered; re-enabling it while the pointer is on it brings the hover
    // back at the next poll.
    clearLog();
    run("b:setEnabled(false)");
    moveTo(71, 11);
    EXPECT_EQ(g_ui.getHoveredWidget(), nullptr);
    EXPECT_FALSE(eval<bool>("b:isHovered()"));
    run("b:setEnabled(true)");
    EXPECT_EQ(g_ui.getHoveredWidget(), nullptr);

    // Requests before the poll cost one recomputation.
    g_ui.updateHoveredWidget(false);
    g_ui.updateHoveredWidget(false);
    poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), eval<UIWidgetPtr>("b"));
    EXPECT_EQ(countOf(log(), "b hover true"), 1);

    // A widget that appears under the pointer takes the hover at the next poll.
    run("make('c', root, 60, 0, 20, 20)");
    poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), eval<UIWidgetPtr>("c"));
    run("c:hide()");
    poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), eval<UIWidgetPtr>("b"));
}

// The hover is asked again when a widget comes onto the pointer or leaves it by a change of its
// rectangle; one that only grows or moves under the pointer keeps it where it was.
TEST_F(DispatchTest, AWidgetMovedOntoOrOffThePointerTakesOrLeavesTheHover)
{
    run(R"(
        make('a', root, 0, 0, 50, 50)
        make('b', root, 200, 0, 50, 50)
    )");
    moveTo(10, 10);
    EXPECT_EQ(g_ui.getHoveredWidget(), eval<UIWidgetPtr>("a"));
    // b, drawn over a, moves onto the pointer, grows under it, then moves off.
    run("b:setRect({x = 5, y = 5, width = 20, height = 20})");
    poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), eval<UIWidgetPtr>("b"));
    run("b:setRect({x = 0, y = 0, width = 40, height = 40})");
    poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), eval<UIWidgetPtr>("b"));
    run("b:setRect({x = 100, y = 0, width = 40, height = 40})");
    poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), eval<UIWidgetPtr>("a"));
    // a grows away from the pointer and leaves it.
    run("a:setRect({x = 20, y = 20, width = 80, height = 80})");
    poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), nullptr);
}

TEST_F(DispatchTest, AWidgetDestroyedByAHandlerEndsTheWalkSafely)
{
    run(R"(
        make('panel', root, 0, 0, 100, 100)
        make('button', panel, 10, 10, 30, 30)
        button.onMousePress = function(self) panel:destroy() return false end
    )");
    press(15, 15);
    EXPECT_TRUE(eval<bool>("panel:isDestroyed() and button:isDestroyed()"));
    release(15, 15);
    moveTo(20, 20);
    send(Fw::InputEventType::MouseWheel, {20, 20});
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
}

TEST_F(DispatchTest, ADestroyedHtmlPageLeavesTheHoverAndPressChainsAtOnce)
{
    run(R"(
        make('page', root, 0, 0, 100, 100)
        make('row', page, 10, 10, 50, 20)
    )");
    std::weak_ptr<UIWidget> page = eval<UIWidgetPtr>("page");
    std::weak_ptr<UIWidget> row = eval<UIWidgetPtr>("row");
    page.lock()->setHtmlNode(StubHtmlNode::create());
    row.lock()->setHtmlNode(StubHtmlNode::create());
    moveTo(20, 15);
    poll();
    press(20, 15);
    const auto holds = [](const UIWidgetList& list, const std::weak_ptr<UIWidget>& widget) {
        return std::find(list.begin(), list.end(), widget.lock()) != list.end();
    };
    ASSERT_TRUE(holds(g_ui.getHoveredWidgets(), row) && holds(g_ui.getHoveredWidgets(), page));
    ASSERT_TRUE(holds(g_ui.getPressedWidgets(), row));

    run("page:destroy() page = nil row = nil");
    for (const UIWidgetList* list : {&g_ui.getHoveredWidgets(), &g_ui.getPressedWidgets()})
        for (const UIWidgetPtr& widget : *list)
            EXPECT_FALSE(widget->isDestroyed()) << widget->getId();
    // Nothing else holds them: they are gone before the pointer moves again.
    run("collectgarbage() collectgarbage()");
    EXPECT_TRUE(row.expired());
    EXPECT_TRUE(page.expired());
    clearLog();
    release(20, 15);
    EXPECT_EQ(logOf("click"), "");
}
