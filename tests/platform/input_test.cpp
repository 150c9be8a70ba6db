// Keyboard and mouse input of the X11 window: synthetic and XTest events become the window's input
// events with the system's key codes, modifier bits, typed text, buttons and wheel directions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <X11/keysym.h>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "platform/x11/x11keytable.h"
#include "platform/x11/x11window.h"
#include "platform/x11/gldrivers.h"
#include "support/x11events.h"

namespace {

using Type = Fw::InputEventType;

// X modifier masks as the server sets them (X11/X.h), kept here so the test needs no Xlib header.
constexpr unsigned int kShiftMask = 1u << 0;
constexpr unsigned int kControlMask = 1u << 2;
// Mod1 is usually Alt and Mod4 usually Super. Which bit NumLock has depends on the server's
// keyboard, so the NumLock test asks for it through numLockMask() instead of using a constant.
constexpr unsigned int kMod1Mask = 1u << 3;
constexpr unsigned int kMod4Mask = 1u << 6;

// The parts of an InputEvent that the key tests compare. seen() fills it by position, so the order
// of the fields matters there.
struct SeenEvent
{
    Type type;
    int keyCode;
    std::string text;
    int32_t modifiers;
};

// m_client is a second connection that sends events to m_window by its id, and the window's
// callback gathers the results in m_events. Tests clear that vector between steps so that each
// check sees only what its own step produced.
class InputTest : public ::testing::Test
{
protected:
    // The dispatchers are set up before the window, and the callback before show(). When an ASSERT
    // here fails, googletest skips the test body but still runs TearDown, so terminate() can meet
    // a window that was never initialised.
    void SetUp() override
    {
        ASSERT_TRUE(m_client.isOpen()) << "no X display: run the tests under xvfb-run";
        x11test::initDispatchers();
        m_window.init();
        x11::pinLoadedGlDrivers();
        m_window.setOnInputEvent([this](const InputEvent& event) {
            m_events.push_back(event);
        });
        m_window.show();
        // Mapping is asynchronous: show() only asks for it, so the window has to be pumped until
        // the server has answered.
        ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return m_window.isVisible(); })) << "the window never mapped";
        m_id = m_window.getNativeWindow();
    }

    void TearDown() override { m_window.terminate(); }

    // Sends, then polls until the server has delivered what was sent (a round trip of our own
    // connection after the client's sync).
    void deliver()
    {
        m_client.sync();
        // Two polls: the events were queued at the server before this poll's read.
        for (int i = 0; i < 3; ++i) {
            m_window.poll();
            // Runs after the window's poll because a released button is cleared from the pressed
            // state only here. Without it, checks after deliver() would still see the button as
            // held.
            g_dispatcher.poll();
        }
    }

    // As in real X events, `state` holds the modifiers in force just before the event: pressing
    // Shift is sent with 0, releasing it with kShiftMask.
    void key(unsigned long keySym, bool press, unsigned int state = 0)
    {
        m_client.sendKey(m_id, keySym, press, state);
        deliver();
    }

    // Both events carry the same mask, which suits ordinary keys. Shift, Control and Alt are sent
    // with two key() calls instead, since their release has a bit that their press lacks.
    void tap(unsigned long keySym, unsigned int state = 0)
    {
        key(keySym, true, state);
        key(keySym, false, state);
    }

    std::vector<SeenEvent> seen() const
    {
        std::vector<SeenEvent> result;
        for (const InputEvent& e : m_events)
            result.push_back({e.type, e.keyCode, e.keyText, e.keyboardModifiers});
        return result;
    }

    // Codes come in order of arrival and duplicates stay, so an unwanted second KeyDown makes the
    // comparison fail.
    std::vector<int> keyCodesOf(Type type) const
    {
        std::vector<int> codes;
        for (const InputEvent& e : m_events) {
            if (e.type == type)
                codes.push_back(e.keyCode);
        }
        return codes;
    }

    std::string typedText() const
    {
        std::string text;
        for (const InputEvent& e : m_events) {
            if (e.type == Type::KeyText)
                text += e.keyText;
        }
        return text;
    }

    // Members are destroyed in reverse order, so the window goes before the connection that sends
    // to it.
    x11test::X11Client m_client;
    X11Window m_window;
    unsigned long m_id = 0;
    std::vector<InputEvent> m_events;
};

TEST(KeyTable, TranslatesKeySymbolsToKeyCodes)
{
    // A key of 0 means that the symbol has no key code.
    struct Case
    {
        unsigned long keySym;
        int key;
    };
    // Plain numbers instead of the Fw names pin the values themselves. The function keys are not
    // one run: F1 is 128 and F5 is 132, but F6 is 134, so an offset from F1 is wrong from F6 on.
    // XK_a and XK_A share 65, because Shift must not change the code.
    const Case cases[] = {
        {XK_Escape, 1},     {XK_Tab, 2},         {XK_ISO_Left_Tab, 2}, {XK_BackSpace, 3},  {XK_Return, 5},
        {XK_KP_Enter, 5},   {XK_Insert, 6},      {XK_Delete, 7},       {XK_Pause, 8},      {XK_Print, 9},
        {XK_Home, 10},      {XK_End, 11},        {XK_Prior, 12},       {XK_Next, 13},      {XK_Up, 14},
        {XK_Down, 15},      {XK_Left, 16},       {XK_Right, 17},       {XK_Num_Lock, 18},  {XK_Scroll_Lock, 19},
        {XK_Caps_Lock, 20}, {XK_Control_R, 21},  {XK_Shift_L, 22},     {XK_Alt_L, 23},     {XK_Super_L, 25},
        {XK_Menu, 26},      {XK_space, 32},      {XK_apostrophe, 39},  {XK_comma, 44},     {XK_minus, 45},
        {XK_period, 46},    {XK_slash, 47},      {XK_0, 48},           {XK_9, 57},         {XK_semicolon, 59},
        {XK_equal, 61},     {XK_a, 65},          {XK_A, 65},           {XK_z, 90},         {XK_bracketleft, 91},
        {XK_backslash, 92}, {XK_bracketright, 93}, {XK_grave, 96},     {XK_F1, 128},       {XK_F5, 132},
        {XK_F6, 134},       {XK_F12, 140},       {XK_KP_Insert, 141},  {XK_KP_End, 142},   {XK_KP_Down, 143},
        {XK_KP_Next, 144},  {XK_KP_Left, 145},   {XK_KP_Begin, 146},   {XK_KP_Right, 147}, {XK_KP_Home, 148},
        {XK_KP_Up, 149},    {XK_KP_Prior, 150},  {XK_KP_Delete, 7},
        // Keypad digits only type text; symbols the system has no key for give nothing.
        {XK_KP_7, 0},       {XK_KP_0, 0},        {XK_exclam, 0},       {XK_F13, 0},        {XK_eacute, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x11::translateKeySym(c.keySym), c.key) << "key symbol 0x" << std::hex << c.keySym;
}

TEST_F(InputTest, KeyPressGivesDownPressTextAndReleaseGivesUp)
{
    key(XK_a, true);
    EXPECT_TRUE(m_window.isKeyPressed(Fw::KeyA));
    key(XK_a, false);
    EXPECT_FALSE(m_window.isKeyPressed(Fw::KeyA));

    const auto events = seen();
    // Stops the test here on a wrong count, as the lines below index up to 3. One native press
    // makes three events and the release one.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, Type::KeyDown);
    EXPECT_EQ(events[0].keyCode, Fw::KeyA);
    EXPECT_EQ(events[1].type, Type::KeyPress);
    EXPECT_EQ(events[1].keyCode, Fw::KeyA);
    EXPECT_EQ(events[2].type, Type::KeyText);
    EXPECT_EQ(events[2].text, "a");
    EXPECT_EQ(events[2].keyCode, Fw::KeyUnknown) << "a text event carries no key code";
    EXPECT_EQ(events[3].type, Type::KeyUp);
    EXPECT_EQ(events[3].keyCode, Fw::KeyA);
}

TEST_F(InputTest, SystemRepeatsOnlyTypeText)
{
    // A held key with detectable auto-repeat: presses without releases.
    key(XK_b, true);
    // No release came in between, so the window can tell a repeat by the key already being down.
    // Three presses give one KeyDown, one KeyPress and three KeyText events.
    key(XK_b, true);
    key(XK_b, true);
    key(XK_b, false);
    EXPECT_EQ(keyCodesOf(Type::KeyDown), std::vector<int>{Fw::KeyB});
    EXPECT_EQ(keyCodesOf(Type::KeyPress), std::vector<int>{Fw::KeyB});
    EXPECT_EQ(keyCodesOf(Type::KeyUp), std::vector<int>{Fw::KeyB});
    EXPECT_EQ(typedText(), "bbb") << "each system repeat types the character again";
}

TEST_F(InputTest, HeldKeyRepeatsByItsOwnDelay)
{
    // Refreshes the clock just before the press, so `start` matches the time the window notes for
    // it. Later instants are passed to updateKeyRepeat as numbers, and the test need not sleep.
    g_clock.update();
    const int64_t start = g_clock.millis();
    key(XK_a, true);
    m_events.clear();

    struct Step
    {
        int64_t at;
        int expectedTicks; // 0: no repeat at this instant
    };
    // The delay runs from the last repeat: 45 is only 15 ms after 30 and stays silent, while 60 is
    // 30 ms after it and 95 is 35 ms after 60. The reported ticks, however, count from the press,
    // hence 95 and not 35.
    const Step defaultDelay[] = {{20, 0}, {30, 30}, {45, 0}, {60, 60}, {95, 95}};
    for (const Step& step : defaultDelay) {
        m_events.clear();
        m_window.updateKeyRepeat(start + step.at);
        if (step.expectedTicks == 0) {
            EXPECT_TRUE(m_events.empty()) << "repeat at +" << step.at << " ms";
            continue;
        }
        ASSERT_EQ(m_events.size(), 1u) << "no repeat at +" << step.at << " ms";
        EXPECT_EQ(m_events[0].type, Type::KeyPress);
        EXPECT_EQ(m_events[0].keyCode, Fw::KeyA);
        EXPECT_EQ(m_events[0].autoRepeatTicks, step.expectedTicks);
    }

    // A longer delay for this key only; a code outside the table changes nothing.
    m_window.setKeyDelay(Fw::KeyA, 100);
    m_window.setKeyDelay(200, 1);
    m_events.clear();
    // The last repeat was at +95, so with a delay of 100 the next is due at +195. At +150 only 55
    // ms have passed; counted from the press it would already repeat here.
    m_window.updateKeyRepeat(start + 150);
    EXPECT_TRUE(m_events.empty()) << "the 100 ms delay was not used";
    m_window.updateKeyRepeat(start + 195);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].autoRepeatTicks, 195);
    EXPECT_FALSE(m_window.isKeyPressed(200));

    key(XK_a, false);
    m_events.clear();
    // At +400 a key still held would have been due since +295, so the silence can only come from
    // the release.
    m_window.updateKeyRepeat(start + 400);
    EXPECT_TRUE(m_events.empty()) << "a released key went on repeating";
}

TEST_F(InputTest, ModifierKeysOnlySetModifierBits)
{
    // heldMask is what X puts into events while the modifier is down, and bits is what the window
    // should report for it. For Control these are two bits together, 0x10 and 0x01.
    struct Case
    {
        unsigned long keySym;
        unsigned int heldMask;
        int32_t bits;
    };
    const Case cases[] = {
        {XK_Shift_L, kShiftMask, Fw::KeyboardShiftModifier},
        {XK_Control_L, kControlMask, 0x11},
        {XK_Alt_L, kMod1Mask, Fw::KeyboardAltModifier},
        {XK_Super_L, kMod4Mask, Fw::KeyboardMetaModifier},
    };
    for (const Case& c : cases) {
        m_events.clear();
        // Sent with an empty state, so the window has to set the bit from the key itself and not
        // from the event's mask.
        key(c.keySym, true);
        EXPECT_EQ(m_window.getKeyboardModifiers(), c.bits) << "after pressing 0x" << std::hex << c.keySym;
        key(XK_x, true, c.heldMask);
        key(XK_x, false, c.heldMask);
        // The release still carries the modifier's own mask, yet the window must report 0 right
        // afterwards; taking over the mask as it stands would leave the bit set.
        key(c.keySym, false, c.heldMask);
        EXPECT_EQ(m_window.getKeyboardModifiers(), 0);

        const auto events = seen();
        ASSERT_FALSE(events.empty());
        for (const SeenEvent& e : events) {
            // Text events have no key code, so they are let through by their type.
            EXPECT_EQ(e.keyCode == Fw::KeyX || e.type == Type::KeyText, true) << "the modifier key made a key event";
            EXPECT_EQ(e.modifiers, c.bits) << "in the events while 0x" << std::hex << c.keySym << " is held";
        }
    }
}

TEST_F(InputTest, ShiftedKeysKeepTheirCodeAndTypeShiftedText)
{
    key(XK_Shift_L, true);
    tap(XK_a, kShiftMask);
    tap(XK_1, kShiftMask);
    key(XK_Shift_L, false, kShiftMask);
    // The code has to come from the unshifted symbol. Shift+1 gives XK_exclam, for which the key
    // table has no code, so a lookup of the shifted symbol would lose Key1.
    EXPECT_EQ(keyCodesOf(Type::KeyDown), (std::vector<int>{Fw::KeyA, Fw::Key1}));
    EXPECT_EQ(typedText(), "A!");
}

TEST_F(InputTest, ControlCharactersTypeNothing)
{
    tap(XK_Delete);
    tap(XK_BackSpace);
    tap(XK_Return);
    // Like the three keys above, Ctrl+C stands for an ASCII control code, here 3. None of them may
    // reach the text, though each still gives its KeyDown.
    tap(XK_c, kControlMask);
    EXPECT_EQ(keyCodesOf(Type::KeyDown), (std::vector<int>{Fw::KeyDelete, Fw::KeyBackspace, Fw::KeyEnter, Fw::KeyC}));
    EXPECT_EQ(typedText(), "");
}

TEST_F(InputTest, KeypadDependsOnNumLock)
{
    const unsigned int numLock = m_client.numLockMask();
    ASSERT_NE(numLock, 0u) << "the server's keyboard has no NumLock modifier";

    // The keypad 7 key is the one whose unshifted symbol is KP_Home.
    tap(XK_KP_Home);
    EXPECT_EQ(keyCodesOf(Type::KeyDown), std::vector<int>{Fw::KeyNumpad7});
    EXPECT_EQ(typedText(), "");

    m_events.clear();
    // The same physical key, now with the NumLock bit, yields XK_KP_7. The key table maps that to
    // 0, so there is no KeyDown and only the digit is typed.
    tap(XK_KP_Home, numLock);
    EXPECT_TRUE(keyCodesOf(Type::KeyDown).empty()) << "with NumLock on the keypad must only type";
    EXPECT_EQ(typedText(), "7");
}

TEST_F(InputTest, ReleasingNumLockReleasesHeldKeypadKeysFirst)
{
    key(XK_KP_Home, true);
    key(XK_KP_Up, true);
    key(XK_Num_Lock, true);
    // Once NumLock has changed, the held keys would be released under digit symbols that have no
    // key code and could not be matched to their presses. So their KeyUp events come first,
    // followed by NumLock's own.
    key(XK_Num_Lock, false);
    EXPECT_EQ(keyCodesOf(Type::KeyUp), (std::vector<int>{Fw::KeyNumpad7, Fw::KeyNumpad8, Fw::KeyNumLock}));
    EXPECT_FALSE(m_window.isKeyPressed(Fw::KeyNumpad7));
}

TEST_F(InputTest, AltF4AsksToCloseWithoutKeyEvents)
{
    int closes = 0;
    m_window.setOnClose([&closes] { ++closes; });
    key(XK_Alt_L, true);
    // The press and the release of F4 together ask for one close, and neither reaches the input
    // callback. Alt makes no input event either, so m_events stays empty.
    tap(XK_F4, kMod1Mask);
    key(XK_Alt_L, false, kMod1Mask);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(m_events.empty());

    tap(XK_F4);
    EXPECT_EQ(keyCodesOf(Type::KeyDown), std::vector<int>{Fw::KeyF4}) << "F4 alone is a key like any other";
    EXPECT_EQ(closes, 1);
}

TEST_F(InputTest, LosingFocusReleasesKeysModifiersAndButtons)
{
    // The window first has to gain the focus, so that the later event is a real loss of it.
    m_client.sendFocus(m_id, true);
    deliver();
    EXPECT_TRUE(m_window.hasFocus());

    key(XK_a, true);
    key(XK_Shift_L, true);
    m_client.sendButton(m_id, 1, true, 10, 10, kShiftMask);
    deliver();
    ASSERT_TRUE(m_window.isMouseButtonPressed(Fw::MouseLeftButton));
    m_events.clear();

    m_client.sendFocus(m_id, false);
    deliver();
    EXPECT_FALSE(m_window.hasFocus());
    // Shift was held too but is missing here: modifier keys only change bits and get no KeyUp.
    EXPECT_EQ(keyCodesOf(Type::KeyUp), std::vector<int>{Fw::KeyA});
    EXPECT_FALSE(m_window.isKeyPressed(Fw::KeyA));
    EXPECT_EQ(m_window.getKeyboardModifiers(), 0);
    EXPECT_FALSE(m_window.isMouseButtonPressed(0));
}

TEST_F(InputTest, ButtonsAndWheel)
{
    struct Case
    {
        unsigned int xButton;
        int button;
    };
    // X numbers the buttons left, middle, right as 1, 2, 3, so 2 and 3 are easily swapped. Numbers
    // 4 and 5 are the wheel, and the side buttons follow at 8 and 9.
    const Case cases[] = {{1, Fw::MouseLeftButton}, {3, Fw::MouseRightButton}, {2, Fw::MouseMidButton},
                          {8, Fw::MouseXButton1},   {9, Fw::MouseXButton2}};
    for (const Case& c : cases) {
        m_events.clear();
        m_client.sendButton(m_id, c.xButton, true, 5, 5);
        deliver();
        EXPECT_TRUE(m_window.isMouseButtonPressed(c.button)) << "X button " << c.xButton;
        // Button 0 asks whether any button is down.
        EXPECT_TRUE(m_window.isMouseButtonPressed(0));
        m_client.sendButton(m_id, c.xButton, false, 5, 5);
        deliver();
        EXPECT_FALSE(m_window.isMouseButtonPressed(c.button)) << "X button " << c.xButton;
        EXPECT_FALSE(m_window.isMouseButtonPressed(0));
        ASSERT_EQ(m_events.size(), 2u);
        EXPECT_EQ(m_events[0].type, Type::MousePress);
        EXPECT_EQ(m_events[0].mouseButton, c.button);
        EXPECT_EQ(m_events[1].type, Type::MouseRelease);
        EXPECT_EQ(m_events[1].mouseButton, c.button);
    }

    const struct
    {
        unsigned int xButton;
        Fw::MouseWheelDirection direction;
    } wheels[] = {{4, Fw::MouseWheelUp}, {5, Fw::MouseWheelDown}};
    for (const auto& wheel : wheels) {
        m_events.clear();
        // X reports a wheel step as a press and a release of button 4 or 5. Only one of the two
        // may become an event, and neither may leave a button marked as held.
        m_client.sendButton(m_id, wheel.xButton, true);
        m_client.sendButton(m_id, wheel.xButton, false);
        deliver();
        ASSERT_EQ(m_events.size(), 1u) << "a wheel click is one event";
        EXPECT_EQ(m_events[0].type, Type::MouseWheel);
        EXPECT_EQ(m_events[0].wheelDirection, wheel.direction);
        EXPECT_EQ(m_events[0].mouseButton, Fw::MouseMidButton);
        EXPECT_FALSE(m_window.isMouseButtonPressed(0)) << "a wheel click holds no button";
    }
}

TEST_F(InputTest, ReleasedButtonStaysDownUntilTheLogicThreadRuns)
{
    m_client.sendButton(m_id, 3, true);
    m_client.sendButton(m_id, 3, false);
    m_client.sync();
    ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return m_events.size() == 2; }));
    // pumpUntil also runs g_dispatcher, so the bit has been cleared there.
    EXPECT_FALSE(m_window.isMouseButtonPressed(Fw::MouseRightButton));

    m_events.clear();
    m_client.sendButton(m_id, 3, true);
    m_client.sendButton(m_id, 3, false);
    m_client.sync();
    // Polls the window alone, without g_dispatcher, to stop between the release event and the
    // clearing of the bit. If the bit went at once, a click that begins and ends within one poll
    // would never show as pressed to code that asks for the state.
    for (int i = 0; i < 3 && m_events.size() < 2; ++i)
        m_window.poll();
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_TRUE(m_window.isMouseButtonPressed(Fw::MouseRightButton)) << "cleared before the logic thread saw it";
    g_dispatcher.poll();
    EXPECT_FALSE(m_window.isMouseButtonPressed(Fw::MouseRightButton));
}

TEST_F(InputTest, MouseMovesInInterfaceUnitsWithinTheClientArea)
{
    const Size size = m_window.getSize();
    struct Case
    {
        Point device;
        float density;
        Point expected;
    };
    // Positions are divided by the density and cut to whole units: 301 / 2 gives 150, the same as
    // 300 / 2. They are then kept within the window, where the upper limit is the width or height
    // itself, not one less.
    const Case cases[] = {
        {{300, 200}, 1.0f, {300, 200}},
        {{300, 200}, 2.0f, {150, 100}},
        {{301, 201}, 2.0f, {150, 100}},
        {{-20, -5}, 1.0f, {0, 0}},
        {{size.width() + 50, size.height() + 9}, 1.0f, {size.width(), size.height()}},
    };
    Point previous = m_window.getMousePosition();
    for (const Case& c : cases) {
        m_window.setDisplayDensity(c.density);
        m_events.clear();
        m_client.sendMotion(m_id, c.device.x, c.device.y);
        deliver();
        ASSERT_EQ(m_events.size(), 1u);
        EXPECT_EQ(m_events[0].type, Type::MouseMove);
        EXPECT_EQ(m_events[0].mousePosition, c.expected) << "device " << c.device.x << "," << c.device.y;
        // The movement is the difference of the converted, limited positions. From the first case
        // to the second it is (-150, -100), though the device position is the same, and the third
        // still makes an event, with a movement of (0, 0).
        EXPECT_EQ(m_events[0].mouseMoved, c.expected - previous);
        EXPECT_EQ(m_window.getMousePosition(), c.expected);
        previous = c.expected;
    }
    m_window.setDisplayDensity(1.0f);
}

TEST_F(InputTest, QueuedMovesAddUpToTheLastPosition)
{
    // Fixes the starting point at (10, 10), from which the movement below is counted.
    m_client.sendMotion(m_id, 10, 10);
    deliver();
    m_events.clear();
    m_client.sendMotion(m_id, 20, 15);
    m_client.sendMotion(m_id, 35, 40);
    m_client.sendMotion(m_id, 50, 60);
    deliver();
    ASSERT_FALSE(m_events.empty());
    // The window may merge queued moves or pass them on one by one, so only the upper limit is
    // fixed.
    ASSERT_LE(m_events.size(), 3u);
    Point total;
    for (const InputEvent& e : m_events)
        total += e.mouseMoved;
    // The steps are (10, 5), (15, 25) and (15, 20), which add up to (40, 50) whether they arrive
    // as one event or three.
    EXPECT_EQ(total, Point(40, 50)) << "moves that were merged must keep the whole movement";
    EXPECT_EQ(m_window.getMousePosition(), Point(50, 60));
}

TEST_F(InputTest, KeyListenersSeeKeyEventsAndAnythingWithModifiers)
{
    std::vector<Type> heard;
    m_window.addKeyListener([&heard](const InputEvent& event) { heard.push_back(event.type); });

    m_client.sendMotion(m_id, 10, 10);
    deliver();
    EXPECT_TRUE(heard.empty()) << "a plain mouse move reached the key listeners";

    // The same kind of event as before, but the Control bit in its state is enough to pass it to
    // the key listeners.
    m_client.sendMotion(m_id, 12, 10, kControlMask);
    deliver();
    EXPECT_EQ(heard, std::vector<Type>{Type::MouseMove});

    heard.clear();
    // This press produces KeyDown, KeyPress and KeyText for the input callback, while the listener
    // hears just the last of them.
    key(XK_q, true);
    // The listeners run once per native event, with the last event that native event produced.
    EXPECT_EQ(heard, std::vector<Type>{Type::KeyText});
    heard.clear();
    key(XK_Shift_L, true);
    EXPECT_EQ(heard.size(), 1u) << "a modifier key is a key event for the listeners";
}

TEST_F(InputTest, RemappedKeyTypesLatin1Text)
{
    // Put é on a keycode nothing uses, as a national layout would.
    const int keyCode = m_client.mapSpareKeyCode(XK_eacute);
    ASSERT_NE(keyCode, 0) << "no free keycode to map";
    // Lets the window take in the changed keyboard mapping before a key that depends on it
    // arrives.
    deliver();

    tap(XK_eacute);
    // One Latin-1 byte is expected; in UTF-8 the same letter would be the two bytes C3 A9.
    EXPECT_EQ(typedText(), "\xE9");
    EXPECT_TRUE(keyCodesOf(Type::KeyDown).empty()) << "é has no key code of its own";

    // The mapping belongs to the server and outlives this test, so it has to be undone for those
    // that follow.
    m_client.unmapKeyCode(keyCode);
}

TEST_F(InputTest, RealKeyboardInputThroughXTest)
{
    if (!m_client.hasXTest())
        GTEST_SKIP() << "the server has no XTest extension";
    // XTest input passes through the server like real typing and goes to whichever window has the
    // focus, not to a given id. Keys sent before the focus has arrived could be lost.
    m_client.focus(m_id);
    ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return m_window.hasFocus(); }));
    m_events.clear();

    m_client.fakeKey(XK_Shift_L, true);
    m_client.fakeKey(XK_h, true);
    m_client.fakeKey(XK_h, false);
    m_client.fakeKey(XK_Shift_L, false);
    m_client.fakeKey(XK_i, true);
    m_client.fakeKey(XK_i, false);
    ASSERT_TRUE(x11test::pumpUntil(m_window, [this] { return keyCodesOf(Type::KeyUp).size() == 2; }));

    EXPECT_EQ(keyCodesOf(Type::KeyDown), (std::vector<int>{Fw::KeyH, Fw::KeyI}));
    EXPECT_EQ(typedText(), "Hi");
    for (const InputEvent& e : m_events) {
        // The text event for "i" has no key code, so it is recognised by its text. Whatever else
        // was recorded happened while Shift was down, including the release of H, which comes
        // before that of Shift.
        const int32_t expected = e.keyCode == Fw::KeyI || e.keyText == "i" ? 0 : Fw::KeyboardShiftModifier;
        EXPECT_EQ(e.keyboardModifiers, expected);
    }
    EXPECT_EQ(m_window.getKeyboardModifiers(), 0);
}

} // namespace
