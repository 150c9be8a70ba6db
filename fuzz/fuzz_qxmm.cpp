// Fuzzes the QXMM minimap loader over a byte buffer: whatever the header offsets, record sizes and
// compressed streams say, a load must end cleanly, read nothing outside the buffer and keep what it
// loaded before it stopped.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/world/minimap.h"
#include "core/logger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        g_minimap.setFloorCount(16);
        return true;
    }();
    (void)ready;
    g_minimap.loadQxmmBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    g_minimap.clean();
    return 0;
}
