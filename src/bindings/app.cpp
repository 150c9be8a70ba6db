// Script interface of the application object (g_app).
#include "bindings/appbindings.h"

#include "app/application.h"
#include "script/luainterface.h"

void appbindings::registerApplication()
{
    constexpr std::string_view t = "g_app";
    Application* const app = &g_app;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "setName", &Application::setName, app);
    g_lua.bindScriptSingletonMethod(t, "setCompactName", &Application::setCompactName, app);
    g_lua.bindScriptSingletonMethod(t, "setOrganizationName", &Application::setOrganizationName, app);
    g_lua.bindScriptSingletonMethod(t, "isRunning", &Application::isRunning, app);
    g_lua.bindScriptSingletonMethod(t, "isStopping", &Application::isStopping, app);
    g_lua.bindScriptSingletonMethod(t, "getName", &Application::getName, app);
    g_lua.bindScriptSingletonMethod(t, "getCompactName", &Application::getCompactName, app);
    g_lua.bindScriptSingletonMethod(t, "getVersion", &Application::getVersion, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildCompiler", &Application::getBuildCompiler, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildDate", &Application::getBuildDate, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildRevision", &Application::getBuildRevision, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildCommit", &Application::getBuildCommit, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildType", &Application::getBuildType, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildArch", &Application::getBuildArch, app);
    g_lua.bindScriptSingletonMethod(t, "getOs", &Application::getOs, app);
    g_lua.bindScriptSingletonMethod(t, "getStartupOptions", &Application::getStartupOptions, app);
    // The handler's answer is for native callers; scripts get no result from exit.
    g_lua.bindGlobalTableFunction(t, "exit", [app] { app->exit(); });
    g_lua.bindScriptSingletonMethod(t, "restart", &Application::restart, app);
    g_lua.bindScriptSingletonMethod(t, "setExitCode", &Application::setExitCode, app);
}

void appbindings::registerGraphicalApplication()
{
    constexpr std::string_view t = "g_app";
    GraphicalApplication* const app = &g_app;
    g_lua.bindScriptSingletonMethod(t, "isOnInputEvent", &GraphicalApplication::isOnInputEvent, app);
    g_lua.bindScriptSingletonMethod(t, "isDrawingTexts", &GraphicalApplication::isDrawingTexts, app);
    g_lua.bindScriptSingletonMethod(t, "isEncrypted", &GraphicalApplication::isEncrypted, app);
    g_lua.bindScriptSingletonMethod(t, "isScaled", &GraphicalApplication::isScaled, app);
    g_lua.bindScriptSingletonMethod(t, "optimize", &GraphicalApplication::optimize, app);
    g_lua.bindScriptSingletonMethod(t, "forceEffectOptimization", &GraphicalApplication::forceEffectOptimization, app);
    g_lua.bindScriptSingletonMethod(t, "setDrawEffectOnTop", &GraphicalApplication::setDrawEffectOnTop, app);
    g_lua.bindScriptSingletonMethod(t, "setDrawTexts", &GraphicalApplication::setDrawTexts, app);
    g_lua.bindScriptSingletonMethod(t, "setLoadingAsyncTexture", &GraphicalApplication::setLoadingAsyncTexture, app);
    g_lua.bindScriptSingletonMethod(t, "getFps", &GraphicalApplication::getFps, app);
    g_lua.bindScriptSingletonMethod(t, "getGraphicsFps", &GraphicalApplication::getGraphicsFps, app);
    g_lua.bindScriptSingletonMethod(t, "getProcessingFps", &GraphicalApplication::getProcessingFps, app);
    g_lua.bindScriptSingletonMethod(t, "getMaxFps", &GraphicalApplication::getMaxFps, app);
    g_lua.bindScriptSingletonMethod(t, "getTargetFps", &GraphicalApplication::getTargetFps, app);
    g_lua.bindScriptSingletonMethod(t, "setMaxFps", &GraphicalApplication::setMaxFps, app);
    g_lua.bindScriptSingletonMethod(t, "setTargetFps", &GraphicalApplication::setTargetFps, app);
    g_lua.bindScriptSingletonMethod(t, "resetTargetFps", &GraphicalApplication::resetTargetFps, app);
    g_lua.bindScriptSingletonMethod(t, "setHUDScale", &GraphicalApplication::setHUDScale, app);
    g_lua.bindScriptSingletonMethod(t, "setCreatureInformationScale", &GraphicalApplication::setCreatureInformationScale, app);
    g_lua.bindScriptSingletonMethod(t, "setAnimatedTextScale", &GraphicalApplication::setAnimatedTextScale, app);
    g_lua.bindScriptSingletonMethod(t, "setStaticTextScale", &GraphicalApplication::setStaticTextScale, app);
    g_lua.bindScriptSingletonMethod(t, "doScreenshot", &GraphicalApplication::doScreenshot, app);
    g_lua.bindScriptSingletonMethod(t, "doMapScreenshot", &GraphicalApplication::doMapScreenshot, app);
}
