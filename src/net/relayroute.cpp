// The installed relay layer, if any.
#include "net/relayroute.h"

#include <atomic>

namespace {
std::atomic<RelayRoute*> installedRoute{nullptr};
}

void RelayRoute::install(RelayRoute* route) { installedRoute.store(route); }
RelayRoute* RelayRoute::get() { return installedRoute.load(); }
