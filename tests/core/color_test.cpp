// Colour text forms, the cube and component constructors, and the written form.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "core/color.h"
#include "core/exception.h"

namespace {

// A colour no text form produces, so "unchanged" is visible.
const Color kSentinel(1, 2, 3, 4);

// Checks how colours are read from text, built from numbers and written back. The table of
// ColorCase rows goes through stream extraction, while later tests call stdext::toColor, which
// also demands that the whole text be used, and compare the two readings. Most reading tests start
// from kSentinel, so a colour left alone can be told from one that was assigned. The last tests
// cover the written hex form, the colour cube and the agreement of the packed value with the
// floats.
struct ColorCase
{
    const char* text;
    bool read; // false: not a colour, stream put back to its start and colour unchanged
    // The zeros let a rejected row stop after read = false; the test does not look at them in that
    // case.
    int r = 0, g = 0, b = 0, a = 0;
};

// Shows the four byte components, so a failed comparison names the values. Bytes can match while
// the floats differ, as with 300 and 44 for red, which is why the table test also compares the
// Color objects.
std::string describe(const Color& c)
{
    return std::to_string(c.r()) + "," + std::to_string(c.g()) + "," + std::to_string(c.b()) + "," +
           std::to_string(c.a());
}

class ColorTextForms : public testing::TestWithParam<ColorCase>
{};

// For text that is not a colour, the stream must be back at position 0 and the colour still the
// sentinel.
TEST_P(ColorTextForms, ReadByTheExtraction)
{
    const ColorCase& c = GetParam();
    std::istringstream in(c.text);
    Color color = kSentinel;
    in >> color;
    if (!c.read) {
        EXPECT_EQ(color, kSentinel) << "'" << c.text << "' is not a colour but changed it to " << describe(color);
        // tellg() returns -1 on a failed stream, so the state flags are cleared before the
        // position is asked for.
        in.clear();
        EXPECT_EQ(in.tellg(), 0) << "'" << c.text << "' must put the stream back where the colour began";
        return;
    }
    // Only fail() is checked, because reading a colour that ends the text may well set the
    // end-of-file flag.
    EXPECT_FALSE(in.fail()) << c.text;
    EXPECT_EQ(describe(color), describe(Color(c.r, c.g, c.b, c.a))) << "text '" << c.text << "'";
    // The floats and the packed value agree.
    EXPECT_EQ(color, Color(c.r, c.g, c.b, c.a)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColorTextForms,
    testing::Values(
        // "#" forms of 3, 4, 6 and 8 digits, either case.
        ColorCase{"#c00", true, 204, 0, 0, 255}, ColorCase{"#c008", true, 204, 0, 0, 136},
        ColorCase{"#cc000080", true, 204, 0, 0, 128}, ColorCase{"#cc00", true, 204, 204, 0, 0},
        ColorCase{"#FFFFFF", true, 255, 255, 255, 255}, ColorCase{"#0a0B0c0D", true, 10, 11, 12, 13},
        ColorCase{"#12345", false}, ColorCase{"#", false}, ColorCase{"#1234567", false},
        // Built-in names exactly; otherwise the CSS table after lower-casing.
        ColorCase{"green", true, 0, 255, 0, 255}, ColorCase{"Green", true, 0, 128, 0, 255},
        ColorCase{"gray", true, 160, 160, 160, 255}, ColorCase{"GRAY", true, 128, 128, 128, 255},
        ColorCase{"lightGray", true, 192, 192, 192, 255}, ColorCase{"lightgray", true, 211, 211, 211, 255},
        ColorCase{"orange", true, 255, 140, 0, 255}, ColorCase{"Orange", true, 255, 165, 0, 255},
        ColorCase{"aliceblue", true, 240, 248, 255, 255}, ColorCase{"YellowGreen", true, 154, 205, 50, 255},
        ColorCase{"RebeccaPurple", true, 102, 51, 153, 255}, ColorCase{"grey", true, 128, 128, 128, 255},
        ColorCase{"transparent", true, 0, 0, 0, 0}, ColorCase{"TRANSPARENT", true, 0, 0, 0, 0},
        ColorCase{"alpha", true, 0, 0, 0, 0}, ColorCase{"notacolour", false},
        // Functional forms, blanks allowed anywhere inside.
        ColorCase{"rgb(255, 0, 0)", true, 255, 0, 0, 255}, ColorCase{"rgb( 255 ,\t0 , 0 )", true, 255, 0, 0, 255},
        ColorCase{"rgba(255,0,0,0.5)", true, 255, 0, 0, 128}, ColorCase{"rgba(255,0,0,50%)", true, 255, 0, 0, 128},
        ColorCase{"rgba(255,0,0,128)", true, 255, 0, 0, 128}, ColorCase{"rgba(1,2,3,1.0)", true, 1, 2, 3, 255},
        ColorCase{"rgba(1,2,3,7e-1)", true, 1, 2, 3, 179}, ColorCase{"rgba(1,2,3,2.5)", true, 1, 2, 3, 255},
        ColorCase{"rgb(300,-5,0)", true, 255, 0, 0, 255}, ColorCase{"rgb(50%,100%,0%)", true, 128, 255, 0, 255},
        ColorCase{"rgb(12.9,0,0)", true, 12, 0, 0, 255}, ColorCase{"rgb(1,2,3", true, 1, 2, 3, 255},
        ColorCase{"rgb(1,2)", false}, ColorCase{"rgba(1,2,3)", false}, ColorCase{"rgb()", false},
        ColorCase{"rgb(1,2,3,4)", false}, ColorCase{"RGB(1,2,3)", false},
        ColorCase{"hsl(120,100%,50%)", true, 0, 255, 0, 255}, ColorCase{"hsl(-120,100%,50%)", true, 0, 0, 255, 255},
        ColorCase{"hsl(30,100%,50%)", true, 255, 128, 0, 255}, ColorCase{"hsl(0,0%,50%)", true, 128, 128, 128, 255},
        ColorCase{"hsl(480deg, 100%, 50%)", true, 0, 255, 0, 255}, ColorCase{"hsl(0,1,0.5)", true, 255, 0, 0, 255},
        ColorCase{"hsla(0,100%,50%,0.5)", true, 255, 0, 0, 128}, ColorCase{"hsl(0,100%)", false}));

// One stream runs through the whole test, so each step starts where the previous one stopped and
// also proves that nothing too much was consumed.
TEST(ColorStream, ReadsAColourOutOfALongerText)
{
    std::istringstream in("red 5 rgb(1, 2, 3) next #12345 nope 9");
    Color color = kSentinel;
    int number = 0;
    std::string word;

    in >> color >> number;
    EXPECT_EQ(color, Color::red);
    EXPECT_EQ(number, 5);

    in >> color >> word;
    EXPECT_EQ(color, Color(1, 2, 3));
    EXPECT_EQ(word, "next") << "the functional form must stop at its closing parenthesis";

    // The last step left (1, 2, 3) here; the sentinel is set again so that an assignment by the
    // unrecognised "#12345" would show. The word read in the same chain works only if the
    // extraction did not fail the stream.
    color = kSentinel;
    in >> color >> word;
    EXPECT_EQ(color, kSentinel);
    EXPECT_EQ(word, "#12345") << "an unrecognised '#' form is put back whole";

    in >> color >> word >> number;
    EXPECT_EQ(color, kSentinel);
    EXPECT_EQ(word, "nope") << "an unrecognised name is put back whole";
    EXPECT_EQ(number, 9);
}

// With nothing but blanks there is no text to put back, so the extraction fails the stream, unlike
// an unrecognised word, after which reading goes on.
TEST(ColorStream, FailsAtTheEndOfInput)
{
    std::istringstream in("   ");
    Color color = kSentinel;
    EXPECT_TRUE((in >> color).fail());
    EXPECT_EQ(color, kSentinel);
}

// A functional form whose number cannot be converted throws instead of returning false. The exact
// messages are compared although the standard leaves the wording of what() to the library, so the
// reader must supply these texts itself.
TEST(ColorStream, MalformedNumbersThrowTheConversionErrors)
{
    Color color;
    try {
        stdext::toColor("rgb(a,0,0)", color);
        FAIL() << "a piece without a number must throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoi argument");
    }
    try {
        // 99999999999 is above 2147483647, the largest 32-bit int, so it takes the range error and
        // not the missing-number error.
        stdext::toColor("rgb(99999999999,0,0)", color);
        FAIL() << "a number beyond 32 bits must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoi argument out of range");
    }
    EXPECT_THROW(stdext::toColor("hsl(x,1,1)", color), std::invalid_argument);
}

// Reading stops at the first character that cannot continue a decimal: "0x10%" counts as 0, and
// "hsl(0x78,...)" is hue 0, red, not hue 120. An exponent does count: 1e1% is 10%, and 25.5 rounds
// to 26. ".5%" is 1.275 and gives 1.
TEST(ColorStream, PercentAndFractionNumbersAreReadAsDecimals)
{
    struct Case
    {
        const char* text;
        bool throws;
        int r = 0, g = 0, b = 0, a = 0;
    };
    // The decimal reader takes sign, digits, point and exponent and stops at anything else; texts
    // that begin no decimal number (infinity, not-a-number) throw the conversion's error.
    const Case cases[] = {
        {"rgb(0x10%,0,0)", false, 0, 0, 0, 255},       {"rgb(1e1%,0,0)", false, 26, 0, 0, 255},
        {"rgb(.5%,0,0)", false, 1, 0, 0, 255},         {"rgb(+50%,0,0)", false, 128, 0, 0, 255},
        {"rgba(0,0,0,0x1p1%)", false, 0, 0, 0, 0},     {"hsl(0x78,100%,50%)", false, 255, 0, 0, 255},
        {"rgb(inf%,0,0)", true},                       {"rgb(nan%,0,0)", true},
        {"rgb(-infinity%,0,0)", true},                 {"rgba(0,0,0,inf.0)", true},
        {"hsl(inf,100%,50%)", true},                   {"hsl(0,nan%,50%)", true},
    };
    for (const Case& c : cases) {
        Color color = kSentinel;
        if (c.throws) {
            EXPECT_THROW(stdext::toColor(c.text, color), std::invalid_argument) << c.text;
            continue;
        }
        EXPECT_TRUE(stdext::toColor(c.text, color)) << c.text;
        EXPECT_EQ(describe(color), describe(Color(c.r, c.g, c.b, c.a))) << c.text;
    }
}

// Pairs are converted and stored one by one: c0 goes into red, then zz throws. After this
// exception the target colour may be partly overwritten, so a caller cannot count on its old
// value.
TEST(ColorStream, BadHexPairThrowsAfterThePairsBeforeIt)
{
    Color color = kSentinel;
    try {
        stdext::toColor("#c0zz00", color);
        FAIL() << "a pair without a hexadecimal digit must throw";
    } catch (const stdext::string_error& e) {
        EXPECT_STREQ(e.what(), "Invalid hexadecimal input");
    }
    EXPECT_EQ(color.r(), 0xc0) << "red was assigned before green failed";
    EXPECT_EQ(color.g(), kSentinel.g());
}

// A trailing blank makes a name or a "#" form fail, but is accepted after the closing parenthesis
// of a functional form. Leading blanks are accepted before a name and not before "#".
TEST(ColorToColor, SucceedsOnlyWhenTheWholeTextIsOneColour)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"red", true},           {"red ", false},         {"rgb(1,2,3) ", true}, {"#ff0000ff", true},
        {"#ff0000ff ", false},   {"", false},             {"red blue", false},   {"  red", true},
        {"hsla(0, 1, 1, 1)", true}, {"nothing", false},   {"#abc", true},        {"#abc !", false},
        // The "#" form must begin the text: a blank before it makes a word no name matches.
        {" #c00", false},        {"\t#c00", false},      {"\n#ff0000ff", false},
    };
    for (const Case& c : cases) {
        Color color;
        EXPECT_EQ(stdext::toColor(c.text, color), c.ok) << "'" << c.text << "'";
    }
    // A false result does not mean the colour was left alone, so callers must look at the result
    // before using it.
    Color color;
    EXPECT_FALSE(stdext::toColor("red ", color));
    EXPECT_EQ(color, Color::red) << "the colour is read even though the trailing blank fails the cast";
}

// Runs each text through Color::parse on a stream and through toColor, then compares exception,
// result and colour. The texts sit around the edges of the plain forms: a digit too few or too
// many, a sign, a doubled "#", blanks on either side and letters past f.
TEST(ColorToColor, TheHexFormsAgreeWithTheStreamReading)
{
    // toColor reads the plain "#" forms without a stream: every text near them must still read as the
    // extraction reads it, whole text or not.
    for (const char* text : {"#204060", "#20406080", "#A0b0C0", "#a0b0c0d0", "#204060 ", " #204060", "#20406",
                             "#2040601", "#20406g", "#g04060", "#-10203", "##204060", "#204060\n", "#000000"}) {
        SCOPED_TRACE(text);
        std::istringstream in{std::string(text)};
        Color streamed = kSentinel;
        bool streamOk = false;
        bool streamThrew = false;
        try {
            Color::parse(in, streamed);
            // Success here means that the parse did not fail and also ran into the end of the
            // text; a leftover blank leaves eof() unset.
            streamOk = !in.fail() && !in.bad() && in.eof();
        } catch (const stdext::string_error&) {
            streamThrew = true;
        }
        Color read = kSentinel;
        bool ok = false;
        bool threw = false;
        try {
            ok = stdext::toColor(text, read);
        } catch (const stdext::string_error&) {
            threw = true;
        }
        EXPECT_EQ(threw, streamThrew);
        EXPECT_EQ(ok, streamOk);
        // Compared after a throw as well, so both readings must leave the same partly assigned
        // colour behind.
        EXPECT_EQ(describe(read), describe(streamed));
        // The constructor is compared with a default colour that parse was run on, not with the
        // sentinel, since both then start from opaque white and stay white for unknown text.
        if (!threw && !streamThrew) {
            std::istringstream again{std::string(text)};
            Color constructed;
            Color::parse(again, constructed);
            EXPECT_EQ(describe(Color(std::string_view(text))), describe(constructed));
        }
    }
}

// The bad texts fail in different ways: a trailing blank, a missing number, a bad hex pair and an
// unknown name. Callers of textToColor see one exception type and one message for these, whichever
// error arose inside.
TEST(ColorToColor, ThrowingCastUsesTheCastException)
{
    EXPECT_EQ(stdext::textToColor("#0000ff"), Color::blue);
    for (const char* bad : {"red ", "rgb(x,0,0)", "#zz0000", "nope"}) {
        try {
            stdext::textToColor(bad);
            FAIL() << "'" << bad << "' must not cast";
        } catch (const stdext::cast_exception& e) {
            EXPECT_STREQ(e.what(), "failed to cast value");
        }
    }
}

// A failed construction looks the same as the colour white; code that must tell them apart needs
// the result of toColor.
TEST(ColorText, ConstructorLeavesWhiteForUnknownText)
{
    EXPECT_EQ(Color("nonsense"), Color::white);
    EXPECT_EQ(Color("darkTeal"), Color::darkTeal);
    EXPECT_EQ(Color("#00000000"), Color::alpha);
}

TEST(ColorWrite, HexFormRoundTripsEveryByte)
{
    EXPECT_EQ(stdext::colorToString(Color::red), "#ff0000ff");
    // Cube index 1 is blue at level 1, which is 51 or 0x33, and the alpha byte is written last.
    EXPECT_EQ(stdext::colorToString(Color(1, 1.0f)), "#000033ff");
    for (int v = 0; v <= 255; ++v) {
        // Gives the components different values so that swapped bytes would show: v = 100 makes
        // (100, 155, 50, 188), as 700 % 256 = 188. Over the loop red, green and alpha each take
        // all 256 values.
        const Color original(v, 255 - v, v / 2, (v * 7) % 256);
        Color back = kSentinel;
        ASSERT_TRUE(stdext::toColor(stdext::colorToString(original), back)) << v;
        EXPECT_EQ(back, original) << stdext::colorToString(original);
        EXPECT_EQ(back.rgba(), original.rgba()) << v;
    }
}

// The index is 36 * red + 6 * green + blue with levels 0 to 5, each level worth 51. So 215 = 180 +
// 30 + 5 is white. Index 0 gives the transparent colour, not opaque black, and so do the values
// outside 1 to 215.
TEST(ColorCube, IndexSelectsTheSixLevelCube)
{
    EXPECT_EQ(Color(215, 1.0f), Color::white);
    EXPECT_EQ(Color(0, 1.0f), Color::alpha);
    EXPECT_EQ(Color(216, 1.0f), Color::alpha);
    EXPECT_EQ(Color(-1, 1.0f), Color::alpha);
    EXPECT_EQ(Color(36 + 12 + 3, 1.0f), Color(51, 102, 153)); // levels 1, 2, 3
    // 255 * 0.5 = 127.5 is cut to 127 here, while the text forms round the same value to 128.
    EXPECT_EQ(Color(215, 0.5f), Color(127, 127, 127)) << "brightness scales and truncates";
}

TEST(ColorComponents, PackedAndFloatsAgree)
{
    // Red sits in the lowest byte and alpha in the highest, the reverse of the "#rrggbbaa" text
    // order.
    const Color packed(0x80ff0010u);
    EXPECT_EQ(packed.r(), 0x10);
    EXPECT_EQ(packed.g(), 0x00);
    EXPECT_EQ(packed.b(), 0xff);
    EXPECT_EQ(packed.a(), 0x80);
    EXPECT_FLOAT_EQ(packed.bF(), 1.0f);

    const Color over(300, 0, 0, 255);
    EXPECT_GT(over.rF(), 1.0f) << "components are not clamped";
    // The byte getter keeps the low 8 bits, 300 - 256 = 44, while the float stays above 1. The
    // rgb() text form clamps 300 to 255 instead.
    EXPECT_EQ(over.r(), 300 % 256);

    Color c = Color::black;
    // Each setter must change its own byte in the packed value as well as its float; blue and red
    // stay 0 from black.
    c.setAlpha(0x40);
    c.setGreen(0x7f);
    EXPECT_EQ(c.rgba(), 0x40007f00u);
    EXPECT_FLOAT_EQ(c.gF(), 127.0f / 255.0f);
}

// Checked while compiling, so these constants and rgba() must stay usable in constant expressions.
// Orange reads from the low byte up: ff, 8c, 00 and alpha ff.
static_assert(Color::white.rgba() == 0xFFFFFFFFu);
static_assert(Color::orange.rgba() == 0xFF008CFFu);
static_assert(Color().a() == 255, "the default colour is opaque white");

} // namespace
