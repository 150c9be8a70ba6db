// Per-thread engines and the unbiased range draws.
#include "core/random.h"

#include <algorithm>
#include <array>

namespace stdext {

namespace {
constexpr size_t kSeedWords = 8;
constexpr float kTwoPowMinus24 = 1.0f / 16777216.0f;
} // namespace

std::mt19937& randomEngine()
{
    thread_local std::mt19937 engine = [] {
        std::random_device device;
        std::array<uint32_t, kSeedWords> words{};
        std::generate(words.begin(), words.end(), std::ref(device));
        std::seed_seq seed(words.begin(), words.end());
        return std::mt19937(seed);
    }();
    return engine;
}

int32_t random_range(int32_t a, int32_t b)
{
    const int64_t low = std::min(a, b);
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(std::max(a, b)) - low) + 1;
    std::mt19937& engine = randomEngine();
    if (span > UINT32_MAX) // the whole 32-bit range: every output is already uniform
        return static_cast<int32_t>(low + static_cast<int64_t>(engine()));

    // Lemire's multiply-and-shift with rejection of the low products that would bias the result.
    uint64_t product = static_cast<uint64_t>(engine()) * span;
    auto lowBits = static_cast<uint32_t>(product);
    if (lowBits < span) {
        const auto threshold = static_cast<uint32_t>((UINT64_C(1) << 32) % span);
        while (lowBits < threshold) {
            product = static_cast<uint64_t>(engine()) * span;
            lowBits = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int32_t>(low + static_cast<int64_t>(product >> 32));
}

float random_range(float a, float b)
{
    const float low = std::min(a, b);
    const float high = std::max(a, b);
    const auto top24 = static_cast<float>(randomEngine()() >> 8);
    return top24 * (high - low) * kTwoPowMinus24 + low;
}

} // namespace stdext
