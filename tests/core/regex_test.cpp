// Repeated search: groups per match, fresh remainder per search, and the limits that keep script
// input from exhausting the stack, looping or backtracking for long.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/regex.h"
#include "support/logmark.h"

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

TEST(RegexMatch, FollowsTheEcmaScriptGrammarsDefaults)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        Matches expected;
    };
    const Case cases[] = {
        // "^" and "$" mark the ends of the text searched, not its lines.
        {"a\na", "^a", {{"a"}}},
        {"a\nb", "a$", {}},
        // "." matches no line end.
        {"\n", ".", {}},
        {"x\ry", "x.y", {}},
        {"abc", "b.", {{"bc"}}},
        // Non-greedy repetition, classes and a group that took no part.
        {"<a><b>", "<(.+?)>", {{"<a>", "a"}, {"<b>", "b"}}},
        {"k=v;", R"((\w+)=(\w*)(;)?)", {{"k=v;", "k", "v", ";"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regexMatch(c.text, c.pattern), c.expected) << "pattern " << c.pattern;
}

TEST(RegexMatch, ComplexityBoundEndsTheSearchWithWhatWasGathered)
{
    struct Case
    {
        std::string text;
        Matches expected;
    };
    // Exponential backtracking: every "a" doubles the ways "(a|a)*" can fail before the missing "b".
    const Case cases[] = {
        {std::string(26, 'a'), {}},
        {"aab" + std::string(40, 'a'), {{"aab", "a"}}},
        {std::string(stdext::kMaxRegexTextLength, 'a'), {}},
    };
    for (const Case& c : cases) {
        const LogMark mark;
        EXPECT_EQ(regexMatch(c.text, "(a|a)*b"), c.expected) << c.text.size() << " characters";
        int warnings = 0;
        for (const LogMessage& entry : mark.entries())
            warnings += entry.level == Fw::LogWarning;
        EXPECT_EQ(warnings, 1) << "one warning when the bound ends a search over " << c.text.size() << " characters";
    }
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
