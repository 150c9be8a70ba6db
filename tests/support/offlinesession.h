// The game session and its world without a connection, for the programs that hand server messages
// straight to the dispatcher (fuzz targets, benchmarks), set up once per process.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/creaturekinds.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/sessionaccess.h"

namespace offlinesession {

// Each item type passes through it before it is stored (its id is set by then).
using ItemFlagger = std::function<void(ThingType& type)>;

// A work folder of the program's own becomes the current directory (parse errors append to
// "packet.log" there, out of the source tree) and the resource search path; logging keeps to fatal
// errors (creatures look for texture files these programs have none of, and a benchmark would time
// the errors); scripts hold the classes the handlers push; the catalogue has typeCount plain types
// per category; the session is installed and accepts versions up to lastVersion. Returns the folder.
inline std::filesystem::path setUp(const std::string& name, uint16_t typeCount, uint16_t lastVersion,
                                   const ItemFlagger& flagItem = nullptr)
{
    // The programs keep their session to the end: their folders go when they exit.
    static std::vector<std::unique_ptr<TempFolderOwner>> folders;
    folders.push_back(std::make_unique<TempFolderOwner>(makeTempFolder(name + "-")));
    const std::filesystem::path dir = folders.back()->path();
    std::filesystem::current_path(dir);
    g_logger.setLevel(Fw::LogFatal);
    LuaInterface::designateLuaThread(-1);
    g_lua.init();
    g_app.registerLuaFunctions();
    g_dispatcher.init(2);
    g_resources.init(name.c_str());
    g_resources.addSearchPath(dir.generic_string());
    g_client.registerLuaFunctions();
    g_things.init();
    for (const ThingCategory category : {ThingCategoryItem, ThingCategoryCreature, ThingCategoryEffect, ThingCategoryMissile}) {
        auto& types = g_things.editThingTypes(category);
        for (uint16_t id = 0; id < typeCount; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, category);
            if (flagItem && category == ThingCategoryItem)
                flagItem(*type);
            types.push_back(type);
        }
    }
    g_map.init();
    installGameSession();
    g_gameConfig.setLastSupportedVersion(lastVersion);
    return dir;
}

// Every creature on the map's tiles is one kind, as the server named it: a player (the user's own
// character among them), an NPC or a monster.
inline bool everyCreatureHasOneKind()
{
    for (const TilePtr& tile : g_map.getTiles(-1)) {
        for (const CreaturePtr& creature : tile->getCreatures()) {
            if (creature->isPlayer() + creature->isNpc() + creature->isMonster() != 1)
                return false;
        }
    }
    return true;
}

} // namespace offlinesession
