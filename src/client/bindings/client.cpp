// The client half of the script interface: one list per owner, one line per binding.
#include "client/client.h"
#include "client/bindings/clientbindings.h"
#include "client/view/uimap.h"

#include "script/luainterface.h"

namespace {

void registerClient()
{
    constexpr std::string_view t = "g_client";
    Client* const client = &g_client;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "setEffectAlpha", &Client::setEffectAlpha, client);
    g_lua.bindScriptSingletonMethod(t, "setOwnSpellEffectAlpha", &Client::setEffectAlpha, client);
    g_lua.bindScriptSingletonMethod(t, "setOtherPlayerSpellEffectAlpha", &Client::setOtherPlayerSpellEffectAlpha, client);
    g_lua.bindScriptSingletonMethod(t, "setCreatureSpellEffectAlpha", &Client::setCreatureSpellEffectAlpha, client);
    g_lua.bindScriptSingletonMethod(t, "setBossAreaCreatureEffectAlpha", &Client::setBossAreaCreatureEffectAlpha, client);
    g_lua.bindScriptSingletonMethod(t, "setMissileAlpha", &Client::setMissileAlpha, client);
}

} // namespace

// Tables first, then the global functions, then classes, each group in its fixed order. The
// framework's registration has run before: it defines the script bases Protocol, UIWidget and
// UIAnchorLayout. An owner not built yet is absent; a marked line holds its place.
void Client::registerLuaFunctions()
{
    clientbindings::registerThings();
    clientbindings::registerSprites();
    clientbindings::registerSpriteAppearances();
    clientbindings::registerMap();
    clientbindings::registerMinimap();
    clientbindings::registerSatelliteMap();
    clientbindings::registerGame();
    clientbindings::registerGameConfig();
    registerClient();
    clientbindings::registerAttachedEffects();
    clientbindings::registerPaperdolls();
    clientbindings::registerGlobals();
    clientbindings::registerProtocolGame();
    clientbindings::registerContainer();
    clientbindings::registerAttachableObject();
    clientbindings::registerThing();
    clientbindings::registerCreature();
    clientbindings::registerThingType();
    clientbindings::registerItem();
    clientbindings::registerEffect();
    clientbindings::registerMissile();
    clientbindings::registerAttachedEffect();
    clientbindings::registerPaperdoll();
    clientbindings::registerStaticText();
    clientbindings::registerAnimatedText();
    clientbindings::registerCreatureKinds();
    clientbindings::registerLocalPlayer();
    clientbindings::registerTile();
    clientbindings::registerItemWidget();
    clientbindings::registerEffectWidget();
    clientbindings::registerMissileWidget();
    clientbindings::registerSpriteWidget();
    clientbindings::registerCreatureWidget();
    registerMapWidget();
    clientbindings::registerMinimapWidget();
    clientbindings::registerProgressRect();
    clientbindings::registerGraph();
    clientbindings::registerMapAnchorLayout();
}
