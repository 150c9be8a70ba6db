// Repeated search: groups per match, fresh remainder per search, and the limits that keep script
// input from exhausting the stack or looping.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/regex.h"

using Matches = std::vector<std::vector<std::string>>;

TEST(RegexMatch, EachMatchListsTheWholeMatchThenItsGroups)
{
    EXPECT_EQ(regexMatch("a1b22", R"(([a-z])(\d+))"), (Matches{{"a1", "a", "1"}, {"b22", "b", "22"}}));
    EXPECT_EQ(regexMatch("xay", "(a)|(b)"), (Matches{{"a", "a", ""}}));
    EXPECT_EQ(regexMatch("no digits", R"(\d)"), Matches{});
}

TEST(RegexMatch, AnchorsApplyToEveryRemainder)
{
    EXPECT_EQ(regexMatch("aaa", "^a"), (Matches{{"a"}, {"a"}, {"a"}}));
}

TEST(RegexMatch, EmptyInputsAndBadPatternsGiveNothing)
{
    EXPECT_EQ(regexMatch("", "a"), Matches{});
    EXPECT_EQ(regexMatch("a", ""), Matches{});
    EXPECT_EQ(regexMatch("abc", "(unclosed"), Matches{});
    EXPECT_EQ(regexMatch("abc", "[z-a]"), Matches{});
}

TEST(RegexMatch, EmptyMatchesStopAtTheSearchLimit)
{
    const Matches matches = regexMatch("abc", "x*");
    ASSERT_EQ(matches.size(), static_cast<size_t>(stdext::kMaxRegexMatches));
    EXPECT_EQ(matches.front(), (std::vector<std::string>{""}));
}

TEST(RegexMatch, TextAtTheBoundIsSearched)
{
    std::string text;
    for (size_t i = 0; i < stdext::kMaxRegexTextLength; ++i)
        text += i % 2 ? 'a' : 'b';
    const Matches matches = regexMatch(text, "(a|b)+");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0][0].size(), text.size());
}

TEST(RegexMatch, LongTextIsRefusedInsteadOfOverflowingTheStack)
{
    // Unbounded, this recursion-heavy pattern over a megabyte overflows any ordinary thread stack.
    const std::string text(1 << 20, 'a');
    EXPECT_EQ(regexMatch(text, "(a|b)*"), Matches{});
    EXPECT_EQ(regexMatch(std::string(stdext::kMaxRegexTextLength + 1, 'a'), "a"), Matches{});
}

TEST(RegexMatch, LongPatternIsRefused)
{
    const std::string pattern(stdext::kMaxRegexPatternLength + 1, 'a');
    EXPECT_EQ(regexMatch(pattern, pattern), Matches{});
    const std::string atBound(stdext::kMaxRegexPatternLength, 'a');
    EXPECT_EQ(regexMatch(atBound, atBound), (Matches{{atBound}}));
}
