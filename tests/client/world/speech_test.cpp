// Speech and rising numbers on their own: message lifetimes, the composed header, the cap of eleven
// messages, the removal after the last one, and merging numbers within the window.
#include <limits>

#include "app/graphicalapplication.h"
#include "mapfixture.h"

namespace worldtest {
namespace {

// Runs speech with a map-draw dispatcher of its own. SetUp and TearDown change the shared g_app
// and g_map, so what one does the other must undo.
class SpeechTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        g_mapDrawDispatcher.init(2);
        g_app.optimize(false);
    }
    void TearDown() override
    {
        // The texts go while the dispatcher is still running, and the base fixture is taken down
        // last, in the reverse order of SetUp.
        g_map.cleanTexts();
        g_mapDrawDispatcher.shutdown();
        g_app.optimize(true);
        MapTest::TearDown();
    }
    // The order matters: the clock moves first so that messages are due, g_dispatcher then expires
    // them, and the removal this queues runs in the map-draw poll. With the two polls swapped, the
    // removal would wait for the next call.
    void advance(int ms)
    {
        m_clock.advance(ms);
        g_dispatcher.poll();
        g_mapDrawDispatcher.poll();
    }
};

// A hundred characters in mode 1 last 6000 ms, which is 60 each. Ten characters would come to 600
// at that rate but still last 3000, and mode 3 doubles the time of the long text.
TEST_F(SpeechTest, MessageLifetimesGrowWithLength)
{
    struct Case { size_t length; uint8_t mode; int64_t lasts; };
    for (const Case& k : {Case{10, 1, 3000}, Case{100, 1, 6000}, Case{100, 3, 12000}}) {
        auto text = std::make_shared<StaticText>();
        ASSERT_TRUE(text->addMessage("Alice", k.mode, std::string(k.length, 'a')));
        EXPECT_EQ(text->getOldestEnd() - g_clock.millis(), k.lasts) << k.length << " " << int(k.mode);
    }
}

TEST_F(SpeechTest, ComposesHeaderAndLinesAndKeepsElevenMessages)
{
    auto text = std::make_shared<StaticText>();
    text->addMessage("Alice", 1, "hi");
    text->addMessage("Alice", 1, "yo");
    EXPECT_EQ(text->getText(), "Alice says:\nhi\nyo");
    // A text belongs to one speaker and one mode. Another name or another mode is refused, and the
    // caller then needs a new text.
    EXPECT_FALSE(text->addMessage("Bob", 1, "no"));
    EXPECT_FALSE(text->addMessage("Alice", 2, "no"));
    // With "hi" and "yo" this makes twelve messages. "hi" is dropped, so the text must begin with
    // the header, "yo" and "0".
    for (int i = 0; i < 10; ++i)
        text->addMessage("Alice", 1, std::to_string(i));
    EXPECT_EQ(text->getMessageCount(), 11u) << "a twelfth drops the oldest";
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // text begins with these lines.
    EXPECT_EQ(text->getText().rfind("Alice says:\nyo\n0", 0), 0u);

    auto channel = std::make_shared<StaticText>();
    channel->addMessage("Npc", 51, "buy");
    EXPECT_EQ(channel->getColor().rgba(), Color(95, 247, 247).rgba());
    LogMark mark;
    auto odd = std::make_shared<StaticText>();
    // An unknown mode does not lose the message: it is logged as a warning and the text is shown
    // without a header.
    odd->addMessage("X", 77, "?");
    EXPECT_TRUE(mark.has(Fw::LogWarning, "Unknown speak type: 77"));
    EXPECT_EQ(odd->getText(), "?");
}

TEST_F(SpeechTest, RemovedAfterTheLastMessageUnlessSpeechArrivedMeanwhile)
{
    g_app.setDrawTexts(true);
    const Position pos(100, 100, 7);
    auto text = std::make_shared<StaticText>();
    text->addMessage("Alice", 1, "hi");
    g_map.addStaticText(text, pos);
    g_mapDrawDispatcher.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);

    // The advance helper is not used here because the new message has to arrive between the two
    // polls, after the expiry and before the queued removal runs.
    m_clock.advance(3000);
    g_dispatcher.poll(); // the last message expires; the removal waits for the map-draw pass
    text->addMessage("Alice", 1, "again");
    g_mapDrawDispatcher.poll();
    EXPECT_EQ(g_map.getStaticTexts().size(), 1u) << "the new speech lives on in the text";
    EXPECT_EQ(text->getText(), "Alice says:\nagain");

    // The second message was added at the new time and lasts 3000 ms of its own; with nothing
    // added meanwhile, the removal goes through.
    advance(3000);
    EXPECT_TRUE(g_map.getStaticTexts().empty());
}

TEST_F(SpeechTest, NumbersMergeWithinTheWindow)
{
    // The first number appears now and the second is offered after the given time, so apart is the
    // age of the first at the merge. The shown text is read after a refusal too, to prove that a
    // failed merge leaves the number as it was.
    auto merged = [&](const std::string& a, const std::string& b, int apart, std::string& shown) {
        auto first = std::make_shared<AnimatedText>(a, 180);
        first->onAppear();
        m_clock.advance(apart);
        const bool ok = first->merge(std::make_shared<AnimatedText>(b, 180));
        shown = first->getText();
        return ok;
    };
    std::string shown;
    EXPECT_TRUE(merged("12", "30", 300, shown));
    EXPECT_EQ(shown, "42");
    EXPECT_TRUE(merged("12", "30", 400, shown)) << "exactly 0.4 of the duration still merges";
    EXPECT_FALSE(merged("12", "30", 401, shown));
    EXPECT_EQ(shown, "12");
    EXPECT_TRUE(merged("-5", "7", 0, shown));
    EXPECT_EQ(shown, "2");

    // The whole text must be a number: digits with an optional minus in front. A plus, a space, a
    // trailing sign or a lone minus is refused, and so is the last entry, which has too many
    // digits for 64 bits.
    const std::string notNumbers[] = {"x", "5-", "+5", " 5", "-", "", "99999999999999999999"};
    for (const std::string& bad : notNumbers) {
        EXPECT_FALSE(merged("12", bad, 0, shown)) << bad;
        EXPECT_EQ(shown, "12") << bad;
    }
    // Both texts are valid numbers here, but the first is the largest signed 64-bit value, so
    // adding 1 has no result to show.
    EXPECT_FALSE(merged("9223372036854775807", "1", 0, shown)) << "an overflowing sum fails";

    // Time and text would allow this merge, so the differing colour alone must refuse it.
    auto red = std::make_shared<AnimatedText>("1", 180);
    red->onAppear();
    EXPECT_FALSE(red->merge(std::make_shared<AnimatedText>("1", 5))) << "another colour";
}

TEST_F(SpeechTest, TextRectangleSitsAboveTheSpeakerAndInsideTheParent)
{
    auto text = std::make_shared<StaticText>();
    text->addMessage("Alice", 1, "hi");
    const Size size = text->getCachedText().getTextSize();
    const float before = g_app.getStaticTextScale();
    const Rect parent(0, 0, 1000, 1000);
    const Rect plain = text->textRect(Point(500, 500), parent);
    // The rectangle is centred on the point and then moved 20 to the right: for a text 60 wide,
    // 500 - 30 + 20 = 490.
    EXPECT_EQ(plain.left(), 500 - std::max(0, size.width()) / 2 + 20);
    // A scale of 0 or below, or not finite, draws as 1.0 instead of dividing by it.
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        g_app.setStaticTextScale(bad);
        if (g_app.getStaticTextScale() == 1.0f)
            continue; // refused by the setter already
        EXPECT_EQ(text->textRect(Point(500, 500), parent).left(), plain.left()) << bad;
    }
    // The scale belongs to the shared application, so it is put back for the checks and tests that
    // follow.
    g_app.setStaticTextScale(before);
    // The point is so close to the corner that the plain rectangle would begin outside this small
    // parent. The left and top edges must be moved back in; an empty result is not checked.
    const Rect pushed = text->textRect(Point(5, 5), Rect(0, 0, 100, 100));
    if (!pushed.isEmpty()) {
        EXPECT_GE(pushed.left(), 0);
        EXPECT_GE(pushed.top(), 0);
    }
}

} // namespace
} // namespace worldtest
