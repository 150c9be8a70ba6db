// Program entry of the veskar client: reads the command line, prepares the files, finds the work
// directory and drives the application's life from start-up to shut-down.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "client/client.h"
#include "client/game/game.h"
#include "client/things/thingassets.h"
#include "client/things/thingtextures.h"
#include "client/widgetinterface.h"
#include "client/world/worldservice.h"
#include "app/commandline.h"
#include "app/executablecleanup.h"
#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "core/logger.h"
#include "html/htmldocumentservice.h"
#include "http/http.h"
#include "platform/platform.h"
#include "platform/posix/standarddescriptors.h"
#include "resources/resourcemanager.h"
#include "resources/scriptloader.h"
#include "resources/updater.h"
#include "sound/soundinterface.h"

namespace {

constexpr const char* kInitScript = "init.lua";

// Before the constructors of the program's own objects, any of which might open a file or log: started
// with standard output closed, the display connection would otherwise become descriptor 1 and the
// console log would be written into it; and a standard output whose reader has gone must not end the
// program at its next log line.
[[gnu::constructor(101)]] void prepareStandardDescriptors()
{
    if (!posix::openMissingStandardDescriptors())
        ::_exit(EXIT_FAILURE);
    posix::ignoreBrokenPipes();
}

} // namespace

int main(int argc, char** argv)
{
    // The narrow arguments are already UTF-8 here: nothing to re-split.
    const std::vector<std::string> args(argv, argv + argc);

    g_logger.info("Application started at {}", CommandLine::startTimeText(std::time(nullptr)));

    g_platform.setDevice({Platform::Desktop, Platform::Linux});
    g_resources.init(args.empty() ? nullptr : args.front().c_str());

    const auto userDir = CommandLine::userDir(args);
    if (userDir)
        g_resources.setUserDir(*userDir);

    const auto record = ExecutableCleanup::hashRecordPath(userDir, g_app.getCompactName());
    g_updater.setExecutableRecordPath(record);
    if (ExecutableCleanup::run(g_resources.getExecutablePath(), args, record))
        return 0;

    if (!g_resources.discoverWorkDir(kInitScript))
        g_logger.fatal("Unable to find work directory, the application cannot be initialized.");

    if (CommandLine::isHelpRequested(args)) {
        std::cout << CommandLine::usageText(args.empty() ? std::string() : args.front()) << std::flush;
        return 0;
    }

    // The game setup has not been read yet: its sprite size is the built-in default here.
    g_client.setThingAssets(std::make_shared<ThingAssets>());
    g_client.setWorld(std::make_shared<MapWorldService>());
    installGameSession();
    g_app.setThingTextures(std::make_shared<ThingTextures>());
    ApplicationDrawEventsPtr clientHolder = makeClientHolder();
    // One widget system behind both seams: the application drives its life, the client draws it.
    const auto widgets = std::make_shared<WidgetInterface>();
    g_app.setUserInterface(widgets);
    g_client.setInterface(widgets);
    g_app.setSound(std::make_shared<SoundInterface>());
    g_app.setHtmlDocuments(std::make_shared<HtmlDocumentShutdown>());
    g_app.init(args, std::make_unique<GraphicalApplicationContext>(g_gameConfig.getSpriteSize(), clientHolder));
    g_client.init();
    // Finished downloads serve the paths under "/downloads/" of the file layer.
    g_resources.setDownloadLookup([](std::string name) -> std::shared_ptr<const std::string> {
        const HttpResultPtr file = g_http.getFile(std::move(name));
        return file ? std::shared_ptr<const std::string>(file, &file->response) : nullptr;
    });
    g_http.init();

    if (!ScriptLoader::runScriptFile(kInitScript))
        g_logger.fatal("Unable to run script init.lua!");

    g_app.run();
    g_app.deinit();
    g_client.terminate();
    g_app.terminate();

    clientHolder.reset();
    g_http.terminate();
    return g_app.getExitCode();
}
