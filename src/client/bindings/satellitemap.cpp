// Script interface of the satellite chunk index (g_satelliteMap).
#include "client/bindings/clientbindings.h"

#include "client/world/satellitemap.h"
#include "script/luainterface.h"

// Publishes the one global satellite map to scripts: two rows load, one clears and three ask
// whether chunks exist for a floor or a view.
void clientbindings::registerSatelliteMap()
{
    constexpr std::string_view t = "g_satelliteMap";
    SatelliteMap* const map = &g_satelliteMap;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "loadDirectory", &SatelliteMap::loadDirectory, map);
    g_lua.bindScriptSingletonMethod(t, "loadFloors", &SatelliteMap::loadFloors, map);
    g_lua.bindScriptSingletonMethod(t, "clear", &SatelliteMap::clear, map);
    // Satellite and minimap chunks have separate floor queries, so an answer from one says nothing
    // about the other.
    g_lua.bindScriptSingletonMethod(t, "hasChunksForFloor", &SatelliteMap::hasChunksForFloor, map);
    g_lua.bindScriptSingletonMethod(t, "hasChunksForView", &SatelliteMap::hasChunksForView, map);
    g_lua.bindScriptSingletonMethod(t, "hasMinimapChunksForFloor", &SatelliteMap::hasMinimapChunksForFloor, map);
}
