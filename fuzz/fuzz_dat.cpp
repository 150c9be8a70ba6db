// Fuzzes the dat catalogue reader: any bytes through g_things.loadDatFromMemory under every version
// range and layout feature. The reader must fail cleanly (false and one log line), never crash or
// allocate past its limits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "client/client.h"
#include "client/things/datformat.h"
#include "client/things/thingtypemanager.h"
#include "core/logger.h"

namespace {

// Input: one byte picking the client version, one byte of feature bits, then the dat file.
constexpr uint16_t kVersions[] = {0, 740, 750, 755, 779, 780, 859, 860, 999, 1000, 1100};

enum FeatureBits : uint8_t
{
    kSpriteIds32 = 1,
    kAnimators = 2,
    kGroups = 4,
    kSignedDisplacement = 8,
};

class FuzzGame : public GameService
{
public:
    bool isOnline() const override { return false; }
    void resetSessionState() override {}
    void releaseProtocol() override {}
    uint16_t getClientVersion() const override { return version; }
    uint16_t getProtocolVersion() const override { return version; }
    bool getFeature(uint16_t feature) const override
    {
        switch (feature) {
            case kFeatureSpriteIds32: return features & kSpriteIds32;
            case kFeatureFrameAnimators: return features & kAnimators;
            case kFeatureFrameGroups: return features & kGroups;
            case kFeatureSignedDisplacement: return features & kSignedDisplacement;
            default: return false;
        }
    }

    uint16_t version = 0;
    uint8_t features = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::shared_ptr<FuzzGame> game = [] {
        g_logger.setLevel(Fw::LogFatal);
        auto created = std::make_shared<FuzzGame>();
        g_client.setGame(created);
        g_things.init();
        return created;
    }();
    if (size < 2)
        return 0;
    game->version = kVersions[data[0] % std::size(kVersions)];
    game->features = data[1];
    g_things.loadDatFromMemory("fuzz.dat", std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    return 0;
}
