// The script interface of the application's own owners: one function per owner, each holding that
// owner's whole list of bindings.
#pragma once

namespace appbindings {

// g_app: names, flags, build information, exit and restart.
void registerApplication();
// g_app, second block: the graphical application's flags, scales, frame rates and screenshots.
void registerGraphicalApplication();
// g_configs.
void registerConfigs();
// The class Config.
void registerConfig();
// os.exit in place of the script library's own.
void registerOs();

} // namespace appbindings
