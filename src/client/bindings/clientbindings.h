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
// getOutfitColor, getAngleFromPos and getDirectionFromPos: the global functions.
void registerGlobals();
// The class ProtocolGame. Its script base Protocol belongs to the framework's registration, which
// must have run first.
void registerProtocolGame();
// The world-object classes, each after its base.
void registerContainer();
void registerAttachableObject();
void registerThing();
void registerCreature();
// The class ThingType.
void registerThingType();
void registerItem();
void registerEffect();
void registerMissile();
void registerAttachedEffect();
void registerPaperdoll();
void registerStaticText();
void registerAnimatedText();
// Player, Npc and Monster: classes without rows of their own.
void registerCreatureKinds();
void registerLocalPlayer();
void registerTile();

} // namespace clientbindings
