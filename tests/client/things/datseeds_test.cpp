// The fuzz seeds of the dat reader are whole catalogues that load: a seed that fails early would
// leave the fuzzer exploring only the header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "thingsfixture.h"
#include "testpaths.h"

namespace {

// The fuzz target's input prefix: a version index and the feature bits (18, 59, 71, 116).
constexpr uint16_t kSeedVersions[] = {0, 740, 750, 755, 779, 780, 859, 860, 999, 1000, 1100};

TEST_F(ThingsTest, EveryFuzzSeedLoads)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VESKAR_DAT_SEEDS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 2u) << entry.path();
        m_game->clientVersion = kSeedVersions[static_cast<uint8_t>(bytes[0]) % std::size(kSeedVersions)];
        const auto bits = static_cast<uint8_t>(bytes[1]);
        m_game->features.clear();
        const uint16_t features[] = {kFeatureSpriteIds32, kFeatureFrameAnimators, kFeatureFrameGroups,
                                     kFeatureSignedDisplacement};
        for (int i = 0; i < 4; ++i)
            if (bits & (1 << i))
                m_game->features[features[i]] = true;
        EXPECT_TRUE(g_things.loadDatFromMemory(entry.path().filename().string(), std::string_view(bytes).substr(2)))
            << entry.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 5);
}

} // namespace
