// Typed reading of node values: the accepted forms of each type and the cast error message.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "markup/qxmlexception.h"
#include "markup/qxmlnode.h"

namespace {

// Builds a bare node that holds the text exactly as passed, without going through the parser, so
// the tests below exercise the cast alone. No source is set, which matters for the error message
// test.
QXMLNodePtr nodeWith(const std::string& value)
{
    QXMLNodePtr node = QXMLNode::createWithTag("key", true);
    node->write(value);
    return node;
}

// Folds the outcome of a cast into an optional: a QXMLException becomes nullopt. Any other
// exception type passes through and fails the test, so a row expecting nullopt also checks the
// type of the exception.
template<typename T>
std::optional<T> cast(const std::string& value)
{
    try {
        return nodeWith(value)->value<T>();
    } catch (const QXMLException&) {
        return std::nullopt;
    }
}

template<typename T>
struct CastCase
{
    std::string text;
    // nullopt means the cast has to throw, which differs from expecting a zero: {"", 0} is a
    // successful read.
    std::optional<T> expected;
};

// T has to be named at each call, because it cannot be deduced from nested braces. EXPECT_EQ lets
// the remaining rows run after a mismatch, and the printed text tells which row failed.
template<typename T>
void checkCases(std::initializer_list<CastCase<T>> cases)
{
    for (const CastCase<T>& c : cases)
        EXPECT_EQ(cast<T>(c.text), c.expected) << "value '" << c.text << "'";
}

} // namespace

TEST(QXMLValue, Integers)
{
    // Empty text and a lone minus read as 0, while a plus sign or a blank at either end fails.
    // 2147483648 is one above the int maximum and has to fail instead of wrapping to a negative
    // number.
    checkCases<int>({{"-12", -12},
                     {"0", 0},
                     {"", 0},
                     {"-", 0},
                     {"007", 7},
                     {"2147483647", 2147483647},
                     {"-2147483648", INT32_MIN},
                     {"2147483648", std::nullopt},
                     {"1-2", std::nullopt},
                     {"+3", std::nullopt},
                     {"1.5", std::nullopt},
                     {" 1", std::nullopt},
                     {"1 ", std::nullopt},
                     {"--1", std::nullopt},
                     {"0x10", std::nullopt}});
}

TEST(QXMLValue, OtherIntegerWidthsRejectWhatDoesNotFit)
{
    // The range check is on the value, not on the sign: "-0" fits an unsigned type, "-1" does not.
    checkCases<uint8_t>({{"255", 255}, {"256", std::nullopt}, {"-1", std::nullopt}, {"-0", 0}});
    checkCases<int16_t>({{"-32768", INT16_MIN}, {"32768", std::nullopt}});
    checkCases<int64_t>({{"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt}});
    // 18446744073709551616 is 2 to the power of 64, which would wrap to 0 in unsigned 64-bit
    // arithmetic if overflow went unnoticed.
    checkCases<uint64_t>({{"18446744073709551615", UINT64_MAX}, {"18446744073709551616", std::nullopt}});
}

TEST(QXMLValue, Booleans)
{
    // Unlike the number types, bool has no reading for empty text, so it fails instead of giving
    // false.
    checkCases<bool>({{"true", true}, {"false", false}, {"True", std::nullopt}, {"1", std::nullopt},
                      {"", std::nullopt}, {"true ", std::nullopt}});
}

TEST(QXMLValue, Decimals)
{
    // Digits are required after a point, and before it unless a minus stands there: "-.5" reads as
    // -0.5 but ".5" fails. The expected numbers are exact in binary, so comparing with == is
    // reliable.
    checkCases<double>({{"-0.5", -0.5},
                        {"10", 10.0},
                        {"", 0.0},
                        {"-", 0.0},
                        {"-.5", -0.5},
                        {"3.25", 3.25},
                        {".5", std::nullopt},
                        {"5.", std::nullopt},
                        {"1.2.3", std::nullopt},
                        {"1e5", std::nullopt},
                        {"1-2", std::nullopt},
                        {"0.5 ", std::nullopt}});
    checkCases<float>({{"1.5", 1.5f}, {"-2", -2.0f}, {"nan", std::nullopt}});
}

TEST(QXMLValue, GeometryAndColourThroughTheirTextForms)
{
    checkCases<Point>({{"3 -4", Point(3, -4)}, {"3 4 5", std::nullopt}, {"3 4 ", std::nullopt}, {"3", std::nullopt}});
    checkCases<Size>({{"10 20", Size(10, 20)}, {"10 x", std::nullopt}});
    checkCases<PointF>({{"1.5 -2.25", PointF(1.5f, -2.25f)}, {"1.5", std::nullopt}});

    // The text gives x, y, width and height, and the right and bottom edges are inclusive: 10 + 30
    // - 1 = 39 and 20 + 40 - 1 = 59.
    const std::optional<Rect> rect = cast<Rect>("10 20 30 40");
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left(), 10);
    EXPECT_EQ(rect->top(), 20);
    EXPECT_EQ(rect->right(), 39);
    EXPECT_EQ(rect->bottom(), 59);
    EXPECT_FALSE(cast<Rect>("10 20 30"));

    const std::optional<Color> color = cast<Color>("#ff000080");
    ASSERT_TRUE(color);
    // The text is ordered red, green, blue, alpha, while rgba() has red in the lowest byte and
    // alpha in the highest: ff 00 00 80 becomes 0x800000FF.
    EXPECT_EQ(color->rgba(), 0x800000FFu);
    EXPECT_TRUE(cast<Color>("red"));
    EXPECT_FALSE(cast<Color>("red ")) << "a trailing blank fails the cast";
    EXPECT_FALSE(cast<Color>("nocolour"));
    EXPECT_FALSE(cast<Color>("#zz0000")) << "a malformed digit pair is a failed cast, not another exception";
    EXPECT_FALSE(cast<Color>("rgb(x,1,2)"));
}

TEST(QXMLValue, CastFailureNamesValueTypeAndSource)
{
    const QXMLNodePtr node = nodeWith("1.5");
    node->setSource("data/setup.qxml:4");
    try {
        node->value<int>();
        // Reached when the cast succeeds; without it a missing exception would let the test pass.
        FAIL() << "no exception";
    } catch (const QXMLException& e) {
        EXPECT_STREQ(e.what(), "QXML error in 'data/setup.qxml:4': failed to cast node value '1.5' to type 'int'");
    }
    try {
        nodeWith("x")->value<Color>();
        FAIL() << "no exception";
    } catch (const QXMLException& e) {
        // With no source set, the "in '...'" part is left out of the message.
        EXPECT_STREQ(e.what(), "QXML error: failed to cast node value 'x' to type 'class Color'");
    }
}

TEST(QXMLValue, TextLosesQuotesAndResolvesEscapes)
{
    struct Case
    {
        std::string stored;
        std::string text;
    };
    // Escapes are resolved only in text that has a quote at both ends, so the half-quoted and
    // single-quoted rows come back unchanged. Resolving has to be one pass from left to right: in
    // C:\\new the pair gives one backslash and the n is then an ordinary letter, whereas replacing
    // \n separately could produce a line break.
    const Case cases[] = {
        {R"("a\tb")", "a\tb"},
        {R"(a\tb)", R"(a\tb)"},
        {R"("line\none")", "line\none"},
        {R"("say \"hi\"")", R"(say "hi")"},
        {R"("it\'s")", "it's"},
        {R"("back\\slash")", R"(back\slash)"},
        {R"("unknown \q stays")", R"(unknown \q stays)"},
        {R"("trailing\")", R"(trailing\)"},
        {R"("")", ""},
        {R"(")", ""},
        {R"("half)", R"("half)"},
        {R"('single')", "'single'"},
        {"plain", "plain"},
        // An escaped backslash never starts a second escape.
        {R"("C:\\new\\table")", R"(C:\new\table)"},
        {R"("\\\"")", R"(\")"},
        {R"("\\'")", R"(\')"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nodeWith(c.stored)->value(), c.text) << "stored " << c.stored;
        EXPECT_EQ(nodeWith(c.stored)->value<std::string>(), c.text);
    }
}

TEST(QXMLValue, ValueAtGivesDefaultOnlyWhenChildIsMissing)
{
    const QXMLNodePtr node = QXMLNode::create();
    node->writeAt("width", "12");
    node->writeAt("name", R"("quoted")");
    node->writeAt("bad", "x");
    // This child exists but is null, and valueAt has to treat it like a missing one, giving the
    // default 7.
    const QXMLNodePtr nullChild = QXMLNode::createWithTag("gone", true);
    nullChild->setNull(true);
    node->addChild(nullChild);

    EXPECT_EQ(node->valueAt<int>("width", 5), 12);
    EXPECT_EQ(node->valueAt<int>("height", 5), 5);
    EXPECT_EQ(node->valueAt<int>("gone", 7), 7);
    EXPECT_TRUE(node->valueAt<bool>("visible", true));
    EXPECT_EQ(node->valueAt("name"), "quoted");
    EXPECT_EQ(node->valueAt("missing"), "");
    EXPECT_EQ(node->valueAt("missing", "fallback"), "fallback");
    // A child that is present but unreadable throws; the default must not hide a bad value.
    EXPECT_THROW(node->valueAt<int>("bad", 0), QXMLException);
}
