// Word wrapping: every ASCII character of the uniform font is 6 pixels wide with its spacing, a
// 2-byte character 11 and a 3-byte one 17.
#include "textfixture.h"

using namespace texttest;

namespace {

// Exactly five ASCII characters fit, as 5 * 6 = 30 is still allowed; a sixth would need 36.
constexpr int kFiveChars = 30;

// Sets the style fields only. The four honor flags keep their defaults, so special characters are
// still treated as such.
TextWrapOptions options(int32_t wordBreak, int32_t overflowWrap, int32_t hyphens, bool keepCjk = false)
{
    TextWrapOptions o;
    o.wordBreak = wordBreak;
    o.overflowWrap = overflowWrap;
    o.hyphens = hyphens;
    o.keepCjkUnbroken = keepCjk;
    return o;
}

// The cases below hold pointers to these constants. With the defaults a soft hyphen turns into a
// visible one where the line breaks, but a long word is cut without a hyphen.
const TextWrapOptions kDefault;
const TextWrapOptions kAutoHyphens = options(TextWrapOptions::WordBreakNormal, TextWrapOptions::OverflowWrapBreakWord,
                                             TextWrapOptions::HyphensAuto);
const TextWrapOptions kNoHyphens = options(TextWrapOptions::WordBreakNormal, TextWrapOptions::OverflowWrapBreakWord,
                                           TextWrapOptions::HyphensNone);
// Breaks a long word at the same place as kAutoHyphens but without adding a hyphen, in spite of
// HyphensAuto.
const TextWrapOptions kNormalOverflowAuto =
    options(TextWrapOptions::WordBreakNormal, TextWrapOptions::OverflowWrapNormal, TextWrapOptions::HyphensAuto);
// Here the overflow setting is normal too, yet the hyphen appears, because break-all permits the
// break inside the word.
const TextWrapOptions kBreakAllAuto =
    options(TextWrapOptions::WordBreakAll, TextWrapOptions::OverflowWrapNormal, TextWrapOptions::HyphensAuto);
const TextWrapOptions kKeepCjkAuto =
    options(TextWrapOptions::WordBreakNormal, TextWrapOptions::OverflowWrapNormal, TextWrapOptions::HyphensAuto, true);
// With all four flags off, a soft hyphen is an ordinary 2-byte character: "ab" takes 12, the soft
// hyphen 11 and 'c' 6, together 29, so 'd' is the first misfit.
const TextWrapOptions kNothingHonoured = [] {
    TextWrapOptions o;
    o.honorNoBreakSpace = o.honorSoftHyphen = o.honorZeroWidthSpace = o.honorWordJoiner = false;
    return o;
}();

struct WrapCase
{
    const char* name;
    std::string text;
    int maxWidth;
    const TextWrapOptions* options;
    std::string expected;
};

class WrapText : public ::testing::TestWithParam<WrapCase>
{
protected:
    BitmapFontPtr font = uniformFont(5, 10, Size(1, 2));
};

TEST_P(WrapText, BreaksWhereTheStyleAllows)
{
    const WrapCase& c = GetParam();
    EXPECT_EQ(font->wrapText(c.text, c.maxWidth, *c.options), c.expected) << c.name;
}

// Written as UTF-8 bytes because the width of a character follows from its byte count: the uniform
// font has a glyph for each byte from 32 up.
const std::string kNbsp = "\xC2\xA0";
const std::string kShy = "\xC2\xAD";
const std::string kZwsp = "\xE2\x80\x8B";
const std::string kWordJoiner = "\xE2\x81\xA0";
const std::string kNi = "\xE6\x97\xA5"; // 日
const std::string kHon = "\xE6\x9C\xAC"; // 本
const std::string kGo = "\xE8\xAA\x9E"; // 語

// An added hyphen is not counted against the width: "abcde-" would need 36 of 30. In "ab-cdef" the
// misfit is 'e', and the break goes back to just after the hyphen. The word joiner case reaches 4
// * 6 + 17 = 41 of 35 and falls back to the space. Two CJK characters take 34 of 40 and a third
// would make 51. The cut-off sequence counts as two single bytes, 24 in all, and stays. A width of
// zero or less returns the text untouched, even with its tab.
INSTANTIATE_TEST_SUITE_P(
    Wrap, WrapText,
    ::testing::Values(
        WrapCase{"space_stays_at_the_end_of_the_first_line", "abc def", kFiveChars, &kDefault, "abc \ndef"},
        WrapCase{"long_word_breaks_before_the_first_misfit", "abcdefgh", kFiveChars, &kDefault, "abcde\nfgh"},
        WrapCase{"long_word_with_auto_hyphens", "abcdefgh", kFiveChars, &kAutoHyphens, "abcde-\nfgh"},
        WrapCase{"normal_overflow_never_hyphenates", "abcdefgh", kFiveChars, &kNormalOverflowAuto, "abcde\nfgh"},
        WrapCase{"break_all_hyphenates_under_auto", "abcdefgh", kFiveChars, &kBreakAllAuto, "abcde-\nfgh"},
        WrapCase{"soft_hyphen_becomes_a_hyphen_under_manual", "abc" + kShy + "defgh", kFiveChars, &kDefault,
                 "abc-\ndefgh"},
        WrapCase{"soft_hyphen_becomes_a_plain_break_under_none", "abc" + kShy + "defgh", kFiveChars, &kNoHyphens,
                 "abc\ndefgh"},
        WrapCase{"unused_soft_hyphen_is_dropped", "ab" + kShy + "c", kFiveChars, &kDefault, "abc"},
        WrapCase{"zero_width_space_is_dropped_but_breaks", "abc" + kZwsp + "defgh", kFiveChars, &kDefault,
                 "abc\ndefgh"},
        WrapCase{"no_break_space_is_no_opportunity", "ab" + kNbsp + "cdef", kFiveChars, &kDefault,
                 "ab" + kNbsp + "c\ndef"},
        WrapCase{"overflowing_no_break_space_breaks_before_itself", "abcd" + kNbsp + "e", kFiveChars, &kDefault,
                 "abcd\n" + kNbsp + "e"},
        WrapCase{"overflowing_word_joiner_uses_an_earlier_space", "a bc" + kWordJoiner + "d", 35, &kDefault,
                 "a \nbc" + kWordJoiner + "d"},
        WrapCase{"specials_not_honoured_are_plain_characters", "ab" + kShy + "cdef", kFiveChars, &kNothingHonoured,
                 "ab" + kShy + "c\ndef"},
        WrapCase{"hyphen_is_a_break_opportunity_after_itself", "ab-cdef", kFiveChars, &kDefault, "ab-\ncdef"},
        WrapCase{"tab_becomes_a_space", "a\tb", kFiveChars, &kDefault, "a b"},
        WrapCase{"existing_line_breaks_reset_the_line", "abcd\nabcd", kFiveChars, &kDefault, "abcd\nabcd"},
        WrapCase{"cjk_breaks_between_any_two_characters", kNi + kHon + kGo, 40, &kDefault, kNi + kHon + "\n" + kGo},
        WrapCase{"cjk_hyphenates_only_under_auto", kNi + kHon + kGo, 40, &kBreakAllAuto, kNi + kHon + "-\n" + kGo},
        WrapCase{"kept_cjk_breaks_without_hyphen", kNi + kHon + kGo, 40, &kKeepCjkAuto, kNi + kHon + "\n" + kGo},
        WrapCase{"truncated_sequence_is_single_bytes", "ab\xE6\x97", kFiveChars, &kDefault, "ab\xE6\x97"},
        WrapCase{"zero_width_returns_the_text", "abc def", 0, &kDefault, "abc def"},
        WrapCase{"negative_width_returns_the_text", "abc\tdef", -5, &kDefault, "abc\tdef"},
        WrapCase{"empty_text", "", kFiveChars, &kDefault, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrapTextColors, RunsKeepColouringTheSameCharacters)
{
    const BitmapFontPtr font = uniformFont(5, 10, Size(1, 2));
    // Each run starts at a byte index, and wrapText rewrites these indices in place. The line
    // break goes in at 4, so the run at 5 moves to 6.
    TextColorRuns runs{{0, Color::red}, {4, Color::green}, {5, Color::blue}};
    EXPECT_EQ(font->wrapText("abc def", kFiveChars, {}, &runs), "abc \ndef");
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[1].first, 4) << "a run starting at the insertion point does not move";
    EXPECT_EQ(runs[2].first, 6) << "'e' is one further on";

    // Hyphen and line break both go in at 3: the run at 3 stays and the one at 4 moves by two.
    TextColorRuns hyphenRuns{{3, Color::red}, {4, Color::blue}};
    EXPECT_EQ(font->wrapText("abc" + kShy + "defgh", kFiveChars, {}, &hyphenRuns), "abc-\ndefgh");
    EXPECT_EQ(hyphenRuns[0].first, 3);
    EXPECT_EQ(hyphenRuns[1].first, 6) << "moved by the hyphen and the line break";
}

} // namespace
