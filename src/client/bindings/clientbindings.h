// The client half of the script interface: one function per owner, each holding that owner's whole
// list of bindings in registration order.
#pragma once

namespace clientbindings {

// g_things: the thing-type catalogue and its loaders.
void registerThings();
// g_sprites: the spr and ZRV sprite files.
void registerSprites();
// g_spriteAppearances: the protobuf sprite sheets.
void registerSpriteAppearances();
// g_satelliteMap: the satellite and static minimap chunk index.
void registerSatelliteMap();
// The class ThingType.
void registerThingType();

} // namespace clientbindings
