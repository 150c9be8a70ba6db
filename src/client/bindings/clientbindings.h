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
// g_map: tiles, creatures, texts, path searches and spectators.
void registerMap();
// g_minimap: the minimap's colours, its QXMM file and image import.
void registerMinimap();
// g_satelliteMap: the satellite and static minimap chunk index.
void registerSatelliteMap();
// g_game: the game session's requests, state, versions and features.
void registerGame();
// g_gameConfig: the game setup and its fonts.
void registerGameConfig();
// g_attachedEffects: the registry of attached-effect templates.
void registerAttachedEffects();
// g_paperdolls: the registry of paper dolls.
void registerPaperdolls();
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
// The client's widget classes, each on the framework's UIWidget.
void registerItemWidget();
void registerEffectWidget();
void registerMissileWidget();
void registerSpriteWidget();
void registerCreatureWidget();
void registerMinimapWidget();
void registerProgressRect();
void registerGraph();
// UIMapAnchorLayout on the framework's UIAnchorLayout: the last class of the client's registration.
void registerMapAnchorLayout();

} // namespace clientbindings
