// The map's text lists: speech merged into the text already standing on a tile, rising numbers
// merged or stacked, all placed only when g_mapDrawDispatcher runs; plain speech dropped with its
// tile or its awareness.
#include <gtest/gtest.h>

#include "app/graphicalapplication.h"
#include "core/eventdispatcher.h"
#include "mapfixture.h"

namespace {

using worldtest::MapTest;

// Builds a text that already holds its first message. The name and mode given here decide later
// which standing text it can join.
StaticTextPtr speech(const std::string& name, uint8_t mode, const std::string& message)
{
    auto text = std::make_shared<StaticText>();
    text->addMessage(name, mode, message);
    return text;
}

// Takes in the other text while this flag says so.
class MergingText : public AnimatedText
{
public:
    using AnimatedText::AnimatedText;
    // A true result tells the map that the new number was absorbed, so it is not added to the
    // list.
    bool merge(const AnimatedTextPtr&) override { return accepts; }
    bool accepts = false;
};

class MapTextsTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        g_mapDrawDispatcher.init(2);
        g_app.optimize(false);
    }
    // The texts are cleared while the dispatcher still runs, and the base class goes last. The
    // g_app switches outlive a test, so drawing is turned on again here even if a test stopped
    // half way.
    void TearDown() override
    {
        g_map.cleanTexts();
        g_mapDrawDispatcher.shutdown();
        g_app.optimize(true);
        g_app.setDrawTexts(true);
        MapTest::TearDown();
    }

    const Position m_pos{100, 100, 7};
};

TEST_F(MapTextsTest, SpeechJoinsTheTextOfTheSameSpeaker)
{
    g_map.addStaticText(speech("Ann", 1, "hello"), m_pos);
    EXPECT_TRUE(g_map.getStaticTexts().empty()) << "placed between frames only";
    g_mapDrawDispatcher.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
    EXPECT_EQ(g_map.getStaticTexts()[0]->getPosition(), m_pos);

    // Only this text matches the standing one in position, name and mode. The next three each
    // differ in one of them, so the list grows from 1 to 4 and the first text holds 2 messages.
    g_map.addStaticText(speech("Ann", 1, "again"), m_pos);
    g_map.addStaticText(speech("Ann", 2, "other mode"), m_pos);
    g_map.addStaticText(speech("Bob", 1, "other name"), m_pos);
    g_map.addStaticText(speech("Ann", 1, "elsewhere"), {101, 100, 7});
    g_mapDrawDispatcher.poll();
    const auto& texts = g_map.getStaticTexts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0]->getMessageCount(), 2u);
    EXPECT_EQ(texts[0]->getLastMessage(), "again");

    g_app.setDrawTexts(false);
    g_map.addStaticText(speech("Cid", 1, "hidden"), m_pos);
    g_mapDrawDispatcher.poll();
    EXPECT_EQ(g_map.getStaticTexts().size(), 4u) << "no texts drawn, none added";
}

TEST_F(MapTextsTest, PlainSpeechGoesWithItsTileOrAwareness)
{
    g_map.setCentralPosition({100, 100, 7});
    g_map.addThing(item(kGroundItem), m_pos, -1);
    g_map.addStaticText(speech("Ann", 0, "plain"), m_pos);
    g_map.addStaticText(speech("Npc", 5, "kept"), m_pos);
    // Three columns from the centre: inside the default range, but outside the range of 1 set
    // further down.
    g_map.addStaticText(speech("Far", 0, "far"), {103, 100, 7});
    g_mapDrawDispatcher.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 3u);

    // Removing the tile drops the mode 0 text standing on it. The mode 5 text on the same tile and
    // the one at x 103 remain, 3 − 1 = 2.
    g_map.cleanTile(m_pos);
    g_mapDrawDispatcher.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 2u);
    EXPECT_EQ(g_map.getStaticTexts()[0]->getName(), "Npc") << "only mode 0 goes with the tile";

    // Shrinking the range is enough to drop plain speech, without any move of the centre. The mode
    // 5 text is exempt again.
    g_map.setAwareRange({1, 1, 1, 1});
    g_mapDrawDispatcher.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
    EXPECT_EQ(g_map.getStaticTexts()[0]->getName(), "Npc");

    // This clears the texts of every mode and acts at once, with no poll in between.
    g_map.cleanDynamicThings();
    EXPECT_TRUE(g_map.getStaticTexts().empty());
}

TEST_F(MapTextsTest, RisingNumbersMergeOrStackAndExpire)
{
    const int duration = g_gameConfig.getAnimatedTextDuration();
    // MergingText refuses to merge by default, so the first three numbers have to stack.
    auto first = std::make_shared<MergingText>("10");
    g_map.addAnimatedText(first, m_pos);
    g_mapDrawDispatcher.poll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    EXPECT_EQ(first->getStartTime(), g_clock.millis());
    EXPECT_EQ(first->getOffset(), Point(0, 0));

    // Young text below: pushed by (12 - elapsed × 48 / duration), capped at 12.
    m_clock.advance(duration / 8);
    auto second = std::make_shared<MergingText>("20");
    g_map.addAnimatedText(second, m_pos);
    g_mapDrawDispatcher.poll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 2u);
    EXPECT_EQ(second->getOffset(), Point(0, 6));

    // Older than a quarter of the duration: the offset is taken over (capped at 12).
    m_clock.advance(duration / 4);
    auto third = std::make_shared<MergingText>("30");
    g_map.addAnimatedText(third, m_pos);
    g_mapDrawDispatcher.poll();
    EXPECT_EQ(third->getOffset(), Point(0, 6)) << "placed by the last text on the tile";

    // The two later texts still refuse, so the search for a text that merges must go back to the
    // first and not stop at the newest.
    first->accepts = true;
    auto merged = std::make_shared<MergingText>("5");
    g_map.addAnimatedText(merged, m_pos);
    g_mapDrawDispatcher.poll();
    EXPECT_EQ(g_map.getAnimatedTexts().size(), 3u) << "merged into the first, not added";

    // A whole duration ends even the third text, which was placed just before. The removals are
    // queued events, so the list shrinks only on poll.
    m_clock.advance(duration);
    g_mapDrawDispatcher.poll();
    EXPECT_TRUE(g_map.getAnimatedTexts().empty()) << "each removed after its duration";
}

} // namespace
