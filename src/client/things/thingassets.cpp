// The client's thing assets: the catalogue, the sprite files and the sprite sheets.
#include "client/things/thingassets.h"

#include "client/things/spriteappearances.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"

// Passes start-up, shut-down and sprite requests from the client hooks straight to the global
// catalogue, sprite file manager and sprite sheet list, keeping no state of its own.
void ThingAssets::initThingTypes()
{
    g_things.init();
}

void ThingAssets::terminateThingTypes()
{
    g_things.terminate();
}

void ThingAssets::reserveSpriteSheets(std::size_t count)
{
    g_spriteAppearances.reserveSpriteSheets(count);
}

void ThingAssets::releaseSprites()
{
    // Both sources are emptied, whichever is in use.
    g_sprites.unload();
    g_spriteAppearances.unload();
}

bool ThingAssets::isSpriteFileOpen() const
{
    return g_sprites.isSpriteFileOpen();
}

void ThingAssets::openWorkerStreams()
{
    g_sprites.openWorkerStreams();
}
