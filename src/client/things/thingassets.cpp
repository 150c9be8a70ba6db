// The catalogue half of the client's thing assets.
#include "client/things/thingassets.h"

#include "client/things/thingtypemanager.h"

void ThingAssets::initThingTypes()
{
    g_things.init();
}

void ThingAssets::terminateThingTypes()
{
    g_things.terminate();
}
