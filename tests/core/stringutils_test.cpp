// The settled rules of the text helpers for odd input.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.h"
#include "core/stringutils.h"

using Strings = std::vector<std::string>;

// A relative name takes the directory of the source file, an absolute one ignores the source
// altogether.
TEST(ResolvePath, RelativeNamesJoinTheSourceDirectory)
{
    // The source names a file, so only the part up to its last slash counts:
    // /modules/game/game.qxmod leaves /modules/game/, and icon.png is put behind that.
    EXPECT_EQ(stdext::resolvePath("icon.png", "/modules/game/game.qxmod"), "/modules/game/icon.png");
    EXPECT_EQ(stdext::resolvePath("/images/a.png", "/modules/game/game.qxmod"), "/images/a.png");
    // The only slash is the first character, so the directory is the root and the result has a
    // single slash.
    EXPECT_EQ(stdext::resolvePath("x.png", "/top.qxmod"), "/x.png");
    EXPECT_EQ(stdext::resolvePath("/abs.png", "nodir"), "/abs.png"); // absolute names need no source
}

// Without a slash the source gives no directory to join, so a relative name cannot be resolved.
// The same kind of source is accepted above for an absolute name.
TEST(ResolvePath, SourceWithoutSlashThrowsStringError)
{
    // A try block where EXPECT_THROW would lose the exception: the message is compared too, and it
    // must name both the source and the file.
    try {
        stdext::resolvePath("icon.png", "game.qxmod");
        FAIL() << "no exception";
    } catch (const stdext::string_error& e) {
        EXPECT_STREQ(e.what(), "Invalid source path 'game.qxmod' for file 'icon.png'");
    }
}

TEST(HexToDec, ReadsLeadingDigitsAndRejectsBadOrTooLongInput)
{
    EXPECT_EQ(stdext::hexToDec("ff"), 255u);
    EXPECT_EQ(stdext::hexToDec("FF"), 255u);
    // Reading ends at the first character that is no hexadecimal digit, so 1z is 1. At least one
    // digit has to come first.
    EXPECT_EQ(stdext::hexToDec("1z"), 1u);
    // Sixteen digits of four bits fill all 64 bits, so this is the largest value that fits.
    EXPECT_EQ(stdext::hexToDec("ffffffffffffffff"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(stdext::hexToDec("0000000000000000000001"), 1u); // leading zeros never overflow
    // In order: no digit at the front, no text at all, a leading space that is not skipped, and a
    // 1 with sixteen zeros, which is 2 to the power of 64 and so one too many for the type.
    for (const char* bad : {"z", "", " 1", "10000000000000000"}) {
        try {
            stdext::hexToDec(bad);
            // Records the failure without leaving the test, so the remaining inputs are still
            // tried.
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const stdext::string_error& e) {
            EXPECT_STREQ(e.what(), "Invalid hexadecimal input") << bad;
        }
    }
}

TEST(Encodings, Utf8ToLatin1KeepsTextAndDropsControlsAndWideCodePoints)
{
    // C3 A9 carries U+00E9: the low bits 3 of the first byte shifted up by six give C0, and the 29
    // of the second makes it E9.
    EXPECT_EQ(stdext::utf8ToLatin1("\xC3\xA9"), "\xE9");
    // Only the escape byte itself is dropped. The printable characters behind it stay.
    EXPECT_EQ(stdext::utf8ToLatin1("a\x1b[b"), "a[b");
    // Tab, line feed and carriage return are the controls that survive.
    EXPECT_EQ(stdext::utf8ToLatin1("t\ta\nb\rc"), "t\ta\nb\rc");
    EXPECT_EQ(stdext::utf8ToLatin1("x\xC2\x85y"), "xy");         // U+0085, a C1 control
    // The literal is in two parts because a hexadecimal escape takes every hex digit that follows,
    // and would swallow the 5.
    EXPECT_EQ(stdext::utf8ToLatin1("\xE2\x82\xAC" "5"), "5");     // the euro sign is above 255
    // The two ends of the upper range that is kept: A0 comes right after the C1 controls, FF is
    // the last Latin-1 character.
    EXPECT_EQ(stdext::utf8ToLatin1("\xC2\xA0\xC3\xBF"), "\xA0\xFF");
}

// One bad sequence costs the whole text, including the valid characters before it, and it is
// reported by the empty result without an exception.
TEST(Encodings, InvalidInputGivesEmptyText)
{
    EXPECT_EQ(stdext::utf8ToLatin1("ok\xC3"), "");           // truncated sequence
    EXPECT_EQ(stdext::utf8ToLatin1("\xC0\xAF"), "");         // overlong "/"
    EXPECT_EQ(stdext::utf8ToLatin1("\xED\xA0\x80"), "");     // an encoded surrogate
    EXPECT_EQ(stdext::utf8ToUtf16("a\xFF"), u"");
    EXPECT_EQ(stdext::utf16ToUtf8(u"a\xD800"), "");                 // unpaired high surrogate
    EXPECT_EQ(stdext::utf16ToUtf8(std::u16string{0xDC00, 0xD800}), ""); // reversed pair
}

TEST(Encodings, RoundTripsThroughUtf16AndLatin1)
{
    const std::string clef = "\xF0\x9D\x84\x9E"; // U+1D11E, outside the basic plane
    const std::u16string wide = stdext::utf8ToUtf16("a\xC3\xA9" + clef);
    // The clef becomes a surrogate pair: 0x1D11E less 0x10000 is 0xD11E, whose upper bits 0x34
    // give 0xD834 and whose lower ten bits 0x11E give 0xDD1E.
    EXPECT_EQ(wide, (std::u16string{u'a', 0xE9, 0xD834, 0xDD1E}));
    EXPECT_EQ(stdext::utf16ToUtf8(wide), "a\xC3\xA9" + clef);

    std::string allBytes;
    // The counter is an int because a char could never reach 256 and the loop would not end. The
    // text starts with a zero byte, so only its size tells its length.
    for (int b = 0; b < 256; ++b)
        allBytes += static_cast<char>(b);
    const std::string utf8 = stdext::latin1ToUtf8(allBytes);
    // The lower 128 bytes stay single and the upper 128 take two each, 384 in all. The sum also
    // shows that this direction drops no control characters.
    EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
    // All 256 code points lie below U+10000, so each takes one UTF-16 unit.
    EXPECT_EQ(stdext::utf8ToUtf16(utf8).size(), 256u);
}

TEST(CaseAndSpace, OnlyAsciiLettersChangeCase)
{
    // The two bytes above 127 are an accented capital and must pass unchanged. The bracket [
    // directly follows Z in ASCII, so a range one character too wide would alter it.
    std::string text = "HeLLo \xC3\x89Z[]";
    stdext::toLowerCase(text);
    EXPECT_EQ(text, "hello \xC3\x89z[]");
}

TEST(CaseAndSpace, TrimAndEraseWhiteSpace)
{
    struct Case
    {
        void (*op)(std::string&);
        std::string input;
        std::string expected;
    };
    // The trims touch only their end of the text and leave the space between a and b, while
    // eraseWhiteSpace removes inner white space as well.
    const Case cases[] = {
        {stdext::trimLeft, " \t a b \n", "a b \n"},
        {stdext::trimRight, " \t a b \n", " \t a b"},
        {stdext::trimSpaces, " \t a b \n", "a b"},
        {stdext::trimSpaces, " \v\f\r ", ""},
        {stdext::trimSpaces, "", ""},
        {stdext::eraseWhiteSpace, " a \tb\nc ", "abc"},
        {stdext::trimSpaces, "\xA0x\xA0", "\xA0x\xA0"}, // bytes above 127 are not white space
    };
    for (const Case& c : cases) {
        // The helpers change their argument in place, so they get a copy and the input stays whole
        // for the failure message.
        std::string text = c.input;
        c.op(text);
        EXPECT_EQ(text, c.expected) << "input '" << c.input << "'";
    }
}

TEST(CaseAndSpace, CssWhiteSpaceHandling)
{
    struct Case
    {
        void (*op)(std::string&);
        std::string input;
        std::string expected;
    };
    // Lambdas without captures convert to the plain function pointer in Case, which lets the extra
    // flag be fixed here.
    const auto collapse = [](std::string& text) { stdext::collapseWhiteSpace(text, false); };
    const auto collapseKeepingLines = [](std::string& text) { stdext::collapseWhiteSpace(text, true); };
    // With lines kept, "  a  \n  b  " first has each run of spaces reduced to one and then loses
    // the spaces at its ends, which leaves "a \n b". Without that flag a line feed is white space
    // like the rest and joins the run.
    const Case cases[] = {
        {stdext::stripLeadingNewline, "\r\nab", "ab"},
        {stdext::stripLeadingNewline, "\n\nab", "\nab"}, // one line break only
        {stdext::stripLeadingNewline, "\rab", "\rab"},
        {stdext::stripLeadingNewline, " \nab", " \nab"},
        {stdext::stripLeadingNewline, "", ""},
        {collapse, "  a \t\n b  ", "a b"},
        {collapse, "a\v\f\rb", "a b"},
        {collapse, " \n\t\r\v\f ", ""},
        {collapse, "", ""},
        {collapse, "\xA0" "x \xA0", "\xA0" "x \xA0"}, // bytes above 127 are not white space
        {collapseKeepingLines, "  a  \n  b  ", "a \n b"},
        {collapseKeepingLines, "a\n\nb", "a\n\nb"},
        {collapseKeepingLines, "\n a \n", "\n a \n"}, // line feeds are not trimmed off the ends
        {collapseKeepingLines, " \t ", ""},
        {collapseKeepingLines, "a \t\r b", "a b"},
    };
    for (const Case& c : cases) {
        std::string text = c.input;
        c.op(text);
        EXPECT_EQ(text, c.expected) << "input '" << c.input << "'";
    }
}

TEST(SplitString, NeverProducesEmptyEntries)
{
    EXPECT_EQ(stdext::splitString("a,,b", ","), (Strings{"a", "b"}));
    EXPECT_EQ(stdext::splitString(",a,", ","), (Strings{"a"}));
    // The second argument is a set of separator characters, so either a space or a semicolon
    // splits.
    EXPECT_EQ(stdext::splitString("a b;c", " ;"), (Strings{"a", "b", "c"}));
    // With no separators there is nowhere to split, and the text comes back as one entry.
    EXPECT_EQ(stdext::splitString("a,b", ""), (Strings{"a,b"}));
    EXPECT_EQ(stdext::splitString("", ","), Strings{});
    EXPECT_EQ(stdext::splitString(",,,", ","), Strings{});
}

TEST(SplitToInts, AcceptsSignedDigitPiecesOnly)
{
    EXPECT_EQ(stdext::splitToInts("1,-2,3", ","), (std::vector<int32_t>{1, -2, 3}));
    // A lone minus counts as 0.
    EXPECT_EQ(stdext::splitToInts("-,7", ","), (std::vector<int32_t>{0, 7}));
    EXPECT_EQ(stdext::splitToInts("2147483647,-2147483648", ","),
              (std::vector<int32_t>{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}));
    // One bad piece rejects the whole list: a minus after a digit, a letter, a plus, a space after
    // the comma, one more than the 32-bit maximum, and a number too small even for 64 bits.
    for (const char* bad : {"1,2-3", "1,x", "1,+2", "1, 2", "2147483648", "-99999999999999999999"})
        EXPECT_THROW(stdext::splitToInts(bad, ","), stdext::cast_exception) << bad;
}

TEST(IsNumber, StrictDecimalForm)
{
    struct Case
    {
        const char* text;
        bool accepted;
        double value;
    };
    // Empty text and a lone minus pass as 0. A point needs a digit on both sides, and exponents,
    // spaces and a plus are refused.
    const Case cases[] = {
        {"-1.5", true, -1.5}, {"10", true, 10.0}, {"", true, 0.0}, {"-", true, 0.0}, {"0.25", true, 0.25},
        {"1-2", false, 0}, {".5", false, 0}, {"5.", false, 0}, {"1.2.3", false, 0}, {"1e5", false, 0},
        {" 1", false, 0}, {"+1", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -99, so an accepted text that left the value unwritten would be noticed.
        double value = -99.0;
        EXPECT_EQ(stdext::isNumber(c.text, value), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ToNumber, LenientAndRounding)
{
    struct Case
    {
        const char* text;
        int64_t expected;
    };
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Reading stops where the
    // number ends: 1.2.9 is taken as 1.2 and gives 1. Too large numbers stop at the limits, and
    // the negative limit is minus the maximum, one above the smallest int64_t.
    const Case cases[] = {
        {"abc", 0}, {"-7", -7}, {"3.49", 3}, {"3.5", 4}, {"1.05", 1}, {"12px", 12}, {"2.5", 3}, {"-2.5", -3},
        {"", 0}, {"-", 0}, {"5-", 5}, {"1.2.9", 1}, {".7", 1},
        {"99999999999999999999999", std::numeric_limits<int64_t>::max()},
        {"-99999999999999999999999", -std::numeric_limits<int64_t>::max()},
        {"9223372036854775807.9", std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stdext::toNumber(c.text), c.expected) << c.text;
}

TEST(TextToValue, WholeTextMustBeOneInteger)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // White space and a sign may lead, but nothing may follow the digits, not even a space.
    // Failure and overflow both give 0, which a caller cannot tell from a real 0.
    const Case cases[] = {
        {"42", 42}, {"  42", 42}, {"-3", -3}, {"+3", 3}, {"42x", 0}, {"42 ", 0}, {"", 0}, {"x", 0},
        {"99999999999", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stdext::textToValue<int>(c.text), c.expected) << "'" << c.text << "'";
}

TEST(EscapeControl, ControlCharactersBecomeVisibleEscapesAndTheRestIsCopied)
{
    struct Case
    {
        std::string text;
        std::string whole;     // every control escaped
        std::string keepTabs; // tabs kept, line feeds escaped all the same
    };
    const Case cases[] = {
        {"plain text", "plain text", "plain text"},
        {"a\nb", "a\\nb", "a\\nb"},
        {"a\tb", "a\\tb", "a\tb"},
        {"a\rb", "a\\rb", "a\\rb"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {std::string("nul\0end", 7), "nul\\x00end", "nul\\x00end"},
        {"\x08\x7f\x1f", "\\x08\\x7f\\x1f", "\\x08\\x7f\\x1f"},
        // A backslash stays one: the escapes are for a reader, not for parsing back.
        {"c:\\dir", "c:\\dir", "c:\\dir"},
        // UTF-8 is copied; its C1 controls (U+009B, the one-byte CSI) are escaped.
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xc2\x9b" "31m \xc2\x85", "\\u009b31m \\u0085", "\\u009b31m \\u0085"},
        {"\xc4\x80", "\xc4\x80", "\xc4\x80"}, // 0x80 as a continuation byte is no control
        // Bytes that are no UTF-8: those of the C1 range escaped, Latin-1 letters copied.
        {"\x9b" "31m \x85 \xe9t\xe9", "\\x9b31m \\x85 \xe9t\xe9", "\\x9b31m \\x85 \xe9t\xe9"},
        {"\xc2", "\xc2", "\xc2"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Names the row in failures of both checks below.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stdext::escapeControl(c.text), c.whole);
        EXPECT_EQ(stdext::escapeControl(c.text, true), c.keepTabs);
    }
}

TEST(HexDump, ShowsAtMostTheCapAndCountsTheRest)
{
    const std::vector<uint8_t> bytes = {0x00, 0x0A, 0xAB, 0xFF};
    EXPECT_EQ(stdext::hexDump(bytes.data(), bytes.size(), 64), "00 0A AB FF ");
    EXPECT_EQ(stdext::hexDump(bytes.data(), bytes.size(), 4, false), "00 0a ab ff ");
    // Two of four bytes fit the cap and the other two are counted. A cap of exactly four, as
    // above, adds no such ending.
    EXPECT_EQ(stdext::hexDump(bytes.data(), bytes.size(), 2), "00 0A ... (2 more bytes)");
    EXPECT_EQ(stdext::hexDump(bytes.data(), 0, 2), "");
    const std::vector<uint8_t> body(65535, 0x41);
    const std::string dump = stdext::hexDump(body.data(), body.size(), 64);
    // Each byte shown takes two digits and a space, so 64 give 192 characters, and 65535 less 64
    // leaves 65471 to count.
    EXPECT_EQ(dump.size(), 64 * 3 + std::string("... (65471 more bytes)").size()) << dump;
}
