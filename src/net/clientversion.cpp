// The installed client-version getter of the game state.
#include "net/clientversion.h"

#include <atomic>

namespace {
std::atomic<ClientVersion::Source> s_source{nullptr};
}

void ClientVersion::setSource(Source source)
{
    s_source.store(source, std::memory_order_release);
}

uint16_t ClientVersion::get()
{
    const Source source = s_source.load(std::memory_order_acquire);
    return source ? source() : 0;
}
