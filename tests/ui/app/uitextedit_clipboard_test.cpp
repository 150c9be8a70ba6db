// The text edit's clipboard keys through the real CLIPBOARD selection of the X window, with a second
// X client as the other application (run under xvfb-run).
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/x11/gldrivers.h"
#include "platform/x11/x11window.h"
#include "support/x11events.h"
#include "text/fontmanager.h"
#include "text/textfixture.h"
#include "ui/uitest.h"
#include "ui/uitextedit.h"

namespace {

class TextEditClipboardTest : public UiTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_client.isOpen()) << "no X display: run the tests under xvfb-run";
        UiTest::SetUp();
        x11test::initDispatchers();
        g_window.init();
        x11::pinLoadedGlDrivers();
        g_fonts.setDefaultWidgetFont(texttest::uniformFont());
        m_edit = UITextEdit::create();
        m_made.push_back(m_edit);
        m_edit->setRect(Rect(0, 0, 200, 20));
    }
    void TearDown() override
    {
        g_fonts.setDefaultWidgetFont(nullptr);
        m_edit.reset();
        UiTest::TearDown();
        g_window.terminate();
    }

    // What the other client reads from the CLIPBOARD ("" when it was refused or never answered).
    std::string otherClientReads()
    {
        m_client.requestClipboard();
        std::string text;
        bool refused = true;
        if (!x11test::pumpUntil(g_window, [&] { return m_client.clipboardReplyReady(text, refused); }))
            ADD_FAILURE() << "the window never answered the selection request";
        return refused ? std::string() : text;
    }

    x11test::X11Client m_client;
    UITextEditPtr m_edit;
};

TEST_F(TextEditClipboardTest, CtrlCAndCtrlXGiveTheSelectionToOtherClients)
{
    m_edit->setText("hello world");
    m_edit->setSelection(6, 11);
    EXPECT_TRUE(m_edit->onKeyPress('C', Fw::kKeyboardCtrlBits, 0));
    EXPECT_EQ(otherClientReads(), "world");
    EXPECT_EQ(m_edit->getText(), "hello world");

    m_edit->setSelection(0, 5);
    EXPECT_TRUE(m_edit->onKeyPress('X', Fw::kKeyboardCtrlBits, 0));
    EXPECT_EQ(otherClientReads(), "hello");
    EXPECT_EQ(m_edit->getText(), " world");

    // Without a selection Ctrl+C is left to others and the clipboard keeps what it had.
    EXPECT_FALSE(m_edit->onKeyPress('C', Fw::kKeyboardCtrlBits, 0));
    EXPECT_EQ(otherClientReads(), "hello");

    // A hidden text never reaches the clipboard.
    m_edit->setTextHidden(true);
    m_edit->setText("secret");
    m_edit->selectAll();
    EXPECT_TRUE(m_edit->onKeyPress('C', Fw::kKeyboardCtrlBits, 0));
    EXPECT_EQ(otherClientReads(), "hello");
}

TEST_F(TextEditClipboardTest, CtrlVInsertsWhatAnotherClientOwns)
{
    m_edit->setText("ab");
    m_edit->setCursorPos(1);
    {
        x11test::X11ClipboardOwner other("XY\tZ");
        ASSERT_TRUE(other.isOwning());
        EXPECT_TRUE(m_edit->onKeyPress('V', Fw::kKeyboardCtrlBits, 0));
    }
    EXPECT_EQ(m_edit->getText(), "aXY    Zb");
    EXPECT_EQ(m_edit->getCursorPos(), 8);
    m_edit->setEditable(false);
    EXPECT_FALSE(m_edit->onKeyPress('V', Fw::kKeyboardCtrlBits, 0));
}

} // namespace
