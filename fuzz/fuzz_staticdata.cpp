// Fuzzes the static data reader: any bytes parsed as a static data message and turned into races.
// It must throw its parse error or fill the races, never crash or read past the input.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "client/things/thingtypemanager.h"
#include "core/logger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)ready;
    try {
        g_things.loadRaces(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const RaceType& race : g_things.getRacesByName(""))
            (void)g_things.getRaceData(race.raceId);
    } catch (const std::exception&) {
    }
    return 0;
}
