// The local player's walking ahead of the server.
#include "client/world/localplayer.h"

void LocalPlayer::onStatesChanging(uint64_t /*states*/) {}

void LocalPlayer::onHealthChanged() {}

void LocalPlayer::onInventoryItemSet(int /*slot*/, const ThingPtr& /*item*/) {}
