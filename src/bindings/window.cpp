// Script interface of the native window (g_window): geometry, states, cursors, title, icon,
// clipboard, and the keyboard and mouse state its input produces.
#include <string>
#include <string_view>

#include "bindings/graphicsbindings.h"
#include "core/logger.h"
#include "graphics/image.h"
#include "platform/platformwindow.h"
#include "script/luainterface.h"

namespace {

// The window takes pixels; scripts name a PNG file. A file that cannot be read is logged by the image
// reader and leaves the icon as it was.
void setIconFile(const std::string& file)
{
    const ImagePtr image = Image::load(file);
    if (!image)
        return;
    if (image->getBpp() != 4) {
        g_logger.error("Unable to set the window icon '{}': the image has no 4 channels", file);
        return;
    }
    g_window.setIcon(image->getSize(), image->getPixels());
}

// Titles and clipboard texts end at a zero byte, as every native text interface reads them.
void setTitle(std::string_view title) { g_window.setTitle(std::string(title)); }
void setClipboardText(std::string_view text) { g_window.setClipboardText(std::string(text)); }

// Key codes and buttons are 8-bit: a script number keeps its low 8 bits.
bool isKeyPressed(Fw::Key key) { return g_window.isKeyPressed(key); }
bool isMouseButtonPressed(Fw::MouseButton button) { return g_window.isMouseButtonPressed(button); }
void setKeyDelay(Fw::Key key, uint8_t delay) { g_window.setKeyDelay(key, delay); }

} // namespace

void graphicsbindings::registerWindow()
{
    constexpr std::string_view t = "g_window";
    PlatformWindow* const window = &g_window;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "move", &PlatformWindow::move, window);
    g_lua.bindScriptSingletonMethod(t, "resize", &PlatformWindow::resize, window);
    g_lua.bindScriptSingletonMethod(t, "setMinimumSize", &PlatformWindow::setMinimumSize, window);
    g_lua.bindScriptSingletonMethod(t, "show", &PlatformWindow::show, window);
    g_lua.bindScriptSingletonMethod(t, "hide", &PlatformWindow::hide, window);
    g_lua.bindScriptSingletonMethod(t, "poll", &PlatformWindow::poll, window);
    g_lua.bindScriptSingletonMethod(t, "maximize", &PlatformWindow::maximize, window);
    g_lua.bindScriptSingletonMethod(t, "restoreMouseCursor", &PlatformWindow::restoreMouseCursor, window);
    g_lua.bindScriptSingletonMethod(t, "showMouse", &PlatformWindow::showMouse, window);
    g_lua.bindScriptSingletonMethod(t, "hideMouse", &PlatformWindow::hideMouse, window);
    g_lua.bindScriptSingletonMethod(t, "setSystemCursor", &PlatformWindow::setSystemCursor, window);
    g_lua.bindGlobalTableFunction(t, "setIcon", luabinder::bind_fun(&setIconFile));
    g_lua.bindGlobalTableFunction(t, "setTitle", luabinder::bind_fun(&setTitle));
    g_lua.bindGlobalTableFunction(t, "setClipboardText", luabinder::bind_fun(&setClipboardText));
    g_lua.bindScriptSingletonMethod(t, "setMouseCursor", &PlatformWindow::setMouseCursor, window);
    g_lua.bindScriptSingletonMethod(t, "setFullscreen", &PlatformWindow::setFullscreen, window);
    g_lua.bindScriptSingletonMethod(t, "setVerticalSync", &PlatformWindow::setVerticalSync, window);
    g_lua.bindScriptSingletonMethod(t, "getDisplaySize", &PlatformWindow::getDisplaySize, window);
    g_lua.bindScriptSingletonMethod(t, "getUnmaximizedSize", &PlatformWindow::getUnmaximizedSize, window);
    g_lua.bindScriptSingletonMethod(t, "getSize", &PlatformWindow::getSize, window);
    g_lua.bindScriptSingletonMethod(t, "getClipboardText", &PlatformWindow::getClipboardText, window);
    g_lua.bindScriptSingletonMethod(t, "getPlatformType", &PlatformWindow::getPlatformType, window);
    g_lua.bindScriptSingletonMethod(t, "getDisplayWidth", &PlatformWindow::getDisplayWidth, window);
    g_lua.bindScriptSingletonMethod(t, "getDisplayHeight", &PlatformWindow::getDisplayHeight, window);
    g_lua.bindScriptSingletonMethod(t, "getWidth", &PlatformWindow::getWidth, window);
    g_lua.bindScriptSingletonMethod(t, "getHeight", &PlatformWindow::getHeight, window);
    g_lua.bindScriptSingletonMethod(t, "getX", &PlatformWindow::getX, window);
    g_lua.bindScriptSingletonMethod(t, "getY", &PlatformWindow::getY, window);
    g_lua.bindScriptSingletonMethod(t, "getKeyboardModifiers", &PlatformWindow::getKeyboardModifiers, window);
    g_lua.bindScriptSingletonMethod(t, "getUnmaximizedPos", &PlatformWindow::getUnmaximizedPos, window);
    g_lua.bindScriptSingletonMethod(t, "getPosition", &PlatformWindow::getPosition, window);
    g_lua.bindScriptSingletonMethod(t, "getMousePosition", &PlatformWindow::getMousePosition, window);
    g_lua.bindGlobalTableFunction(t, "isKeyPressed", luabinder::bind_fun(&isKeyPressed));
    g_lua.bindGlobalTableFunction(t, "isMouseButtonPressed", luabinder::bind_fun(&isMouseButtonPressed));
    g_lua.bindScriptSingletonMethod(t, "isVisible", &PlatformWindow::isVisible, window);
    g_lua.bindScriptSingletonMethod(t, "isFullscreen", &PlatformWindow::isFullscreen, window);
    g_lua.bindScriptSingletonMethod(t, "isMaximized", &PlatformWindow::isMaximized, window);
    g_lua.bindScriptSingletonMethod(t, "hasFocus", &PlatformWindow::hasFocus, window);
    g_lua.bindScriptSingletonMethod(t, "getDisplayDensity", &PlatformWindow::getDisplayDensity, window);
    g_lua.bindGlobalTableFunction(t, "setKeyDelay", luabinder::bind_fun(&setKeyDelay));
}
