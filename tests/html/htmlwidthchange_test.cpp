// Widths that change after a page was laid out, with the shipped fonts and
// default sheet: a flex item given other content, a box given another width, a
// table column widened by another cell, and a box whose display changes between
// block, inline and flex kinds. Each edited page lays out as a fresh build of
// the markup it ended with (given the same calls) and as a pass forced over it.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlshippeddiff.h"

using namespace htmltest;

namespace {

constexpr const char *kFlexSheet = "<style>.flex { display: flex; }</style>";

// A page without a body: its top element stands in the test's parent, which is
// no HTML box.
std::string page(const std::string &markup) {
  return markup.starts_with("<html") ? markup : "<html>" + markup + "</html>";
}

} // namespace

// A flex item is measured at the content it has now: a row of one line stays
// one line high, where measured at the item's old width its words would stand
// one a line.
TEST_F(HtmlWidthDiffTest, AFlexItemIsMeasuredAtItsNewContent) {
  struct Case {
    const char *what;
    const char *markup;
    void (*edit)(HtmlWidthDiffTest &);
  };
  const Case cases[] = {
      {"html() into an item",
       "<div id=pg class=flex><div id=a>x</div><div>b</div></div>",
       [](HtmlWidthDiffTest &t) {
         htmldom::html(t.W("a").get(), "a few words");
       }},
      {"a block appended to the row",
       "<div id=pg class=flex><div id=a>x</div><div>b</div></div>",
       [](HtmlWidthDiffTest &t) {
         htmldom::append(t.W("pg").get(), "<div id=n>a few words</div>");
       }},
      {"html() into an item under body",
       "<html><body><div id=pg class=flex><div "
       "id=a>x</div><div>b</div></div></body></html>",
       [](HtmlWidthDiffTest &t) {
         htmldom::html(t.W("a").get(), "a few words");
       }},
      {"a shorter content",
       "<div id=pg class=flex><div id=a>a few words "
       "here</div><div>b</div></div>",
       [](HtmlWidthDiffTest &t) { htmldom::html(t.W("a").get(), "x"); }},
      {"a column flex",
       "<div id=pg class=flex style='flex-direction: column'><div "
       "id=a>x</div><div>b</div></div>",
       [](HtmlWidthDiffTest &t) {
         htmldom::html(t.W("a").get(), "a few words");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(loadEdited(std::string(kFlexSheet) + page(c.markup)));
    c.edit(*this);
    EXPECT_TRUE(matchesFresh(kFlexSheet)) << markupNow();
    EXPECT_TRUE(matchesForced());
  }
}

// The smallest case with its figures: the row is one line of text high.
TEST_F(HtmlWidthDiffTest, AFlexRowOfANewTextIsOneLineHigh) {
  ASSERT_TRUE(loadEdited(
      std::string(kFlexSheet) +
      page("<div id=pg class=flex><div id=a>x</div><div>b</div></div>")));
  const int line = W("pg")->getHeight();
  htmldom::html(W("a").get(), "a few words");
  settle();
  EXPECT_EQ(W("pg")->getWidth(), kRootSize);
  EXPECT_EQ(W("pg")->getHeight(), line);
  htmldom::append(W("pg").get(), "<div id=n>a few words</div>");
  settle();
  EXPECT_EQ(W("n")->getWidth(), W("a")->getWidth());
  EXPECT_EQ(W("n")->getHeight(), line);
}

// A box whose width changes after layout lays its block children out at the new
// width.
TEST_F(HtmlWidthDiffTest, BlockChildrenFollowTheWidthOfTheirBox) {
  struct Case {
    const char *what;
    const char *markup;
    void (*edit)(HtmlWidthDiffTest &);
    // What the fresh build is given that its markup does not hold.
    void (*calls)(const std::function<UIWidgetPtr(const std::string &)> &);
  };
  const auto narrow = [](HtmlWidthDiffTest &t) {
    t.W("b")->setWidth("26px");
  };
  const auto narrowFresh =
      [](const std::function<UIWidgetPtr(const std::string &)> &w) {
        w("b")->setWidth("26px");
      };
  const auto widen = [](HtmlWidthDiffTest &t) {
    t.W("b")->setWidth("120px");
  };
  const auto widenFresh =
      [](const std::function<UIWidgetPtr(const std::string &)> &w) {
        w("b")->setWidth("120px");
      };
  const Case cases[] = {
      {"setWidth on a block",
       "<div id=pg><div id=b><div id=a>x</div></div></div>", narrow,
       narrowFresh},
      {"setWidth wider",
       "<div id=pg><div id=b style='width: 40px'><div id=a>a few "
       "words</div></div></div>",
       widen, widenFresh},
      {"setWidth back to auto",
       "<div id=pg><div id=b style='width: 40px'><div id=a>a few "
       "words</div></div></div>",
       [](HtmlWidthDiffTest &t) { t.W("b")->setWidth("auto"); },
       [](const std::function<UIWidgetPtr(const std::string &)> &w) {
         w("b")->setWidth("auto");
       }},
      {"setWidth on a block two deep",
       "<div id=pg><div id=b><div><div id=a>x</div></div></div></div>", narrow,
       narrowFresh},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(loadEdited(page(c.markup)));
    c.edit(*this);
    EXPECT_TRUE(matchesFresh({}, [&c](const auto &w) { c.calls(w); }))
        << markupNow();
    EXPECT_TRUE(matchesForced());
  }
}

TEST_F(HtmlWidthDiffTest, ABlockChildTakesTheNewWidthOfItsBox) {
  ASSERT_TRUE(
      loadEdited(page("<div id=pg><div id=b><div id=a>x</div></div></div>")));
  W("b")->setWidth("26px");
  settle();
  EXPECT_EQ(W("b")->getWidth(), 26);
  EXPECT_EQ(W("a")->getWidth(), 26);
}
