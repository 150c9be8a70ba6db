// Points, sizes and rectangles with inclusive edges, their text forms, and the matrix hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/exception.h"
#include "core/geometry.h"
#include "core/hash.h"

namespace {

// The inclusive convention, checked at compile time for both coordinate types.
static_assert(Rect(10, 20, 30, 40).right() == 39 && Rect(10, 20, 30, 40).bottom() == 59);
static_assert(Rect(Point(10, 20), Size(30, 40)) == Rect(10, 20, 30, 40));
static_assert(Rect(10, 20, 30, 40).width() == 30 && Rect(10, 20, 30, 40).height() == 40);
// With no extent the far edge lies one before the near one: 0 + 0 - 1 = -1, and reading the width
// back gives -1 - 0 + 1 = 0.
static_assert(Rect().isNull() && Rect().width() == 0 && Rect().height() == 0 && Rect().right() == -1);
static_assert(Rect(5, 5, 0, 0).isNull() && !Rect(5, 5, 1, 1).isNull());
// Floating rectangles subtract the same whole 1 as integer ones: 0.5 + 2 - 1 = 1.5.
static_assert(RectF(0.5f, 0.5f, 2.0f, 3.0f).width() == 2.0f && RectF(0.5f, 0.5f, 2.0f, 3.0f).right() == 1.5f);
static_assert(Rect::fromCoords(0, 0, 9, 9).size() == Size(10, 10));
static_assert(Point(1, 2) + Point(3, 4) == Point(4, 6) && Point(4, 6) * 0.5f == Point(2, 3));
static_assert(Size(10, 20) * 2 == Size(20, 40) && Size(3, 4).area() == 12);
static_assert(PointF(Point(3, 4)) == PointF(3.0f, 4.0f));
static_assert(kIdentityMatrix3.isIdentity() && kIdentityMatrix3Hash == Matrix3().getHash());

// Gives the four stored edges, not a size, so that a far edge off by one shows up directly in a
// comparison.
std::string coords(const Rect& r)
{
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.right()) + "," +
           std::to_string(r.bottom());
}

// Each step starts from the result of the one before, so their order matters. The height of 10
// outlives setWidth, which is why moveTo(5, 7) gives a bottom of 7 + 10 - 1 = 16; the 3 by 2 size
// then puts the top left at 9 - 3 + 1 = 7 and 9 - 2 + 1 = 8.
TEST(Rect, EdgeSettersKeepTheInclusiveWidth)
{
    Rect r(0, 0, 10, 10);
    r.setWidth(1);
    EXPECT_EQ(r.right(), 0) << "a width of 1 is a single column";
    r.moveTo(5, 7);
    EXPECT_EQ(coords(r), "5,7,5,16");
    r.setSize(Size(3, 2));
    EXPECT_EQ(r.bottomRight(), Point(7, 8));
    r.moveBottomRight(Point(9, 9));
    EXPECT_EQ(coords(r), "7,8,9,9");
    // A height of 2 has no middle row, so moveCenter and center must round the same way for the
    // point to come back.
    r.moveCenter(Point(50, 50));
    EXPECT_EQ(r.center(), Point(50, 50));
    EXPECT_EQ(r.size(), Size(3, 2));
}

// A far edge that does not fit the coordinate type stops at its limit instead of overflowing, for
// the constructor and the size setters; every edge that fits is where it always was.
TEST(Rect, FarEdgesClampAtTheLimitsOfTheType)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct
    {
        // far is edge + extent - 1, clamped to int. Starting at 1, an extent of kMax just fits;
        // starting at 100 it is cut to kMax. For kMax and kMin the exact result, -2, fits, so it
        // must not be clamped although a sum taken in another order could overflow.
        int edge, extent, far;
    } cases[] = {
        {0, 10, 9},           {-5, 3, -3},          {0, 0, -1},           {0, kMax, kMax - 1}, {1, kMax, kMax},
        {100, kMax, kMax},    {0, kMin, kMin},      {-1, kMin, kMin},     {kMax, kMin, -2},    {kMin, 1, kMin},
        {kMin, 0, kMin},      {kMax, kMax, kMax},   {kMin, kMin, kMin},   {50, -100, -51},
    };
    for (const auto& c : cases) {
        Rect r(c.edge, c.edge, 1, 1);
        r.setWidth(c.extent);
        r.setHeight(c.extent);
        EXPECT_EQ(r.right(), c.far) << c.edge << " + " << c.extent;
        EXPECT_EQ(r.bottom(), c.far) << c.edge << " + " << c.extent;
        EXPECT_EQ(Rect(c.edge, c.edge, c.extent, c.extent), Rect::fromCoords(c.edge, c.edge, c.far, c.far));
        // Back to a single pixel first, so that moveTo has no extent to push past the limit and
        // only setSize is put to the test.
        r = Rect(0, 0, 1, 1);
        r.moveTo(c.edge, c.edge);
        r.setSize(Size(c.extent, c.extent));
        EXPECT_EQ(r.bottomRight(), Point(c.far, c.far));
    }
    // Floating coordinates keep their plain sum.
    RectF f(1.5f, 0.0f, 1.0f, 1.0f);
    f.setWidth(2.0f);
    EXPECT_FLOAT_EQ(f.right(), 2.5f);
}

TEST(Rect, ContainsAndIntersectOnInclusiveEdges)
{
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(Point(9, 9)));
    EXPECT_FALSE(r.contains(Point(10, 9)));
    EXPECT_FALSE(r.contains(Point(9, 9), true)) << "an edge is not inside when only the interior counts";
    EXPECT_FALSE(r.intersects(Rect(10, 0, 10, 10))) << "touching rectangles share no pixel";
    // The two share column 9 alone, so the width is 9 - 9 + 1 = 1 while all ten rows remain.
    EXPECT_EQ(r.intersection(Rect(9, 0, 10, 10)), Rect(9, 0, 1, 10));
    EXPECT_TRUE(r.intersection(Rect(20, 20, 5, 5)).isNull());
    EXPECT_EQ(r.united(Rect(20, 20, 5, 5)), Rect::fromCoords(0, 0, 24, 24));
    EXPECT_EQ(r.united(Rect()), r) << "an empty rectangle does not widen the union";
    EXPECT_FALSE(Rect().intersects(Rect())) << "null rectangles hold no pixel";
}

// A rectangle past the right or bottom edge is shifted back: 90..109 moves by 10 to 80..99. One of
// width 200 would then start at -100, so the left edge is put back to 0 and the right one sticks
// out at 199. A null rectangle or a null bound leaves everything as it was.
TEST(Rect, BindKeepsTheSizeAndLetsLeftAndTopWin)
{
    struct Case
    {
        Rect rect, bound, expected;
    };
    const Rect bound = Rect::fromCoords(0, 0, 99, 99);
    const Case cases[] = {
        {Rect::fromCoords(90, 0, 109, 9), bound, Rect::fromCoords(80, 0, 99, 9)},
        {Rect::fromCoords(-5, -5, 4, 4), bound, Rect::fromCoords(0, 0, 9, 9)},
        {Rect::fromCoords(0, 0, 199, 9), bound, Rect::fromCoords(0, 0, 199, 9)},
        {Rect::fromCoords(50, 150, 59, 259), bound, Rect::fromCoords(50, 0, 59, 109)},
        {Rect::fromCoords(10, 10, 19, 19), bound, Rect::fromCoords(10, 10, 19, 19)},
        {Rect(), bound, Rect()},
        {Rect::fromCoords(90, 0, 109, 9), Rect(), Rect::fromCoords(90, 0, 109, 9)},
        // Moved by more than an int holds: the far edge stops at the int's end.
        {Rect::fromCoords(-2147483647, 0, 19, 9), bound, Rect::fromCoords(0, 0, 2147483647, 9)},
    };
    for (const Case& c : cases) {
        Rect r = c.rect;
        r.bind(c.bound);
        EXPECT_EQ(coords(r), coords(c.expected)) << "binding " << coords(c.rect) << " into " << coords(c.bound);
    }
}

TEST(GeometryText, WritesSignedDecimals)
{
    // The last two numbers are width and height, not the far edges, which would be 39 and 59.
    EXPECT_EQ(stdext::rectToString(Rect(Point(10, 20), Size(30, 40))), "10 20 30 40");
    EXPECT_EQ(stdext::rectToString(Rect(-3, -4, 0, 0)), "-3 -4 0 0");
    EXPECT_EQ(stdext::pointToString(-1, 5), "-1 5");
    EXPECT_EQ(stdext::sizeToString(Size(640, 480)), "640 480");
}

// Leading blanks are skipped and a sign may separate the numbers, but anything after the second
// number, even a blank, fails the cast. The output is written on failure too: numbers read so far
// stay and the one that failed becomes 0, so "3 99999999999" leaves 3 and 0.
TEST(GeometryText, PairCastsNeedTheWholeText)
{
    struct Case
    {
        const char* text;
        bool ok;
        int first, second;
    };
    const Case cases[] = {
        {"3 4", true, 3, 4},    {"  3   4", true, 3, 4}, {"3\t4", true, 3, 4},  {"-3 +4", true, -3, 4},
        {"3 4 ", false, 3, 4},  {"3 4 x", false, 3, 4},  {"3", false, 3, 0},    {"", false, 0, 0},
        {"x 4", false, 0, 0},   {"3.5 4", false, 3, 0},  {"3 99999999999", false, 3, 0},
        // Near the plain form that is read without a stream.
        {"100 20", true, 100, 20}, {"-3 -4", true, -3, -4}, {"007 08", true, 7, 8},  {"3  4", true, 3, 4},
        {"34", false, 34, 0},      {"3 -", false, 3, 0},     {"- 3", false, 0, 0},   {"3-4", true, 3, -4},
        {"3 4\n", false, 3, 4},    {"2147483647 -2147483648", true, 2147483647, -2147483648},
        {"2147483648 1", false, 0, 0}, {"3 4x", false, 3, 4},
    };
    for (const Case& c : cases) {
        // No case expects -7, so a component the cast left untouched would be noticed.
        Size size(-7, -7);
        EXPECT_EQ(stdext::toSize(c.text, size), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(size, Size(c.first, c.second)) << "'" << c.text << "'";
        Point point(-7, -7);
        EXPECT_EQ(stdext::toPoint(c.text, point), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(point, Point(c.first, c.second)) << "'" << c.text << "'";
    }
}

TEST(GeometryText, FloatPointAndRectCasts)
{
    PointF p;
    EXPECT_TRUE(stdext::toPoint("1.5 -0.25", p));
    EXPECT_EQ(p, PointF(1.5f, -0.25f));
    EXPECT_FALSE(stdext::toPoint("1.5 -0.25 ", p));

    Rect r;
    // The text holds left, top, width and height: right is 1 + 3 - 1 = 3 and bottom 2 + 4 - 1 = 5.
    EXPECT_TRUE(stdext::toRect("1 2 3 4", r));
    EXPECT_EQ(coords(r), "1,2,3,5");
    EXPECT_FALSE(stdext::toRect("1 2 3 4 ", r));
    EXPECT_FALSE(stdext::toRect("1 2 3", r));
    // The right edge would be 2147483647 + 2 - 1, one too many. Unlike the constructor, which
    // clamps, the cast refuses such text.
    EXPECT_FALSE(stdext::toRect("2147483647 0 2 1", r)) << "an edge beyond int must fail, not wrap";
    EXPECT_FALSE(stdext::toRect("-2147483648 0 -1 1", r));
}

TEST(GeometryText, ThrowingCastsUseTheCastException)
{
    EXPECT_EQ(stdext::textToSize("8 9"), Size(8, 9));
    EXPECT_EQ(stdext::textToRect("0 0 1 1"), Rect(0, 0, 1, 1));
    EXPECT_EQ(stdext::textToPointF("0.5 1"), PointF(0.5f, 1.0f));
    try {
        stdext::textToPoint("1 2 ");
        FAIL() << "a trailing blank must not cast";
    } catch (const stdext::cast_exception& e) {
        EXPECT_STREQ(e.what(), "failed to cast value");
    }
    EXPECT_THROW(stdext::textToRect("1 2"), stdext::cast_exception);
}

// Plain FNV-1a over the bytes in memory, as an independent reference for the constexpr one.
uint64_t referenceFnv1a(const void* data, std::size_t size)
{
    uint64_t hash = 0xcbf29ce484222325ULL;
    // Read as unsigned char, which may view any object's bytes and never widens to a negative
    // value.
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // The xor comes before the multiplication; the other order is FNV-1, with different
        // results. The product wraps modulo 2^64, as unsigned arithmetic does.
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

TEST(Hash, ValueHashesAreFnv1aOverTheBytes)
{
    const float f = 1.0f;
    const int32_t i = -123456;
    // Eight different bytes, so a hash that took them in another order than memory holds them
    // would differ.
    const uint64_t u = 0x0102030405060708ULL;
    EXPECT_EQ(stdext::hashValue(f), referenceFnv1a(&f, sizeof f));
    EXPECT_EQ(stdext::hashValue(i), referenceFnv1a(&i, sizeof i));
    EXPECT_EQ(stdext::hashValue(u), referenceFnv1a(&u, sizeof u));
    EXPECT_EQ(stdext::hashBytes("a"), 0xaf63dc4c8601ec8cULL) << "the published FNV-1a 64 value of \"a\"";
    // The two zeros compare equal, so they must hash alike; NaN is folded into the same value.
    EXPECT_EQ(stdext::hashValue(-0.0f), stdext::hashValue(0.0f));
    EXPECT_EQ(stdext::hashValue(std::numeric_limits<float>::quiet_NaN()), stdext::hashValue(0.0f));

    uint64_t seed = 0;
    stdext::hash_combine(seed, f);
    EXPECT_EQ(seed, stdext::hashValue(f) + 0x9e3779b9ULL) << "combining into a zero seed adds the constant";
    const uint64_t before = seed;
    stdext::hash_combine(seed, 2.0f);
    // Both shifts work on the old seed, hence the saved copy.
    EXPECT_EQ(seed, before ^ (stdext::hashValue(2.0f) + 0x9e3779b9ULL + (before << 6) + (before >> 2)));
}

TEST(Matrix3, HashFollowsTheElements)
{
    Matrix3 m;
    EXPECT_TRUE(m.isIdentity());
    uint64_t expected = 0;
    // The cached hash is the nine elements combined in storage order, starting from a zero seed.
    for (float v : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        stdext::hash_combine(expected, v);
    EXPECT_EQ(kIdentityMatrix3Hash, expected);

    m.set(6, -1.0f);
    EXPECT_NE(m.getHash(), kIdentityMatrix3Hash) << "a mutation must refresh the cached hash";
    EXPECT_FALSE(m.isIdentity());
    m.set(6, -0.0f);
    EXPECT_EQ(m.getHash(), kIdentityMatrix3Hash) << "-0 and +0 hash alike";
    EXPECT_TRUE(m.isIdentity());

    const Matrix3 a(2, 0, 0, 0, 3, 0, 4, 5, 1);
    const Matrix3 b(a.values());
    EXPECT_EQ(a.getHash(), b.getHash());
    // The 4 and 5 lie off the diagonal, so transposing moves them, and the combined hash depends
    // on position.
    EXPECT_NE(a.getHash(), a.transposed().getHash());
}

// Each result element is a row of the left matrix times a column of the right one, with the
// translation in the last row. The order therefore matters: scale * translate keeps 10 and 20,
// while translate * scale gives 10 * 2 = 20 and 20 * 3 = 60.
TEST(Matrix3, ProductsTreatStorageAsRows)
{
    const Matrix3 scale(2, 0, 0, 0, 3, 0, 0, 0, 1);
    const Matrix3 translate(1, 0, 0, 0, 1, 0, 10, 20, 1);
    const Matrix3 product = scale * translate;
    EXPECT_EQ(product, Matrix3(2, 0, 0, 0, 3, 0, 10, 20, 1));
    // A product must carry the hash its elements would get if built directly, not one left over
    // from an operand.
    EXPECT_EQ(product.getHash(), Matrix3(2, 0, 0, 0, 3, 0, 10, 20, 1).getHash());
    EXPECT_EQ(Matrix3() * translate, translate);
    EXPECT_EQ(translate * scale, Matrix3(2, 0, 0, 0, 3, 0, 20, 60, 1));
}

} // namespace
