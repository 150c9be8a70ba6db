// The order in which the framework's owners register their script interface: the whole interface
// that Application::registerLuaFunctions runs through the hook the bindings fill.
#include "bindings/frameworkbindings.h"

#include "bindings/appbindings.h"
#include "bindings/graphicsbindings.h"
#include "bindings/netbindings.h"
#include "bindings/soundbindings.h"
#include "bindings/neteventhooks.h"
#include "bindings/uibindings.h"

// The framework's owners in the order of the script interface (the inventory in
// tests/script/bindings/framework_bindings.txt lists it whole): each table before its first binding,
// each class after its base. An owner not built yet is absent; it goes in at its place in that order.
void frameworkbindings::registerAll()
{
    frameworkbindings::registerGlobals();
    frameworkbindings::registerPlatform();
    appbindings::registerApplication();
    // The application's own os.exit, into the script library's table.
    appbindings::registerOs();
    frameworkbindings::registerCrypt();
    frameworkbindings::registerClock();
    appbindings::registerConfigs();
    frameworkbindings::registerLogger();
    frameworkbindings::registerLoginHttp();
    frameworkbindings::registerHttp();
    frameworkbindings::registerModules();
    frameworkbindings::registerDispatcher();
    frameworkbindings::registerResources();
    frameworkbindings::registerStats();
    frameworkbindings::registerProxy();
    appbindings::registerConfig();
    frameworkbindings::registerModule();
    frameworkbindings::registerEvent();
    frameworkbindings::registerScheduledEvent();
    appbindings::registerGraphicalApplication();
    graphicsbindings::registerWindow();
    graphicsbindings::registerMouse();
    graphicsbindings::registerGraphics();
    graphicsbindings::registerAtlas();
    graphicsbindings::registerTextures();
    uibindings::registerUIManager();
    uibindings::registerHtml();
    graphicsbindings::registerFonts();
    graphicsbindings::registerParticleManager();
    graphicsbindings::registerShaders();
    uibindings::registerWidgets();
    uibindings::registerQrCode();
    graphicsbindings::registerShaderPrograms();
    graphicsbindings::registerParticleEffectType();
    uibindings::registerParticles();
    netbindings::registerNetwork();
    soundbindings::registerSound();
    // Not bindings: the network layer's script events, raised on its objects' own fields.
    frameworkbindings::registerNetEvents();
}
