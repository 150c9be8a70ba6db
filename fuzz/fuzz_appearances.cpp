// Fuzzes the appearances reader: any bytes parsed as an appearances message, then every appearance
// of every list turned into a thing type in all four categories, with sprite sheets registered so
// that the size lookup finds them. Limits must throw, never crash or read past a list.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>

#include "client/things/spriteappearances.h"
#include "client/things/thingtype.h"
#include "core/logger.h"
#include "schema/appearances.pb.h"

namespace ap = veskar::protobuf::appearances;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        // Sheets of small and large sprites over the low ids; the files are never read here.
        g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 144, 0, "a"));
        g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(145, 180, 3, "b"));
        g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(100, 4000, 35, "c"));
        return true;
    }();
    (void)ready;
    if (size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return 0;
    ap::Appearances appearances;
    if (!appearances.ParseFromArray(data, static_cast<int>(size)))
        return 0;
    const google::protobuf::RepeatedPtrField<ap::Appearance>* lists[] = {
        &appearances.object(), &appearances.outfit(), &appearances.effect(), &appearances.missile()};
    for (int k = 0; k < 4; ++k) {
        for (const ap::Appearance& appearance : *lists[k]) {
            for (int category = 0; category < 4; ++category) {
                auto type = std::make_shared<ThingType>();
                try {
                    type->unserializeAppearance(static_cast<uint16_t>(appearance.id()),
                                                static_cast<ThingCategory>(category), appearance);
                } catch (const std::exception&) {
                }
            }
        }
    }
    return 0;
}
