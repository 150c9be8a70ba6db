// Program entry of the veskar client: reads the command line, prepares the files, finds the work
// directory and drives the application's life from start-up to shut-down.
#include <cstdint>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "core/app/graphicalapplication.h"
#include "core/app/commandline.h"
#include "core/app/executablecleanup.h"
#include "core/logger.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"
#include "resources/scriptloader.h"

namespace {

constexpr const char* kInitScript = "init.lua";
// The game setup's sprite size before any setup file is read.
constexpr uint8_t kDefaultSpriteSize = 32;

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
    if (ExecutableCleanup::run(g_resources.getExecutablePath(), args, record))
        return 0;

    if (!g_resources.discoverWorkDir(kInitScript))
        g_logger.fatal("Unable to find work directory, the application cannot be initialized.");

    if (CommandLine::isHelpRequested(args)) {
        std::cout << CommandLine::usageText(args.empty() ? std::string() : args.front()) << std::flush;
        return 0;
    }

    // No game client yet: the application draws only what the framework itself records.
    g_app.init(args, std::make_unique<GraphicalApplicationContext>(kDefaultSpriteSize, nullptr));

    if (!ScriptLoader::runScriptFile(kInitScript))
        g_logger.fatal("Unable to run script init.lua!");

    g_app.run();
    g_app.deinit();
    g_app.terminate();
    return 0;
}
