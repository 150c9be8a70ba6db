// Range draws stay inside their bounds, hit every value and take the bounds in either order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "core/random.h"

namespace {
// The range tests draw in a loop and hold each value to its bounds, often with the larger bound
// passed first. Where draws can't be predicted they check the spread instead: counts per value,
// both signs, or how near the ends were reached. The engine test compares addresses across two
// threads.
constexpr int kDraws = 30000;
}

TEST(RandomRange, IntegerBoundsInEitherOrderAreIncluded)
{
    std::array<int, 5> seen{};
    for (int i = 0; i < kDraws; ++i) {
        const int32_t value = stdext::random_range(5, 1);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 5);
        // Maps 1..5 to 0..4; the ASSERTs above leave the test before a stray value could index
        // outside the array.
        ++seen[value - 1];
    }
    // Each value is expected 6000 times; a tenth off would be dozens of standard deviations.
    for (const int count : seen)
        EXPECT_NEAR(count, kDraws / 5, kDraws / 50);
}

TEST(RandomRange, EqualBoundsAndExtremeSpans)
{
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(stdext::random_range(3, 3), 3);

    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // This span holds 2^32 values, so a width computed in 32 bits would wrap to 0.
        const int32_t value = stdext::random_range(kMax, kMin);
        negative |= value < 0;
        positive |= value > 0;
    }
    EXPECT_TRUE(negative && positive);

    for (int i = 0; i < 200; ++i) {
        const int32_t value = stdext::random_range(kMin, kMin + 1);
        EXPECT_TRUE(value == kMin || value == kMin + 1);
    }
}

TEST(RandomRange, FloatStaysBetweenTheBounds)
{
    // Both start short of the thresholds below, so only draws within 0.1 of each end can pass
    // them.
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < kDraws; ++i) {
        const float value = stdext::random_range(2.0f, -1.0f);
        ASSERT_GE(value, -1.0f);
        ASSERT_LE(value, 2.0f);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_LT(low, -0.9f);
    EXPECT_GT(high, 1.9f);
    EXPECT_EQ(stdext::random_range(4.5f, 4.5f), 4.5f);
}

TEST(RandomEngine, EachThreadHasItsOwnEngine)
{
    const std::mt19937* mine = &stdext::randomEngine();
    const std::mt19937* other = nullptr;
    // join() orders the write to other before the comparison.
    std::thread([&] { other = &stdext::randomEngine(); }).join();
    EXPECT_EQ(mine, &stdext::randomEngine());
    EXPECT_NE(mine, other);
}
